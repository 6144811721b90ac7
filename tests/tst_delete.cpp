// Deleting the files of the checked rows, through the window, with fixture files.

#include "testenvironment.h"
#include "progresswin.h"
#include "resultcolumn.h"
#include "resultrow.h"
#include "resultrows.h"
#include "filehelpers.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "hiddencharacters.h"
#include "searchwindow.h"
#include "workerblocker.h"
#include "modalanswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCodec>

#include <functional>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// While a deletion runs: the rows in the order their "Comment" is written, the progress log as
// it grows, and an action run from the event loop right after the first file.
class DeletionTrace : public QObject
{
public:
    // Watches the list's model, so it must exist before the deletion starts. The connections use
    // this object as context and end with it.
    explicit DeletionTrace(FileSearchWin &win)
    {
        connect(resultList(&win)->model(), &QAbstractItemModel::dataChanged, this,
                [this, &win](const QModelIndex &topLeft) {
                    // Changes in other columns, such as a check mark in the path column, say
                    // nothing about an outcome.
                    if (topLeft.column() != ResultColumn::Comment)
                        return;
                    // Taken from the tooltip, since the cell's text may be shortened.
                    order << topLeft.siblingAtColumn(ResultColumn::Path).data(Qt::ToolTipRole).toString();
                    if (order.size() == 1)
                        firstFileDone(win);
                });
    }

    QStringList order;
    // A copy, because the progress window is gone by the time a test can look at its text.
    QString log;
    // Has to be set before deleteChecked, which returns only once the whole run is over.
    std::function<void()> afterFirstFile;

private:
    void firstFileDone(FileSearchWin &win)
    {
        // The opening line and the first file's line were written before this moment, so they are
        // fetched here; the connection then follows later changes.
        if (auto *progress = win.findChild<ProgressWin *>()) {
            auto *output = WIDGET(QTextBrowser, progress, "output");
            log = output->toPlainText();
            connect(output, &QTextBrowser::textChanged, this, [this, output] { log = output->toPlainText(); });
        }
        // Queued, so the action does not run inside the model's dataChanged signal. It may delete
        // the window, and with it the model that is still emitting; it waits until the running
        // deletion lets the event loop work.
        if (afterFirstFile)
            QMetaObject::invokeMethod(this, afterFirstFile, Qt::QueuedConnection);
    }
};

// Calls the slot by name, directly in this thread, so the question, the deletion and any nested
// event loop are finished when it returns. A failed QVERIFY leaves this helper, not the calling
// test.
void deleteChecked(FileSearchWin &win)
{
    QVERIFY(QMetaObject::invokeMethod(&win, "on_delSelectedFiles"));
}

} // namespace

class TestDelete : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingCheckedShowsOnlyTheError();
    void answerNoTouchesNothing();
    void yesDeletesCheckedFilesAndASecondRunFailsThemAll();
    void sortedListIsDeletedTopDown();
    void confirmedCancelStopsBeforeTheNextFile();
    void sortDuringTheDeletionKeepsEachOutcomeOnItsFile();
    void windowInputDuringTheDeletion_data();
    void windowInputDuringTheDeletion();
    void secondDeletionIsRefusedWhileOneRuns();
    void removesExactlyTheCheckedPaths();
    void undecodableNameIsNeverAddressed();
    void onlyTheFoundFileIsRemoved_data();
    void onlyTheFoundFileIsRemoved();
    void aNameStartsNoLineOfTheLog_data();
    void aNameStartsNoLineOfTheLog();

private:
    // Three checked rows over three fixture files a, b, c.
    void addThreeCheckedFiles(FileSearchWin &win);

    // Replaced in init, so each test and each data row starts in an empty directory of its own.
    QScopedPointer<TempDir> m_dir;
    // In the order in which the rows were added, so the tests can use it as the expected deletion
    // order.
    QStringList m_files;
};

void TestDelete::init()
{
    m_dir.reset(new TempDir);
    QVERIFY(m_dir->isValid());
    m_files.clear();
}

