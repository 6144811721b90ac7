// Times a whole search from the window against the worker's walk alone over the same tree,
// how soon the walk's first record shows as a painted row, and the GUI thread's CPU time while
// a search waits on a walk that finds nothing.
// Usage: searchwin_bench [DIRS_PER_LEVEL] [MATCHES_PER_DIR] [OTHERS_PER_DIR] [RUNS]
// The tree has DIRS_PER_LEVEL^2 leaf directories; the defaults (50 4 20 3) give 10,000 matches
// among 60,000 files in 2,500 directories, so records trickle in as the walk goes.

#include "filesearchwin.h"
#include "searchfiledata.h"
#include "fixturefiles.h"
#include "searchwindow.h"
#include "testenvironment.h"
#include "workerblocker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <time.h>

namespace {
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minimum(const QList<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

double maximum(const QList<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

qint64 steadyNsecs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time from a search's first record, as the walk hands it over in its own thread, to the
// end of the first paint of the list that shows a row.
class FirstRowProbe
{
public:
    FirstRowProbe(FileSearchWin *win, QTreeWidget *list)
        : m_list(list)
    {
        // Direct: stamped in the worker thread as the record is emitted, before it is queued.
        QObject::connect(win->searchWorker(), &SearchFileData::s_foundFile, win->searchWorker(),
                         [this](CmpWalkFileInfo *record) {
                             qint64 none = 0;
                             if (record->fileSize != -1)
                                 m_firstRecord.compare_exchange_strong(none, steadyNsecs());
                         },
                         Qt::DirectConnection);
    }
    void arm()
    {
        m_firstRecord = 0;
        m_painted = 0;
    }
    // Called after each event has been handled.
    void handled(QObject *receiver, QEvent *event)
    {
        if (m_painted || event->type() != QEvent::Paint || receiver != m_list->viewport()
            || m_list->topLevelItemCount() == 0)
            return;
        const QRect firstRow = m_list->visualItemRect(m_list->topLevelItem(0));
        if (static_cast<QPaintEvent *>(event)->rect().intersects(firstRow))
            m_painted = steadyNsecs();
    }
    // Milliseconds; negative when no row was painted or no record came.
    double latencyMs() const
    {
        const qint64 first = m_firstRecord;
        return first && m_painted ? (m_painted - first) / 1e6 : -1;
    }

private:
    QTreeWidget *m_list;
    std::atomic<qint64> m_firstRecord{0};
    qint64 m_painted = 0;
};

// Tells the probe about every event once it has been handled, paints included.
class ProbedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    FirstRowProbe *probe = nullptr;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool result = QApplication::notify(receiver, event);
        if (probe)
            probe->handled(receiver, event);
        return result;
    }
};

// Each run's search over the same run's walk.
QList<double> pairRatios(const QList<double> &searches, const QList<double> &walks)
{
    QList<double> ratios;
    for (int i = 0; i < searches.size(); ++i)
        ratios << searches.at(i) / walks.at(i);
    return ratios;
}

// Two levels of directories; each leaf holds `matches` .txt files among `others` that do not match.
int buildTree(const QString &root, int perLevel, int matches, int others)
{
    int total = 0;
    for (int a = 0; a < perLevel; ++a) {
        for (int b = 0; b < perLevel; ++b) {
            const QString dir = QStringLiteral("%1/a%2/b%3").arg(root).arg(a).arg(b);
            for (int f = 0; f < matches; ++f, ++total)
                makeFile(QStringLiteral("%1/file%2.txt").arg(dir).arg(f), f);
            for (int f = 0; f < others; ++f)
                makeFile(QStringLiteral("%1/other%2.dat").arg(dir).arg(f), 1);
        }
    }
    return total;
}

// What the benchmark's search asks for: the files of one suffix, links left out.
QString g_suffix = QStringLiteral("txt");
int g_limit = 10000;

WalkRequest txtRequest(const QString &root)
{
    WalkRequest request;
    request.searchPath = root;
    request.maxResultNum = g_limit;
    request.isNoSymlink = true;
    request.isFileSuffixType = true;
    request.fileSuffixType = QStringList{g_suffix};
    return request;
}

double walkAlone(const QString &root, int *found)
{
    SearchFileData worker;
    *found = 0;
    QObject::connect(&worker, &SearchFileData::s_foundFile, [found](CmpWalkFileInfo *record) {
        if (record->fileSize != -1)
            ++*found;
        delete record;
    });
    QElapsedTimer timer;
    timer.start();
    worker.walk(txtRequest(root));
    return timer.nsecsElapsed() / 1e9;
}

// The walk in its own thread with each record queued to this (GUI) thread, which only frees it:
// what a search costs at least while the records cross one call each. With `restUsecs` the GUI
// thread does not wait for each record but rests that long between passes.
double walkQueued(const QString &root, unsigned long restUsecs = 0)
{
    QThread thread;
    thread.start();
    auto *worker = new SearchFileData;
    worker->moveToThread(&thread);
    QEventLoop loop;
    QObject receiver;
    bool ended = false;
    // Queued: records cross from the worker thread to this one, as they do to the window.
    QObject::connect(worker, &SearchFileData::s_foundFile, &receiver,
                     [&loop, &ended](CmpWalkFileInfo *record) {
                         if (record->fileSize == -1) {
                             ended = true;
                             loop.quit();
                         }
                         delete record;
                     },
                     Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    // Queued: the walk runs in the worker thread.
    QMetaObject::invokeMethod(
        worker,
        [worker, root] {
            worker->walk(txtRequest(root));
        },
        Qt::QueuedConnection);
    if (restUsecs == 0) {
        loop.exec();
    } else {
        while (!ended) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (!ended)
                QThread::usleep(restUsecs);
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.quit();
    thread.wait();
    return seconds;
}

// Stands in for a walk that finds `count` files at a steady pace over `seconds`: records are
// queued to the window one call each, as the worker does, and closed by the end marker.
void feed(FileSearchWin *win, int count, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i <= count; ++i) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds * i / count));
        auto *record = new CmpWalkFileInfo;
        if (i == count) {
            record->fileSize = -1;
        } else {
            record->filePath = QStringLiteral("/trickle/dir%1/file%2.txt").arg(i / 4).arg(i % 4);
            record->fileSize = i;
            record->createTime = record->modifyTime = QStringLiteral("24/01/01 12:00:00");
        }
        // Queued: the feeder thread hands records to the GUI thread, as the worker's signal does.
        QMetaObject::invokeMethod(win, "on_foundFile", Qt::QueuedConnection, Q_ARG(CmpWalkFileInfo *, record));
    }
}

