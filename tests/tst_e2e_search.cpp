// A whole search as a user runs it, on a real X server: the stand-in host loads the built
// plug-in, its action opens the window, and the user types, ticks, clicks and reads.

#include "testenvironment.h"
#include "fixturefiles.h"
#include "hostwindow.h"
#include "pluginloader.h"
#include "resultcolumn.h"
#include "searchwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

class TestE2eSearch : public QObject
{
    Q_OBJECT
private slots:
    void searchFromTheHostsAction();
    void searchOfAMeshOfLinksEnds_data();
    void searchOfAMeshOfLinksEnds();

private:
    // The plug-in loaded into a shown host, and the window that the host's action opens.
    QWidget *openWindow(PluginLoader &plugin, HostWindow **host);
    // Closes the window with its "Close" button and lets the plug-in go.
    void closeWindow(QWidget *window, HostWindow *host, PluginLoader &plugin);
};

QWidget *TestE2eSearch::openWindow(PluginLoader &plugin, HostWindow **host)
{
    if (!plugin.load()) {
        QTest::qFail(qPrintable(plugin.errorString()), __FILE__, __LINE__);
        return nullptr;
    }
    *host = new HostWindow;
    QAction *action = (*host)->attachPlugin(plugin);
    if (!action) {
        QTest::qFail("the host made no action for the plug-in", __FILE__, __LINE__);
        return nullptr;
    }
    (*host)->show();
    if (!QTest::qWaitForWindowExposed(*host))
        return nullptr;
    action->trigger();
    auto *win = WIDGET(QWidget, *host, "FileSearchWin");
    return QTest::qWaitForWindowExposed(win) ? win : nullptr;
}

void TestE2eSearch::closeWindow(QWidget *window, HostWindow *host, PluginLoader &plugin)
{
    QPointer<QWidget> win = window;
    QTest::mouseClick(WIDGET(QAbstractButton, win, "pushButton_5"), Qt::LeftButton);
    QTRY_VERIFY(win.isNull());
    delete host;
    plugin.release();
}

void TestE2eSearch::searchFromTheHostsAction()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    QVERIFY(QDir().mkpath(root + "/inner"));
    for (const QString &name : {QStringLiteral("one.txt"), QStringLiteral("inner/two.txt"), QStringLiteral("inner/other.md")}) {
        QFile file(root + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text");
    }

    PluginLoader plugin(QStringLiteral(FILESEARCH_PLUGIN_PATH));
    HostWindow *host = nullptr;
    QWidget *win = openWindow(plugin, &host);
    QVERIFY(win);
    auto *dirEdit = WIDGET(QLineEdit, win, "searchDirLineEdit");
    auto *suffixOn = WIDGET(QAbstractButton, win, "isFileSuffixType");
    auto *suffix = WIDGET(QComboBox, win, "fileSuffixType");
    auto *search = WIDGET(QAbstractButton, win, "pushButton_3");
    auto *list = WIDGET(QTreeWidget, win, "treeWidget");
    auto *status = WIDGET(QStatusBar, win, "statusBar");

    QTest::keyClicks(dirEdit, root);
    QTest::mouseClick(suffixOn, Qt::LeftButton);
    QVERIFY(suffixOn->isChecked());
    // The field may offer a remembered entry; typing replaces it, as after a select-all.
    QTest::keyClick(suffix->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(suffix->lineEdit(), QStringLiteral("txt"));
    QCOMPARE(suffix->currentText(), QStringLiteral("txt"));
    QTest::mouseClick(search, Qt::LeftButton);

    // The search has ended inside the click: its status text is up and every row is in.
    QCOMPARE(status->currentMessage(), QStringLiteral("Found 2 files ."));
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->toolTip(ResultColumn::Path), root + "/one.txt");
    QCOMPARE(list->topLevelItem(1)->toolTip(ResultColumn::Path), root + "/inner/two.txt");
    QCOMPARE(list->topLevelItem(1)->text(ResultColumn::Size), QStringLiteral("4"));

    closeWindow(win, host, plugin);
}

void TestE2eSearch::searchOfAMeshOfLinksEnds_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("expected");
    // One folder is entered once, the other nine twice: down the chain of links from the
    // first, and by their own paths.
    QTest::newRow("a match in every folder") << "txt" << 19;
    // Without the result limit to stop it, as in a search of / for a name that is nowhere.
    QTest::newRow("no match anywhere") << "md" << 0;
}

void TestE2eSearch::searchOfAMeshOfLinksEnds()
{
    QFETCH(QString, suffix);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    QVERIFY(makeLinkMesh(tmp.path(), 10, {"found.txt"}));
    PluginLoader plugin(QStringLiteral(FILESEARCH_PLUGIN_PATH));
    HostWindow *host = nullptr;
    QWidget *win = openWindow(plugin, &host);
    QVERIFY(win);

    search(win, tmp.path(), suffix);
    QCOMPARE(statusText(win), QStringLiteral("Found %1 files .").arg(expected));
    QCOMPARE(resultList(win)->topLevelItemCount(), expected);
    closeWindow(win, host, plugin);
}

FILESEARCH_TEST_MAIN(TestE2eSearch)
#include "tst_e2e_search.moc"
