// Times the result list of a shown search window at large sizes, and what each row costs.
// Usage: resultlist_bench [--walk DIR] [ROWS ...]   (default 10000 100000 500000 1000000)
// For each size, in one fresh window:
//   1. memory per row: the rows made by the window's own slot, one record each, then the list
//      laid out; heap in use (mallinfo2) and resident size, each before and after, per row;
//   2. "Select All", "Select None", a click on each header section with a key ("File Path" twice,
//      the second time descending, then "File Size", "Create Time", "Modify Time"), "Clear": each
//      from the call to the end of the event processing it causes (layout, paint); the rows' texts,
//      tool tips and sort keys are checked against their records before and after the sorts;
//   3. rows streaming in: a search whose walk is held back while another thread emits N records
//      through the worker's own queued signal, as fast as it can, then the end marker; printed
//      are the time from the click to the status text and the longest stall of the GUI thread
//      (the longest gap between two ticks of a 1 ms timer in it) while the rows stream in;
//   4. with --walk DIR, a real search of DIR (one folder of files) timed the same way.

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"
#include "resultrow.h"
#include "searchfiledata.h"
#include "resultrows.h"
#include "searchwindow.h"
#include "testenvironment.h"
#include "workerblocker.h"

#include <QApplication>
#include <QBasicTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

double heapBytes()
{
    return double(mallinfo2().uordblks + mallinfo2().hblkhd);
}

double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

QString timeText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yy/MM/dd hh:mm:ss"));
}

// A record as the walk makes one for a file in a two-level project tree (paths of 50-70
// characters): sizes and modification times spread widely (ten years, in milliseconds), the
// files created in bulk (a thousand per second), as an unpacked archive or a build leaves them.
CmpWalkFileInfo *makeRecord(int i)
{
    auto *record = new CmpWalkFileInfo;
    record->filePath = QStringLiteral("/home/someone/work/project%1/src/module%2/source_file_%3.txt")
                           .arg(i / 10000)
                           .arg(i / 100 % 100)
                           .arg(i);
    const quint64 mix = quint64(i) * 6364136223846793005ULL + 1442695040888963407ULL;
    record->fileSize = qint64(mix >> 40) % 50000000;
    record->createMSecs = 1500000000000LL + qint64(i) / 1000 * 1000;
    record->modifyMSecs = 1420000000000LL + qint64((mix >> 20) % 315360000000ULL);
    record->createTime = timeText(record->createMSecs);
    record->modifyTime = timeText(record->modifyMSecs);
    record->entry = {2049, quint64(1000000 + i)};
    record->dir = {2049, quint64(900000 + i / 100)};
    return record;
}


// Runs the event processing that a step leaves behind (delayed layouts, paints, rows freed in
// slices, also work that a timer starts a moment later) until the passes have found nothing
// that takes time for a while; returns the longest pass and, in `lastWork`, the time of `clock`
// when the last pass that did something ended.
constexpr qint64 QUIET_NSECS = 200 * 1000 * 1000;

double settle(const QElapsedTimer &clock, double *lastWork)
{
    double longest = 0;
    *lastWork = clock.nsecsElapsed() / 1e6;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.nsecsElapsed() < QUIET_NSECS) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = pass.nsecsElapsed() / 1e6;
        longest = std::max(longest, ms);
        if (ms >= 0.2) {
            *lastWork = clock.nsecsElapsed() / 1e6;
            quiet.restart();
        } else {
            QThread::usleep(100);
        }
    }
    return longest;
}

double settle()
{
    QElapsedTimer clock;
    clock.start();
    double lastWork = 0;
    return settle(clock, &lastWork);
}

// How long a step holds the GUI thread at most (the call itself or one pass of the event
// processing that follows), and how long until everything it caused is done.
struct StepTime
{
    double longest;
    double total;
};

template<typename Step>
StepTime timed(Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    const double call = timer.nsecsElapsed() / 1e6;
    double lastWork = 0;
    const double pass = settle(timer, &lastWork);
    return {std::max(call, pass), lastWork};
}

void clickSection(QTreeWidget *list, int section)
{
    QHeaderView *header = list->header();
    const QPoint pos(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                     header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

// The longest time the GUI thread went without running its event loop, seen as the longest
// gap between two ticks of a 1 ms timer.
class StallProbe : public QObject
{
public:
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(1, Qt::PreciseTimer, this);
    }
    double stop()
    {
        m_timer.stop();
        return m_worst / 1e6;
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }

private:
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// A search of `dir` for .txt files; the result limit is checked after each folder, so a folder
// of many files lists them all.
void prepare(FileSearchWin &win, const QString &dir)
{
    prepareSearch(&win, dir);
    auto *limit = WIDGET(QSpinBox, &win, "maxResultNum");
    limit->setValue(limit->maximum());
}

bool allChecked(QTreeWidget *list, Qt::CheckState state)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->checkState(ResultColumn::Path) != state)
            return false;
    }
    return true;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Every row reads back what its record holds: texts, the full path and the sort keys. Rows are
