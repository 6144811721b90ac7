// What the window does when the user reaches it again while a search waits: a second
// "Search", closing the window, and a wait that must not spin.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "searchwindow.h"
#include "workerblocker.h"
#include "modalanswerer.h"
#include "requestspy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

namespace {
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
} // namespace

class TestSearchWinMends : public QObject
{
    Q_OBJECT
private slots:
    void secondSearchIsRefused();
    void closingCancelsTheWalkAndFreesRecords();
    void waitSleepsWhileNothingHappens();
};

void TestSearchWinMends::secondSearchIsRefused()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (int i = 0; i < 3; ++i)
        QVERIFY(makeFile(QStringLiteral("%1/f%2.txt").arg(tmp.path()).arg(i), 1));

    FileSearchWin win;
    win.show();
    prepareSearch(&win, tmp.path());
    RequestSpy requests(&win);
    ModalAnswerer anyBox(QMessageBox::Ok);
    WorkerBlocker blocker(&win);
    bool innerReturned = false;
    QTimer::singleShot(0, &win, [&] {
        hideProgressWithEscape(&win);
        blocker.release();
        // The first search is still waiting: this pass belongs to it.
        clickSearch(&win);
        // Refused, the dialog comes back, so that its Cancel can be reached again.
        QVERIFY(WIDGET(QDialog, &win, "ProgressWin")->isVisible());
        innerReturned = true;
    });
    clickSearch(&win);

    QVERIFY(innerReturned);
    QCOMPARE(requests.count(), 1);
    QVERIFY(!anyBox.answered()); // refused with a beep only, no box
    QCOMPARE(WIDGET(QTreeWidget, &win, "treeWidget")->topLevelItemCount(), 3);
    QCOMPARE(WIDGET(QStatusBar, &win, "statusBar")->currentMessage(), QStringLiteral("Found 3 files ."));

    // Once the search has ended, "Search" works again.
    clickSearch(&win);
    QCOMPARE(requests.count(), 2);
}

void TestSearchWinMends::closingCancelsTheWalkAndFreesRecords()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Subdirectories are entered in descending name order, so "a_last" comes after all others.
    for (int i = 0; i < 1500; ++i)
        QVERIFY(makeFile(QStringLiteral("%1/d%2/f.txt").arg(tmp.path()).arg(i, 4, 10, QLatin1Char('0')), 1));
    QVERIFY(makeFile(tmp.path() + "/a_last/f.txt", 1));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(tmp.path() + "/a_last").constData(), IN_OPEN) >= 0);

    QPointer<FileSearchWin> win = new FileSearchWin;
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->show();
    prepareSearch(win, tmp.path());
    WorkerBlocker blocker(win);
    QTimer::singleShot(0, win, [&] {
        hideProgressWithEscape(win);
        blocker.release();
        // Records are now on their way; "Close" destroys the window inside the waiting search.
        QTest::mouseClick(WIDGET(QPushButton, win, "pushButton_5"), Qt::LeftButton);
    });
    QMetaObject::invokeMethod(win, "on_search");

    QVERIFY(win.isNull());
    // The walk was stopped, not run to its end: the last directory was never opened.
    char buffer[4096];
    QCOMPARE(read(watch, buffer, sizeof buffer), ssize_t(-1));
    QCOMPARE(errno, EAGAIN);
    close(watch);
    // Records that were still queued are freed by the window; LeakSanitizer checks it at exit.
}

void TestSearchWinMends::waitSleepsWhileNothingHappens()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    FileSearchWin win;
    win.show();
    prepareSearch(&win, tmp.path());
    WorkerBlocker blocker(&win);

    // Measured inside the wait only, once the dialog is up and painted, so that showing it
    // (slow in a sanitizer build) does not count: a second with nothing to do.
    double cpuFrom = -1;
    double cpuTo = -1;
    QTimer::singleShot(300, &win, [&] { cpuFrom = threadCpuSeconds(); });
    QTimer::singleShot(1300, &win, [&] {
        cpuTo = threadCpuSeconds();
        blocker.release();
    });
    clickSearch(&win);

    QCOMPARE(WIDGET(QStatusBar, &win, "statusBar")->currentMessage(), QStringLiteral("Found 0 files ."));
    QVERIFY(cpuFrom >= 0 && cpuTo >= cpuFrom);
    // A polling wait burns the whole second; waiting for events costs next to nothing.
    QVERIFY2(cpuTo - cpuFrom < 0.25, qPrintable(QStringLiteral("cpu %1 s of 1 s").arg(cpuTo - cpuFrom)));
}

FILESEARCH_TEST_MAIN(TestSearchWinMends)
#include "tst_searchwin_mends.moc"
