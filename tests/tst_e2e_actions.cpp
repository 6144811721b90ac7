// On a real X server, through the host: search a fixture tree, then use the rows' context menu
// to copy a path and to delete a checked file, open a file with a double-click, and search with
// Enter in the folder field. A deletion through a link that another user planted runs as a user
// of its own, in a second run of this program.

#include "testenvironment.h"
#include "hostsession.h"
#include "modalanswerer.h"
#include "argumentrecorder.h"
#include "resultcolumn.h"
#include "scopedenvironment.h"
#include "fixturefiles.h"
#include "searchwindow.h"
#include "sharedtree.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include <unistd.h>

class TestE2eActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyAndDeleteThroughTheMenu();
    void deletionAfterTheFolderWasSwappedSparesTheOtherFile();
    void deletionThroughAPlantedLinkSparesTheFolder();
    void doubleClickOpensTheFile_data();
    void doubleClickOpensTheFile();
    void enterInTheFolderFieldSearches();
    void cleanupTestCase();

private:
    QTreeWidgetItem *rowOf(const QString &path) const;
    // Right-presses the row, then clicks the entry of the menu that pops up.
    void useMenuEntry(QTreeWidgetItem *row, const QString &entry);
    // The part of the planted link's case that runs as the deleting user.
    void deleteAllInTheSharedFolder(const QString &tree);

    HostSession m_session;
    QMainWindow *m_win = nullptr;
    QTreeWidget *m_list = nullptr;
};

void TestE2eActions::initTestCase()
{
    // A run as another user loads a copy that it can reach.
    m_session.open(qEnvironmentVariable("FILESEARCH_PLUGIN", FILESEARCH_PLUGIN_PATH));
    m_win = m_session.window();
    m_list = m_session.list();
}

QTreeWidgetItem *TestE2eActions::rowOf(const QString &path) const
{
    return rowWithPath(m_list, path);
}

void TestE2eActions::useMenuEntry(QTreeWidgetItem *row, const QString &entry)
{
    m_list->scrollToItem(row);
    const QPoint at = m_list->visualItemRect(row).center();
    QTest::mousePress(m_list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(m_list->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QTRY_VERIFY(menu->isVisible());
    QAction *action = nullptr;
    for (QAction *candidate : menu->actions()) {
        if (candidate->text() == entry)
            action = candidate;
    }
    QVERIFY2(action, qPrintable(entry));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestE2eActions::copyAndDeleteThroughTheMenu()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString deep = dir.filePath("a-folder-with-a-rather-long-name/and-another-one-below-it");
    QVERIFY(QDir().mkpath(deep));
    const QString longPath = deep + "/the-report-whose-path-is-longer-than-the-list-shows.txt";
    const QString doomed = dir.filePath("doomed.txt");
    const QString kept = dir.filePath("kept.txt");
    for (const QString &path : {longPath, doomed, kept}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QVERIFY(longPath.size() > 80);

    search(m_win, dir.path());
    QTRY_COMPARE(m_list->topLevelItemCount(), 3);
    auto *status = WIDGET(QStatusBar, m_win, "statusBar");
    QTRY_COMPARE(status->currentMessage(), QString("Found 3 files ."));

    QTreeWidgetItem *longRow = rowOf(longPath);
    QVERIFY(longRow);
    QVERIFY(longRow->text(ResultColumn::Path) != longPath);
    QGuiApplication::clipboard()->clear();
    useMenuEntry(longRow, "&Copy FilePath");
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), longPath);

    QTreeWidgetItem *doomedRow = rowOf(doomed);
    QVERIFY(doomedRow);
    m_list->setCurrentItem(doomedRow);
    QTest::keyClick(m_list, Qt::Key_Space);
    QCOMPARE(doomedRow->checkState(ResultColumn::Path), Qt::Checked);
    ModalAnswerer yes(QMessageBox::Yes);
    useMenuEntry(doomedRow, "&Delete Selected Files");
    QTRY_VERIFY(yes.answered());
    QCOMPARE(yes.lastText(), QString("Do you want to delete these 1 files"));
    QTRY_COMPARE(status->currentMessage(), QString("Select 1 files, Delete 1 files, failed 0 files ."));
    QVERIFY(!QFile::exists(doomed));
    QVERIFY(QFile::exists(kept));
    QVERIFY(QFile::exists(longPath));
    QCOMPARE(doomedRow->text(ResultColumn::Comment), QString("del success "));
    QCOMPARE(rowOf(kept)->text(ResultColumn::Comment), QString());
}

// The found file's folder is swapped for a link to another folder after the search: deleting the
// row must leave the other folder's file of the same name alone.
void TestE2eActions::deletionAfterTheFolderWasSwappedSparesTheOtherFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    const QString found = root.filePath("tree/sub/victim.txt");
    const QString precious = root.filePath("outside/victim.txt");
    QVERIFY(makeFile(found, "in-tree"));
    QVERIFY(makeFile(precious, "PRECIOUS"));

    search(m_win, root.filePath("tree"));
    auto *status = WIDGET(QStatusBar, m_win, "statusBar");
    QTRY_COMPARE(status->currentMessage(), QString("Found 1 files ."));
    QTreeWidgetItem *row = rowOf(found);
    QVERIFY(row);
    m_list->setCurrentItem(row);
    QTest::keyClick(m_list, Qt::Key_Space);
    QCOMPARE(row->checkState(ResultColumn::Path), Qt::Checked);

    QVERIFY(root.rename("tree/sub", "tree/sub.orig"));
    QVERIFY(makeLink(root.filePath("outside"), root.filePath("tree/sub")));

    ModalAnswerer yes(QMessageBox::Yes);
    useMenuEntry(row, "&Delete Selected Files");
    QTRY_VERIFY(yes.answered());
    QTRY_COMPARE(status->currentMessage(), QString("Select 1 files, Delete 0 files, failed 1 files ."));
    QCOMPARE(row->text(ResultColumn::Comment), QString("del failed "));
    QFile survivor(precious);
    QVERIFY(survivor.open(QIODevice::ReadOnly));
    QCOMPARE(survivor.readAll(), QByteArray("PRECIOUS"));
    QVERIFY(QFile::exists(root.filePath("tree/sub.orig/victim.txt")));
}