void TestDelete::cleanup()
{
    // Waits for windows whose deletion is deferred; one left open would carry over into the next
    // test.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A failed check leaves only this helper, so the caller would go on with fewer than three rows.
void TestDelete::addThreeCheckedFiles(FileSearchWin &win)
{
    const QDir dir(m_dir->path());
    for (const QString name : {"a.txt", "b.txt", "c.txt"}) {
        const QString path = dir.filePath(name);
        QVERIFY(makeFile(path, "x"));
        m_files << path;
        addResultRow(&win, path)->setCheckState(ResultColumn::Path, Qt::Checked);
    }
}

void TestDelete::nothingCheckedShowsOnlyTheError()
{
    FileSearchWin win;
    const QString path = m_dir->filePath("kept.txt");
    QVERIFY(makeFile(path, "x"));
    addResultRow(&win, path);

    ModalAnswerer ok(QMessageBox::Ok);
    // Stands ready for a question that must not come; its count of 0 below shows that the error
    // replaced the question and did not merely precede it.
    ModalAnswerer question(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(ok.answered());
    QCOMPARE(ok.lastTitle(), QString("Error"));
    QCOMPARE(ok.lastText(), QString("Please check and select file first !"));
    QCOMPARE(question.count(), 0);
    QVERIFY(QFile::exists(path));
    QCOMPARE(statusText(&win), QString());
}

void TestDelete::answerNoTouchesNothing()
{
    FileSearchWin win;
    addThreeCheckedFiles(win);

    ModalAnswerer no(QMessageBox::No);
    deleteChecked(win);
    QVERIFY(no.answered());
    QCOMPARE(no.lastTitle(), QString("Delete this files ?"));
    QCOMPARE(no.lastText(), QString("Do you want to delete these 3 files"));
    for (const QString &path : qAsConst(m_files))
        QVERIFY2(QFile::exists(path), qPrintable(path));
    QCOMPARE(comments(resultList(&win)), QStringList({"", "", ""}));
    QCOMPARE(statusText(&win), QString());
    // The progress window belongs to a confirmed run; after a "No" there must be none.
    QVERIFY(!win.findChild<ProgressWin *>());
}

void TestDelete::yesDeletesCheckedFilesAndASecondRunFailsThemAll()
{
    FileSearchWin win;
    addThreeCheckedFiles(win);
    const QString unchecked = m_dir->filePath("unchecked.txt");
    QVERIFY(makeFile(unchecked, "x"));
    addResultRow(&win, unchecked);
    QTreeWidget *list = resultList(&win);

    {
        // The block ends the trace and this answerer before the second run, which brings its own.
        DeletionTrace trace(win);
        ModalAnswerer yes(QMessageBox::Yes);
        deleteChecked(win);
        QVERIFY(yes.answered());
        // One opening line, then one line per file in list order, with no newline at the end. The
        // unchecked file must not appear.
        QCOMPARE(trace.log, QString("delete file,  please wait ...\n"
                                    "delete file %1 ...\ndelete file %2 ...\ndelete file %3 ...")
                                .arg(m_files[0], m_files[1], m_files[2]));
    }
    for (const QString &path : qAsConst(m_files))
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFile::exists(unchecked));
    // The trailing space is part of the comment text. The unchecked row keeps an empty comment.
    QCOMPARE(comments(list), QStringList({"del success ", "del success ", "del success ", ""}));
    QCOMPARE(statusText(&win), QString("Select 3 files, Delete 3 files, failed 0 files ."));
    QCOMPARE(list->topLevelItemCount(), 4);
    // Rows stay in the list and stay checked after their files are gone, which is what lets the
    // second run below pick the same three.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list->topLevelItem(i)->checkState(ResultColumn::Path), Qt::Checked);
    QVERIFY(!win.findChild<ProgressWin *>());
    QCOMPARE(list->header()->sectionResizeMode(ResultColumn::Comment), QHeaderView::ResizeToContents);

    // The same rows, still checked, now name files that are gone.
    ModalAnswerer yes(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(yes.answered());
    // The new outcome replaces the old comment, so a repeated run does not keep a stale success.
    QCOMPARE(comments(list), QStringList({"del failed ", "del failed ", "del failed ", ""}));
    QCOMPARE(statusText(&win), QString("Select 3 files, Delete 0 files, failed 3 files ."));
    QVERIFY(QFile::exists(unchecked));
}

void TestDelete::sortedListIsDeletedTopDown()
{
    FileSearchWin win;
    const QDir dir(m_dir->path());
    // The sizes are chosen so that either direction changes the order: 100, 3000, 2000 as added
    // against 100, 2000, 3000 or its reverse when sorted.
    const QVector<QPair<QString, qint64>> files{{"one", 100}, {"three", 3000}, {"two", 2000}};
    for (const auto &file : files) {
        const QString path = dir.filePath(file.first);
        QVERIFY(makeFile(path, "x"));
        // The size is handed to the row for sorting; the file on disk holds a single byte.
        addResultRow(&win, path, file.second)->setCheckState(ResultColumn::Path, Qt::Checked);
        m_files << path;
    }
    QTreeWidget *list = resultList(&win);
    list->header()->setSortIndicator(ResultColumn::Size, Qt::AscendingOrder); // as a click on "File Size" does
    QStringList listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed << list->topLevelItem(i)->toolTip(ResultColumn::Path);
    QVERIFY2(listed != m_files, "sorting must change the order for this test to show anything");

    DeletionTrace trace(win);
    ModalAnswerer yes(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(yes.answered());
    QCOMPARE(trace.order, listed);
    // The first line is the opening message and is dropped; the remaining lines must name the
    // files as listed on screen, not as added.
    QCOMPARE(trace.log.split('\n').mid(1),
             QStringList({"delete file " + listed[0] + " ...", "delete file " + listed[1] + " ...",
                          "delete file " + listed[2] + " ..."}));
}

void TestDelete::confirmedCancelStopsBeforeTheNextFile()
{
    FileSearchWin win;
    addThreeCheckedFiles(win);

    DeletionTrace trace(win);
    ModalAnswerer cancelYes(QMessageBox::Yes, 2); // the deletion question, then "Are you sure to cancel?"
    // Runs while the deletion is under way, after the first file. The click brings up the
    // confirmation, which the same answerer accepts as its second box.
    trace.afterFirstFile = [&win] {
        WIDGET(QPushButton, WIDGET(QDialog, &win, "ProgressWin"), "quitBt")->click();
    };
    deleteChecked(win);
    QVERIFY(cancelYes.answered());
    QCOMPARE(cancelYes.lastText(), QString("Are you sure to cancel?"));

    // The file already deleted stays deleted; cancelling takes effect before the next one and
    // undoes nothing.
    QVERIFY(!QFileInfo::exists(m_files[0]));
    QVERIFY(QFile::exists(m_files[1]));
    QVERIFY(QFile::exists(m_files[2]));
    QCOMPARE(comments(resultList(&win)), QStringList({"del success ", "", ""}));
    // The counts add up to the selection: 1 deleted, 0 failed and 2 untouched make 3.
    QCOMPARE(statusText(&win),
             QString("Select 3 files, Delete 1 files, failed 0 files, left 2 files untouched ."));
    QVERIFY(!win.findChild<ProgressWin *>());
}

void TestDelete::sortDuringTheDeletionKeepsEachOutcomeOnItsFile()
{
    FileSearchWin win;
    addThreeCheckedFiles(win);
    // Gone before the deletion: its row must be the one that says so.
    QVERIFY(QFile::remove(m_files[1]));

    DeletionTrace trace(win);
    ModalAnswerer yes(QMessageBox::Yes);
    // Reorders the rows between the first and the second file, when any row number remembered by
    // the run would point at another file.
    trace.afterFirstFile = [&win] {
        QVERIFY(QMetaObject::invokeMethod(&win, "on_sort", Q_ARG(int, ResultColumn::Path),
                                          Q_ARG(Qt::SortOrder, Qt::AscendingOrder)));
    };
    deleteChecked(win);
    QVERIFY(yes.answered());

    // The run keeps the order it started with, although the rows have moved meanwhile.
    QCOMPARE(trace.order, m_files);
    QVERIFY(!QFileInfo::exists(m_files[0]));
    QVERIFY(!QFileInfo::exists(m_files[2]));
    QTreeWidget *list = resultList(&win);
    QStringList listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed << list->topLevelItem(i)->toolTip(ResultColumn::Path);
    QCOMPARE(listed, QStringList({m_files[2], m_files[1], m_files[0]}));
    // Rows now stand as c, b, a. A run that went on by row number would have taken b next and then
    // a for the second time, leaving c on disk without a comment.
    QCOMPARE(comments(list), QStringList({"del success ", "del failed ", "del success "}));
    QCOMPARE(statusText(&win), QString("Select 3 files, Delete 2 files, failed 1 files ."));
}

void TestDelete::windowInputDuringTheDeletion_data()
{
    QTest::addColumn<QString>("button"); // pressed after Escape; none: the window is destroyed
    // True when the input ends the run after the first file; false when all three files must still
    // be handled.
    QTest::addColumn<bool>("stops");
    QTest::newRow("Clear") << "pushButton_4" << true;
    QTest::newRow("Close") << "pushButton_5" << true;
    QTest::newRow("window destroyed with the host") << QString() << true;
    QTest::newRow("Search, refused while the deletion runs") << "pushButton_3" << false;
}

// Escape hides the progress dialog, so the window takes clicks again while the deletion runs.
void TestDelete::windowInputDuringTheDeletion()
{
    QFETCH(QString, button);
    QFETCH(bool, stops);
    // Turns null when the window is destroyed, whether by the delete below or by its own deletion
    // on close, so the test can check for that without touching freed memory.
    QPointer<FileSearchWin> win = new FileSearchWin;
    win->setAttribute(Qt::WA_DeleteOnClose); // as the host opens it
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    addThreeCheckedFiles(*win);
    // A search that got through would find the same files.
    prepareSearch(win, m_dir->path());

    DeletionTrace trace(*win);
    ModalAnswerer yes(QMessageBox::Yes);
    trace.afterFirstFile = [&win, button, stops] {
        // Destroys the window while deleteChecked is still on the call stack, so the slot has to
        // notice this and return without using it.
        if (button.isEmpty()) {
            delete win;
            return;
        }
        // Needed before the click: while the progress dialog is up, the window does not take it.
        hideProgressWithEscape(win);
        QTest::mouseClick(WIDGET(QPushButton, win, button), Qt::LeftButton);
        // A refused "Search" brings the dialog back, so that its Cancel can be reached again.
        if (!stops)
            QVERIFY(WIDGET(QDialog, win, "ProgressWin")->isVisible());
    };
    deleteChecked(*win);
    QVERIFY(yes.answered());

    if (!stops) {
        QCOMPARE(trace.order, m_files);
        QCOMPARE(comments(resultList(win)), QStringList({"del success ", "del success ", "del success "}));
        QCOMPARE(statusText(win), QString("Select 3 files, Delete 3 files, failed 0 files ."));
        // The window lives on the heap and was not closed here, so it has to be deleted before
        // cleanup looks for leftovers.
        delete win;
        return;
    }
    // One outcome was recorded, so the run stopped at the input and did not carry on unseen.
    QCOMPARE(trace.order.size(), 1);
    QVERIFY(!QFileInfo::exists(m_files[0]));
    QVERIFY(QFile::exists(m_files[1]));
    QVERIFY(QFile::exists(m_files[2]));
    // Clear leaves the window in place. In the other two cases it goes away, possibly only once
    // the event loop runs, so there is no list or status bar left to read.
    if (button != "pushButton_4") {
        QTRY_VERIFY(win.isNull());
        return;
    }
    // The rows are gone, yet the status bar still reports the full count: the totals must not
    // depend on rows that no longer exist.
    QCOMPARE(resultList(win)->topLevelItemCount(), 0);
    QCOMPARE(statusText(win),
             QString("Select 3 files, Delete 1 files, failed 0 files, left 2 files untouched ."));
    QVERIFY(!win->findChild<ProgressWin *>());
    delete win;
}

void TestDelete::secondDeletionIsRefusedWhileOneRuns()
{
    FileSearchWin win;
    addThreeCheckedFiles(win);

    DeletionTrace trace(win);
    // Two answerers, because the boxes differ: the first run's question gets "Yes", while the
    // error raised by the second call gets "Ok".
    ModalAnswerer yes(QMessageBox::Yes);
    ModalAnswerer refusal(QMessageBox::Ok);
    trace.afterFirstFile = [&win] {
        hideProgressWithEscape(&win);
        // Called from the event loop of the first run. The refusal must return control to that run
        // and bring its hidden progress dialog back.
        deleteChecked(win);
        QVERIFY(WIDGET(QDialog, &win, "ProgressWin")->isVisible());
    };
    deleteChecked(win);
    QVERIFY(yes.answered());
    QVERIFY(refusal.answered());
    QCOMPARE(refusal.lastTitle(), QString("Error"));

    // Each file appears once, so the refused call neither restarted the first run nor cut it
    // short.
    QCOMPARE(trace.order, m_files);
    QCOMPARE(comments(resultList(&win)), QStringList({"del success ", "del success ", "del success "}));
    QCOMPARE(statusText(&win), QString("Select 3 files, Delete 3 files, failed 0 files ."));
}

void TestDelete::removesExactlyTheCheckedPaths()
{
    FileSearchWin win;
    const QDir dir(m_dir->path());
    const QString target = dir.filePath("target.txt");
    QVERIFY(makeFile(target, "target content"));
    // Deleting the row must remove the link itself and leave the file it points to.
    const QString link = dir.filePath("link.txt");
    QVERIFY(makeLink(target, link));
    // A folder now stands where a row says there is a file. It must count as a failure and keep
    // its contents.
    const QString becameDir = dir.filePath("now-a-dir");
    QVERIFY(makeDir(becameDir + "/inside"));
    addResultRow(&win, link)->setCheckState(ResultColumn::Path, Qt::Checked);
    addResultRow(&win, becameDir)->setCheckState(ResultColumn::Path, Qt::Checked);

    ModalAnswerer yes(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(yes.answered());

    // Asks about the link itself, whereas QFileInfo::exists follows a link to its target.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The content is compared too, so a target that was emptied or recreated would not pass.
    QCOMPARE(kept.readAll(), QByteArray("target content"));
    QVERIFY(QFileInfo(becameDir).isDir());
    QVERIFY(QFileInfo::exists(becameDir + "/inside"));
    QCOMPARE(comments(resultList(&win)), QStringList({"del success ", "del failed "}));
    QCOMPARE(statusText(&win), QString("Select 2 files, Delete 1 files, failed 1 files ."));
}

// "a\xff.txt" reads as "a\uFFFD.txt", the name of another file: no row may stand for it, or
// deleting it would remove the other one.
void TestDelete::undecodableNameIsNeverAddressed()
{
    // 106 is the registered number of UTF-8. In a single-byte encoding 0xff is an ordinary letter
    // and the case does not arise.
    if (QTextCodec::codecForLocale()->mibEnum() != 106)
        QSKIP("the byte 0xff is invalid in names only where they are UTF-8");
    // Put together as bytes, since a QString cannot carry 0xff through to the file system; the
    // file is created with open(2) for the same reason.
    const QByteArray undecodable = QFile::encodeName(m_dir->path()) + "/a\xff.txt";
    const int fd = ::open(undecodable.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const QString lookalike = m_dir->filePath(QStringLiteral("a\uFFFD.txt"));
    QVERIFY(makeFile(lookalike, "x"));
    FileSearchWin win;
    win.show();
    search(&win, m_dir->path());
    QTreeWidget *list = resultList(&win);
    // Two files exist but one row is expected: the name that cannot be decoded is left out instead
    // of being listed under the other's name.
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->toolTip(ResultColumn::Path), lookalike);

    list->topLevelItem(0)->setCheckState(ResultColumn::Path, Qt::Checked);
    ModalAnswerer yes(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(yes.answered());
    QVERIFY(!QFileInfo::exists(lookalike));
    // Checked by its raw bytes, the only way to ask for this file and not for its lookalike.
    QVERIFY(::access(undecodable.constData(), F_OK) == 0);
    QCOMPARE(statusText(&win), QString("Select 1 files, Delete 1 files, failed 0 files ."));
}

void TestDelete::onlyTheFoundFileIsRemoved_data()
{
    QTest::addColumn<bool>("swapFolder"); // else another file is renamed onto the found name
    QTest::newRow("folder swapped for a link elsewhere") << true;
    QTest::newRow("another file renamed onto the name") << false;
}

// Between the search and the deletion the found path comes to name another file.
void TestDelete::onlyTheFoundFileIsRemoved()
{
    QFETCH(bool, swapFolder);
    const QDir root(m_dir->path());
    const QString found = root.filePath("tree/sub/victim.txt");
    // The file that must survive: either outside the searched tree under the same file name, or
    // beside the found file under another name.
    const QString precious = root.filePath(swapFolder ? "outside/victim.txt" : "tree/sub/other.dat");
    QVERIFY(makeFile(found, "in-tree"));
    QVERIFY(makeFile(precious, "PRECIOUS"));

    FileSearchWin win;
    win.show();
    // The row comes from a real search here, made while the path still named the original file.
    search(&win, root.filePath("tree"));
    QTreeWidget *list = resultList(&win);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(ResultRow::fullPath(list->topLevelItem(0)), found);
    list->topLevelItem(0)->setCheckState(ResultColumn::Path, Qt::Checked);

    // rename(2) itself: Qt's renaming never replaces an existing file.
    const auto rename = [&root](const char *from, const char *to) {
        return ::rename(QFile::encodeName(root.filePath(from)).constData(),
                        QFile::encodeName(root.filePath(to)).constData()) == 0;
    };
    if (swapFolder) {
        // The real folder moves aside and a link takes its place, so tree/sub/victim.txt now leads
        // to outside/victim.txt although its text is unchanged.
        QVERIFY(rename("tree/sub", "tree/sub.orig"));
        QVERIFY(makeLink(root.filePath("outside"), root.filePath("tree/sub")));
    } else {
        // Replaces the found file in one step: the path still exists, but it now holds the other
        // file's content.
        QVERIFY(rename("tree/sub/other.dat", "tree/sub/victim.txt"));
    }
    ModalAnswerer yes(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(yes.answered());

    // Where the precious content lies now: still in "outside" after the folder swap, but under the
    // found name after the rename.
    QFile survivor(swapFolder ? precious : found);
    QVERIFY(survivor.open(QIODevice::ReadOnly));
    QCOMPARE(survivor.readAll(), QByteArray("PRECIOUS"));
    // The original was moved, not replaced, in this case, and the deletion must not follow it to
    // its new place.
    if (swapFolder)
        QVERIFY(QFile::exists(root.filePath("tree/sub.orig/victim.txt")));
    // A path that no longer names the found file counts as failed, not as deleted or skipped.
    QCOMPARE(comments(list), QStringList{"del failed "});
    QCOMPARE(statusText(&win), QString("Select 1 files, Delete 0 files, failed 1 files ."));
}

void TestDelete::aNameStartsNoLineOfTheLog_data()
{
    QTest::addColumn<QString>("name");
    // If written raw, the newline would start a log line of its own that reads like a message from
    // the program.
    QTest::newRow("a newline and markup") << QStringLiteral("a\nfake line <b>x.txt");
    QTest::newRow("paragraph and line separators") << HiddenCharacters::forgedLine();
    QTest::newRow("a right-to-left override") << HiddenCharacters::overriddenSuffix();
    QTest::newRow("isolates and zero-width characters") << HiddenCharacters::invisible();
}

void TestDelete::aNameStartsNoLineOfTheLog()
{
    QFETCH(QString, name);
    FileSearchWin win;
    const QString odd = m_dir->filePath(name);
    QVERIFY(makeFile(odd, "x"));
    addResultRow(&win, odd)->setCheckState(ResultColumn::Path, Qt::Checked);

    DeletionTrace trace(win);
    ModalAnswerer yes(QMessageBox::Yes);
    deleteChecked(win);
    QVERIFY(yes.answered());
    // Exactly two lines: the opening message and one for the file. An unescaped line break in the
    // name would add a third.
    QCOMPARE(trace.log.split('\n'),
             QStringList({"delete file,  please wait ...", "delete file " + visibleText(odd) + " ..."}));
    // Leaves out the opening line and checks the rest; -1 means that no hidden character was
    // found.
    QCOMPARE(HiddenCharacters::firstHiddenIn(trace.log.section('\n', 1)), -1);
    // The visible form is for display alone: the deletion still has to use the real name, or this
    // file would remain.
    QVERIFY(!QFileInfo::exists(odd));
    QCOMPARE(comments(resultList(&win)), QStringList{"del success "});
}

FILESEARCH_TEST_MAIN(TestDelete)
#include "tst_delete.moc"