// matched to their records by place, or after a sort by the inode that each record holds.
bool readsBack(QTreeWidget *list, bool byInode)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        const int made = byInode ? int(ResultRow::entryIdentity(row).inode - 1000000) : i;
        if (made < 0 || made >= list->topLevelItemCount())
            return false;
        const std::unique_ptr<CmpWalkFileInfo> record(makeRecord(made));
        qint64 create = 0;
        qint64 modify = 0;
        if (row->text(ResultColumn::Path) != getShortFilePath(record->filePath)
            || row->toolTip(ResultColumn::Path) != record->filePath
            || row->text(ResultColumn::Size) != tranFileSize(record->fileSize)
            || row->text(ResultColumn::Created) != record->createTime
            || row->text(ResultColumn::Modified) != record->modifyTime
            || row->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).toLongLong() != record->fileSize
            || !ResultRow::timeKey(row, ResultColumn::Created, &create) || create != record->createMSecs
            || !ResultRow::timeKey(row, ResultColumn::Modified, &modify) || modify != record->modifyMSecs
            || !(ResultRow::entryIdentity(row) == record->entry) || !(ResultRow::dirIdentity(row) == record->dir))
            return false;
    }
    return true;
}

struct Memory
{
    double heapPerRow;
    double residentPerRow;
    double fillMs;
};