// In a folder of mode 1777, B plants a link to A's thesis folder; A searches the folder, checks
// every row and deletes. The rows stay as found, but only A's own file goes.
void TestE2eActions::deletionThroughAPlantedLinkSparesTheFolder()
{
    const QByteArray asUser = qgetenv("FILESEARCH_PLANTED_TREE");
    if (!asUser.isEmpty()) {
        deleteAllInTheSharedFolder(QFile::decodeName(asUser));
        return;
    }
    if (!OtherUser::available())
        QSKIP("needs root and setpriv to act as two other users");

    SharedTree tree;
    QVERIFY(tree.make());
    QVERIFY(tree.as(otherUserA.uid,
                    "echo two > a/thesis/chapter2.txt && echo notes > pub/notes.txt && mkdir -m 0700 a/tmp"));
    QVERIFY(tree.as(otherUserB.uid, "mkdir pub/junk && ln -s \"$PWD/a/thesis\" pub/junk/cache"));
    // The user's own run reaches the X server with a copy of the cookie that it may read.
    QStringList environment{"FILESEARCH_PLANTED_TREE=" + tree.path(QString()), "TMPDIR=" + tree.path("a/tmp")};
    const QString cookie = qEnvironmentVariable("XAUTHORITY");
    if (!cookie.isEmpty()) {
        const QString copy = tree.path("a/xauthority");
        QVERIFY(QFile::copy(cookie, copy));
        QVERIFY(::chown(QFile::encodeName(copy).constData(), otherUserA.uid, otherUserA.uid) == 0);
        environment << "XAUTHORITY=" + copy;
    }

    const QString program = tree.install(QCoreApplication::applicationFilePath());
    const QString plugin = tree.install(FILESEARCH_PLUGIN_PATH);
    QVERIFY(!program.isEmpty() && !plugin.isEmpty());
    environment << "FILESEARCH_PLUGIN=" + plugin;

    QByteArray output;
    const QStringList command{program, "deletionThroughAPlantedLinkSparesTheFolder"};
    const int code = otherUserA.run("env", environment + command, &output);
    for (const QString &name : {QStringLiteral("chapter1.txt"), QStringLiteral("chapter2.txt")})
        QVERIFY2(QFile::exists(tree.path("a/thesis/" + name)), qPrintable(name));
    QVERIFY2(code == 0, output.constData());
    QVERIFY(!QFile::exists(tree.path("pub/notes.txt")));
    QVERIFY(QFileInfo(tree.path("pub/junk/cache")).isSymLink());
}