void prepare(FileSearchWin &win, const QString &dir)
{
    prepareSearch(&win, dir, g_suffix);
    WIDGET(QSpinBox, &win, "maxResultNum")->setValue(g_limit);
}
} // namespace

int main(int argc, char *argv[])
{
    // The window keeps its history in the user's settings: a run must not change them.
    TestEnvironment environment;
    ProbedApplication app(argc, argv);
    QStringList args = app.arguments();
    // --tree DIR SUFFIX: search an existing tree (the walk benchmark's) for one suffix instead.
    QString treeDir;
    const int treeAt = args.indexOf(QStringLiteral("--tree"));
    if (treeAt > 0 && treeAt + 2 < args.size()) {
        treeDir = args.at(treeAt + 1);
        g_suffix = args.at(treeAt + 2);
        // The most the window's limit takes: on a tree with more matches both stop there.
        g_limit = -1;
        args.erase(args.begin() + treeAt, args.begin() + treeAt + 3);
    }
    const int perLevel = args.size() > 1 ? args[1].toInt() : 50;
    const int matchesPerDir = args.size() > 2 ? args[2].toInt() : 4;
    const int othersPerDir = args.size() > 3 ? args[3].toInt() : 20;
    const int runs = args.size() > 4 ? args[4].toInt() : 3;

    QTemporaryDir built;
    const QString root = treeDir.isEmpty() ? built.path() : treeDir;
    if (treeDir.isEmpty()) {
        const int matches = buildTree(root, perLevel, matchesPerDir, othersPerDir);
        std::printf("platform %s, %d matches among %d files in %d directories, median of %d runs\n",
                    qPrintable(QGuiApplication::platformName()), matches,
                    perLevel * perLevel * (matchesPerDir + othersPerDir), perLevel * perLevel, runs);
    } else {
        std::printf("platform %s, *.%s in %s, median of %d runs\n", qPrintable(QGuiApplication::platformName()),
                    qPrintable(g_suffix), qPrintable(root), runs);
    }

    QList<double> walks, queued, rested, searches, firstRows;
    int found = 0;
    FileSearchWin win;
    if (g_limit < 0)
        g_limit = WIDGET(QSpinBox, &win, "maxResultNum")->maximum();
    win.show();
    if (!QTest::qWaitForWindowExposed(&win))
        return 1;
    prepare(win, root);
    auto *list = WIDGET(QTreeWidget, &win, "treeWidget");
    auto *status = WIDGET(QStatusBar, &win, "statusBar");
    FirstRowProbe firstRow(&win, list);
    app.probe = &firstRow;
    for (int run = 0; run < runs; ++run) {
        walks << walkAlone(root, &found);
        // A user's next click comes after the last list has been laid out and painted.
        QTest::qWait(300);
        queued << walkQueued(root);
        rested << walkQueued(root, 1000);
        QElapsedTimer timer;
        firstRow.arm();
        timer.start();
        clickSearch(&win); // returns once the status text is up
        searches << timer.nsecsElapsed() / 1e9;
        // The first row is painted by then unless the list had no pass in between.
        QTest::qWait(50);
        firstRows << firstRow.latencyMs();
        if (list->topLevelItemCount() != found
            || status->currentMessage() != QStringLiteral("Found %1 files .").arg(found)) {
            std::fprintf(stderr, "wrong result: %d rows, walk found %d, status \"%s\"\n",
                         list->topLevelItemCount(), found, qPrintable(status->currentMessage()));
            return 1;
        }
    }
    // What the list still does once the outcome shows (scroll bars appearing, relayouts).
    const double settleStart = threadCpuSeconds();
    QTest::qWait(300);
    const double settleCpu = threadCpuSeconds() - settleStart;
    const double walk = median(walks);
    const double search = median(searches);
    std::printf("searches, in run order:  ");
    for (const double seconds : qAsConst(searches))
        std::printf(" %.3f", seconds);
    std::printf(" s\n");
    std::printf("walk alone:               %8.3f s (%d records)\n", walk, found);
    std::printf("walk, records queued:     %8.3f s (each freed by the GUI thread)\n", median(queued));
    std::printf("the same, GUI resting:    %8.3f s (1 ms between passes)\n", median(rested));
    std::printf("search to status text:    %8.3f s (%d rows)\n", search, list->topLevelItemCount());
    std::printf("ratio search / walk:      %8.2f\n", search / walk);
    std::printf("ratio search / queued:    %8.2f\n", search / median(queued));
    std::printf("first record to its row painted: median %.1f ms [%.1f-%.1f]; in run order:", median(firstRows),
                minimum(firstRows), maximum(firstRows));
    for (const double ms : qAsConst(firstRows))
        std::printf(" %.1f", ms);
    std::printf(" ms (target: at most 16 ms: %s)\n", median(firstRows) >= 0 && median(firstRows) <= 16 ? "met" : "MISSED");
    std::printf("search / walk: median %.2f [%.2f-%.2f over the runs' own pairs] (target: at most 1.25: %s)\n",
                search / walk, minimum(pairRatios(searches, walks)), maximum(pairRatios(searches, walks)),
                search / walk <= 1.25 ? "met" : "MISSED");
    std::printf("GUI thread CPU in the 300 ms after the status text: %.3f s\n", settleCpu);

    // A walk that finds nothing, held for a few seconds: the wait should sleep, not poll.
    // The last list is cleared and its layout settled first, so only the wait is counted.
    QTest::mouseClick(WIDGET(QPushButton, &win, "pushButton_4"), Qt::LeftButton);
    QTest::qWait(500);
    QTemporaryDir empty;
    prepare(win, empty.path());
    const int holdMs = 3000;
    WorkerBlocker blocker(&win);
    QTimer::singleShot(holdMs, &win, [&] { blocker.release(); });
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuSeconds();
    clickSearch(&win);
    std::printf("GUI thread CPU while waiting: %.3f s of %.3f s wall (%.1f%%)\n",
                threadCpuSeconds() - cpuBefore, wall.elapsed() / 1000.0,
                100.0 * (threadCpuSeconds() - cpuBefore) / (wall.elapsed() / 1000.0));

    // Rows trickling in: the window's own cost shows as the time it needs after the last record.
    // Last, because the held walk's own end marker reaches the window after this search.
    {
        const double feedSeconds = 2.0;
        WorkerBlocker feedOnly(&win); // the real walk waits, so only the fed records arrive
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        std::thread feeder(feed, &win, 10000, feedSeconds);
        clickSearch(&win);
        const double trickleSearch = timer.nsecsElapsed() / 1e9;
        const double cpu = threadCpuSeconds() - cpuStart;
        feeder.join();
        std::printf("trickle: 10000 records fed over %.1f s, search to status text %.3f s (%d rows), "
                    "GUI thread CPU %.3f s\n",
                    feedSeconds, trickleSearch, list->topLevelItemCount(), cpu);
    }

    return 0;
}