// Rows made by the window's own slot, one record each, and the list laid out.
Memory fillList(FileSearchWin *win, int rows)
{
    QTreeWidget *list = resultList(win);
    const double heapEmpty = heapBytes();
    const double residentEmpty = residentBytes();
    QElapsedTimer fill;
    fill.start();
    for (int i = 0; i < rows; ++i)
        deliver(win, makeRecord(i));
    deliver(win, endMarker());
    // A long backlog becomes rows in slices after the end marker.
    QElapsedTimer limit;
    limit.start();
    while (list->topLevelItemCount() < rows && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    settle();
    return {(heapBytes() - heapEmpty) / rows, (residentBytes() - residentEmpty) / rows, fill.nsecsElapsed() / 1e6};
}

struct Search
{
    double ms;
    double longestStall;
    int rows;
};

// One search from the click to its status text, with the GUI thread's longest stall meanwhile.
Search timedSearch(FileSearchWin *win)
{
    StallProbe probe;
    QElapsedTimer timer;
    timer.start();
    probe.start();
    clickSearch(win);
    const double stall = probe.stop();
    const double ms = timer.nsecsElapsed() / 1e6;
    settle();
    return {ms, stall, resultList(win)->topLevelItemCount()};
}

// A search whose walk is held back while another thread emits `rows` records through the
// worker's own queued signal as fast as it can, then the end marker.
Search streamRows(FileSearchWin *win, int rows)
{
    QTemporaryDir empty;
    prepare(*win, empty.path());
    SearchFileData emitter;
    // Queued: the feeding thread stands in for the worker thread, as in the window's own wiring.
    QObject::connect(&emitter, SIGNAL(s_foundFile(CmpWalkFileInfo *)), win,
                     SLOT(on_foundFile(CmpWalkFileInfo *)), Qt::QueuedConnection);
    WorkerBlocker blocker(win); // the real walk waits: only the fed records arrive
    std::thread feeder([&emitter, rows] {
        for (int i = 0; i < rows; ++i)
            emit emitter.s_foundFile(makeRecord(i));
        emit emitter.s_foundFile(endMarker());
    });
    // The held walk runs once released and ends with an end marker of its own, which must be
    // taken in before the next search starts. Direct: seen in the worker thread, after the
    // window's queued call has been posted and while the record still exists.
    std::atomic<bool> heldWalkEnded{false};
    const QMetaObject::Connection watch = QObject::connect(
        win->searchWorker(), &SearchFileData::s_foundFile, win->searchWorker(),
        [&heldWalkEnded](CmpWalkFileInfo *record) {
            if (record->fileSize == -1)
                heldWalkEnded = true;
        },
        Qt::DirectConnection);
    const Search search = timedSearch(win);
    feeder.join();
    blocker.release();
    QElapsedTimer limit;
    limit.start();
    while (!heldWalkEnded && limit.elapsed() < 10000)
        QThread::msleep(1);
    QObject::disconnect(watch);
    settle();
    return search;
}

int runSize(int rows, const QString &walkDir)
{
    auto *win = new FileSearchWin;
    win->resize(1000, 700);
    win->show();
    if (!QTest::qWaitForWindowExposed(win))
        return 1;
    QTreeWidget *list = resultList(win);
    settle();
    const Memory memory = fillList(win, rows);
    if (list->topLevelItemCount() != rows) {
        std::fprintf(stderr, "wrong row count %d\n", list->topLevelItemCount());
        return 1;
    }

    if (!readsBack(list, false)) {
        std::fprintf(stderr, "a row does not read back what its record holds\n");
        return 1;
    }
    const StepTime selectAll = timed([win] { QMetaObject::invokeMethod(win, "on_selectAll"); });
    const bool allOn = allChecked(list, Qt::Checked);
    const StepTime selectNone = timed([win] { QMetaObject::invokeMethod(win, "on_selectNone"); });
    const bool allOff = allChecked(list, Qt::Unchecked);
    const StepTime sortPath = timed([list] { clickSection(list, ResultColumn::Path); });
    const StepTime sortPathDown = timed([list] { clickSection(list, ResultColumn::Path); });
    const StepTime sortSize = timed([list] { clickSection(list, ResultColumn::Size); });
    const StepTime sortCreate = timed([list] { clickSection(list, ResultColumn::Created); });
    const StepTime sortModify = timed([list] { clickSection(list, ResultColumn::Modified); });
    if (!readsBack(list, true)) {
        std::fprintf(stderr, "after the sorts, a row does not read back what its file's record holds\n");
        return 1;
    }
    const StepTime clear = timed([win] { QMetaObject::invokeMethod(win, "on_clear"); });
    if (!allOn || !allOff || list->topLevelItemCount() != 0) {
        std::fprintf(stderr, "wrong check states or rows left\n");
        return 1;
    }

    const Search stream = streamRows(win, rows);
    Search walk{0, 0, 0};
    if (!walkDir.isEmpty()) {
        prepare(*win, walkDir);
        walk = timedSearch(win);
    }
    delete win;
    settle();

    std::printf("%7d rows | %5.0f B heap, %5.0f B RSS per row | fill %6.0f ms | longest block / until settled, "
                "ms: select all %.1f / %.1f, select none %.1f / %.1f, sort path %.1f / %.1f, path again %.1f / %.1f, "
                "sort size %.1f / %.1f, create %.1f / %.1f, modify %.1f / %.1f, clear %.1f / %.1f | stream %.0f ms "
                "(%d rows), longest stall %.1f ms\n",
                rows, memory.heapPerRow, memory.residentPerRow, memory.fillMs, selectAll.longest, selectAll.total,
                selectNone.longest, selectNone.total, sortPath.longest, sortPath.total, sortPathDown.longest,
                sortPathDown.total, sortSize.longest, sortSize.total, sortCreate.longest, sortCreate.total,
                sortModify.longest, sortModify.total, clear.longest, clear.total, stream.ms, stream.rows,
                stream.longestStall);
    // The targets: at 1,000,000 rows every header click within 1 s, Clear holding at most
    // 0.3 s and settled within 2 s, at most 800 bytes of heap per row; at 100,000 rows no stall
    // over 25 ms while rows stream in.
    if (rows >= 1000000) {
        const double slowestClick = std::max({sortPath.total, sortPathDown.total, sortSize.total, sortCreate.total,
                                              sortModify.total});
        std::printf("%7d rows | targets: header clicks <= 1000 ms: %s (slowest %.0f); clear held <= 300 ms: %s, "
                    "settled <= 2000 ms: %s; heap <= 800 B per row: %s\n",
                    rows, verdict(slowestClick <= 1000), slowestClick, verdict(clear.longest <= 300),
                    verdict(clear.total <= 2000), verdict(memory.heapPerRow <= 800));
    } else if (rows >= 100000) {
        std::printf("%7d rows | target: longest stall while rows stream in <= 25 ms: %s\n", rows,
                    verdict(stream.longestStall <= 25));
    }
    if (!walkDir.isEmpty())
        std::printf("%7d rows | search of %s: %.0f ms (%d rows), longest stall %.1f ms\n", rows,
                    qPrintable(walkDir), walk.ms, walk.rows, walk.longestStall);
    std::fflush(stdout);
    return stream.rows == rows ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The window reads and writes its history at open and close: never the user's own.
    TestEnvironment environment;
    QApplication app(argc, argv);
    QList<int> sizes;
    QString walkDir;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--walk" && i + 1 < argc)
            walkDir = QString::fromLocal8Bit(argv[++i]);
        else
            sizes << QByteArray(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000, 500000, 1000000};
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    for (const int rows : qAsConst(sizes)) {
        if (rows <= 0 || runSize(rows, walkDir) != 0)
            return 1;
    }
    return 0;
}