void TestE2eActions::deleteAllInTheSharedFolder(const QString &tree)
{
    const QDir root(tree);
    search(m_win, root.filePath("pub"));
    auto *status = WIDGET(QStatusBar, m_win, "statusBar");
    QTRY_COMPARE(status->currentMessage(), QString("Found 3 files ."));
    const QStringList planted{root.filePath("pub/junk/cache/chapter1.txt"),
                              root.filePath("pub/junk/cache/chapter2.txt")};
    for (const QString &path : planted)
        QVERIFY2(rowOf(path), qPrintable(path));
    QTreeWidgetItem *notes = rowOf(root.filePath("pub/notes.txt"));
    QVERIFY(notes);

    useMenuEntry(notes, "&Select All");
    ModalAnswerer yes(QMessageBox::Yes);
    useMenuEntry(notes, "&Delete Selected Files");
    QTRY_VERIFY(yes.answered());
    QTRY_COMPARE(status->currentMessage(), QString("Select 3 files, Delete 1 files, failed 2 files ."));
    QCOMPARE(notes->text(ResultColumn::Comment), QString("del success "));
    for (const QString &path : planted)
        QCOMPARE(rowOf(path)->text(ResultColumn::Comment), QString("del failed "));
}

void TestE2eActions::doubleClickOpensTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("openerOnPath");
    QTest::newRow("a name with blanks") << "annual report 2024.txt" << true;
    QTest::newRow("a name that begins with '-'") << "-rf --help.txt" << true;
    QTest::newRow("no opener on PATH") << "annual report 2024.txt" << false;
}

// A recorder first on PATH stands in for xdg-open and writes down what it was started with.
void TestE2eActions::doubleClickOpensTheFile()
{
    QFETCH(QString, name);
    QFETCH(bool, openerOnPath);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    const QString file = root.filePath("tree/" + name);
    QVERIFY(makeFile(file, "x"));
    const QString recorder = root.filePath("bin/xdg-open");
    if (openerOnPath)
        QVERIFY(makeArgumentRecorder(recorder));
    else
        QVERIFY(makeDir(root.filePath("bin")));
    const QByteArray rest = openerOnPath ? ':' + qgetenv("PATH") : QByteArray();
    const ScopedEnvironment path("PATH", QFile::encodeName(root.filePath("bin")) + rest);

    search(m_win, root.filePath("tree"));
    auto *status = WIDGET(QStatusBar, m_win, "statusBar");
    QTRY_COMPARE(status->currentMessage(), QString("Found 1 files ."));
    QTreeWidgetItem *row = rowOf(file);
    QVERIFY(row);
    doubleClickRow(m_list, row);

    if (!openerOnPath) {
        QCOMPARE(status->currentMessage(), QString("Cannot open %1 : xdg-open could not be started .").arg(file));
        return;
    }
    QTRY_VERIFY(!recordedArguments(recorder).isEmpty());
    QCOMPARE(recordedArguments(recorder), QByteArrayList{QFile::encodeName(file)});
    QCOMPARE(status->currentMessage(), file); // the press's path; opening started, so no complaint
}

void TestE2eActions::enterInTheFolderFieldSearches()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeFile(dir.filePath("one.txt"), "x"));
    QVERIFY(makeFile(dir.filePath("inner/two.txt"), "x"));
    auto *field = WIDGET(QLineEdit, m_win, "searchDirLineEdit");
    prepareSearch(m_win, QString());
    field->setFocus();
    QTest::keyClicks(field, dir.path());
    QTest::keyClick(field, Qt::Key_Return);

    // The search has run to its end inside the key press, as inside a click of "Search".
    QCOMPARE(WIDGET(QStatusBar, m_win, "statusBar")->currentMessage(), QString("Found 2 files ."));
    QCOMPARE(m_list->topLevelItemCount(), 2);
    QVERIFY(rowOf(dir.filePath("inner/two.txt")));
}

void TestE2eActions::cleanupTestCase()
{
    m_session.close();
}

FILESEARCH_TEST_MAIN(TestE2eActions)
#include "tst_e2e_actions.moc"
