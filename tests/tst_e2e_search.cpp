// A whole search as a user runs it, on a real X server: the stand-in host loads the built
// plug-in, its action opens the window, and the user types, ticks, clicks and reads.

#include "testenvironment.h"
#include "hostwindow.h"
#include "pluginloader.h"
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
};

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
    QVERIFY2(plugin.load(), qPrintable(plugin.errorString()));
    auto *host = new HostWindow;
    QAction *action = host->attachPlugin(plugin);
    QVERIFY(action);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));

    action->trigger();
    QPointer<QWidget> win = WIDGET(QWidget, host, "FileSearchWin");
    QVERIFY(QTest::qWaitForWindowExposed(win));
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
    QCOMPARE(list->topLevelItem(0)->toolTip(0), root + "/one.txt");
    QCOMPARE(list->topLevelItem(1)->toolTip(0), root + "/inner/two.txt");
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("4"));

    QTest::mouseClick(WIDGET(QAbstractButton, win, "pushButton_5"), Qt::LeftButton);
    QTRY_VERIFY(win.isNull());
    delete host;
    plugin.release();
}

FILESEARCH_TEST_MAIN(TestE2eSearch)
#include "tst_e2e_search.moc"
