// Times a whole search from the window against the worker's walk alone over the same tree,
// how soon the walk's first record shows as a painted row, and the GUI thread's CPU time while
// a search waits on a walk that finds nothing.
// Usage: searchwin_bench [--tree DIR SUFFIX] [--no-ahead] [--events] [DIRS_PER_LEVEL] [MATCHES_PER_DIR] [OTHERS_PER_DIR] [RUNS]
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
#include <QHeaderView>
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
// end of the first paint of the list that shows a row; and the search's phases: from the click
// to the request sent, the walk inside the search (the request to its end marker, emitted in the
// worker thread), and from the end marker to the status text.
class FirstRowProbe
{
public:
    FirstRowProbe(FileSearchWin *win, QTreeWidget *list)
        : m_list(list)
    {
        // Direct: stamped in the GUI thread as the window sends the request.
        QObject::connect(win, &FileSearchWin::s_walkFile, win, [this] { m_requestSent = steadyNsecs(); },
                         Qt::DirectConnection);
        // Direct: stamped in the worker thread as the record is emitted, before it is queued.
        // Slots run in the order of their connections, so the window's own connection is made
        // again after this one: stamped after the post, a record could be painted before it.
        SearchFileData *worker = win->searchWorker();
        QObject::disconnect(worker, &SearchFileData::s_foundFile, win, nullptr);
        QObject::connect(worker, &SearchFileData::s_foundFile, worker,
                         [this](CmpWalkFileInfo *record) {
                             qint64 none = 0;
                             if (record->fileSize != -1)
                                 m_firstRecord.compare_exchange_strong(none, steadyNsecs());
                             else
                                 m_endMarker = steadyNsecs();
                         },
                         Qt::DirectConnection);
        // Queued, as the window connects it.
        QObject::connect(worker, SIGNAL(s_foundFile(CmpWalkFileInfo *)), win,
                         SLOT(on_foundFile(CmpWalkFileInfo *)), Qt::QueuedConnection);
    }
    void arm()
    {
        m_firstRecord = 0;
        m_endMarker = 0;
        m_requestSent = 0;
        m_painted = 0;
        m_clicked = steadyNsecs();
    }
    qint64 requestSentNs() const { return m_requestSent; }
    qint64 endMarkerNs() const { return m_endMarker; }
    // Milliseconds from the click to the request sent, from the request to the walk's end
    // marker, and from the end marker to now (the status text is up).
    void phases(double *head, double *walk, double *tail) const
    {
        const qint64 now = steadyNsecs();
        *head = (m_requestSent - m_clicked) / 1e6;
        *walk = (m_endMarker - m_requestSent) / 1e6;
        *tail = (now - m_endMarker) / 1e6;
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
    std::atomic<qint64> m_endMarker{0};
    qint64 m_clicked = 0;
    qint64 m_requestSent = 0;
    qint64 m_painted = 0;
};

// With --events: each event of the GUI thread that took at least half a millisecond, with the
// time it ended, for a search's trace from the click to the status text.
class EventLog
{
public:
    bool enabled = false;
    void start() { m_entries.clear(); m_start = steadyNsecs(); }
    // What an event went to, named before it is delivered: the event may delete its receiver
    // (a deferred delete, the progress dialog's among them).
    struct Receiver
    {
        const char *className;
        const char *holderClassName;
    };
    static Receiver named(const QObject *receiver)
    {
        // A plain QWidget is named by what holds it: a list's viewport, the dialog's log.
        const QObject *holder = receiver->parent();
        const bool isPlain = receiver->metaObject() == &QWidget::staticMetaObject && holder;
        return {receiver->metaObject()->className(), isPlain ? holder->metaObject()->className() : nullptr};
    }
    void add(const Receiver &receiver, int type, qint64 tookNsecs)
    {
        m_entries.append({steadyNsecs(), tookNsecs, type, receiver.className, receiver.holderClassName});
    }
    // A step of the search seen from outside, such as the status text going up.
    void mark(const char *what) { m_entries.append({steadyNsecs(), -1, 0, what, nullptr}); }
    // The window's last queued call handled so far: after the search, the end marker's.
    qint64 lastCallToWindow = 0;
    void print(int run, qint64 requestSent, qint64 endMarker) const
    {
        std::printf("events of search %d (ms from the click at %.6f s of the monotonic clock: the event's "
                    "type and receiver, its length):\n  request sent %.1f\n",
                    run, m_start / 1e9, (requestSent - m_start) / 1e6);
        bool endShown = false;
        for (const Entry &entry : m_entries) {
            if (!endShown && endMarker && entry.at > endMarker) {
                std::printf("  walk's end marker emitted %.1f\n", (endMarker - m_start) / 1e6);
                endShown = true;
            }
            if (entry.tookNsecs < 0)
                std::printf("  %.1f %s\n", (entry.at - m_start) / 1e6, entry.className);
            else
                std::printf("  %.1f %d %s%s%s %.1f\n", (entry.at - m_start) / 1e6, entry.type, entry.className,
                            entry.holderClassName ? " in " : "", entry.holderClassName ? entry.holderClassName : "",
                            entry.tookNsecs / 1e6);
        }
        std::printf("  the window's last queued call (the end marker) handled %.1f\n", (lastCallToWindow - m_start) / 1e6);
        std::printf("  status text %.1f (at %.6f s)\n", (m_end - m_start) / 1e6, m_end / 1e9);
    }
    void end() { m_end = steadyNsecs(); }

private:
    struct Entry
    {
        qint64 at;
        qint64 tookNsecs;
        int type;
        const char *className;
        const char *holderClassName;
    };
    QVector<Entry> m_entries;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

// Tells the probe about every event once it has been handled, paints included.
class ProbedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    FirstRowProbe *probe = nullptr;
    EventLog events;
    QObject *window = nullptr;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!events.enabled || QThread::currentThread() != thread())
            return notifyProbe(receiver, event);
        const int type = event->type();
        const EventLog::Receiver name = EventLog::named(receiver);
        const qint64 start = steadyNsecs();
        const bool result = notifyProbe(receiver, event);
        const qint64 took = steadyNsecs() - start;
        if (took >= 500 * 1000)
            events.add(name, type, took);
        if (type == QEvent::MetaCall && receiver == window)
            events.lastCallToWindow = steadyNsecs();
        return result;
    }

private:
    bool notifyProbe(QObject *receiver, QEvent *event)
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
// --no-ahead: every walk lists each directory itself, without helper threads.
bool g_listAhead = true;
// --events: the walks alone and the deliveries also print when they ran, on the monotonic
// clock, so that a profile of scheduling can be cut to them as to the searches.
bool g_printWindows = false;

void printWindow(const char *what, qint64 startNsecs)
{
    if (g_printWindows)
        std::printf("%s from %.6f to %.6f s of the monotonic clock\n", what, startNsecs / 1e9, steadyNsecs() / 1e9);
}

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
    worker.setListAheadEnabled(g_listAhead);
    *found = 0;
    QObject::connect(&worker, &SearchFileData::s_foundFile, [found](CmpWalkFileInfo *record) {
        if (record->fileSize != -1)
            ++*found;
        delete record;
    });
    QElapsedTimer timer;
    const qint64 start = steadyNsecs();
    timer.start();
    worker.walk(txtRequest(root));
    const double seconds = timer.nsecsElapsed() / 1e9;
    printWindow("walk alone", start);
    return seconds;
}

// How the GUI thread takes the records that the walk queues to it, one call each.
enum class Delivery {
    // Woken for every record, which it frees at once.
    Woken,
    // Resting 1 ms between passes, as the window's wait does; each record freed at once.
    RestingFreed,
    // Resting the same, the records held and freed after the end marker, as the window does:
    // what delivering the records costs by itself, the floor of any search.
    RestingHeld,
};

// The walk in its own thread with each record queued to this (GUI) thread, which does nothing
// else with it: what a search costs at least while the records cross one call each.
double walkQueued(const QString &root, Delivery delivery)
{
    QThread thread;
    thread.start();
    auto *worker = new SearchFileData;
    worker->setListAheadEnabled(g_listAhead);
    worker->moveToThread(&thread);
    QEventLoop loop;
    QObject receiver;
    bool ended = false;
    QVector<CmpWalkFileInfo *> held;
    const bool isHeld = delivery == Delivery::RestingHeld;
    // Queued: records cross from the worker thread to this one, as they do to the window.
    QObject::connect(worker, &SearchFileData::s_foundFile, &receiver,
                     [&loop, &ended, &held, isHeld](CmpWalkFileInfo *record) {
                         if (record->fileSize == -1) {
                             ended = true;
                             loop.quit();
                         }
                         if (isHeld && !ended)
                             held.append(record);
                         else
                             delete record;
                     },
                     Qt::QueuedConnection);
    QElapsedTimer timer;
    const qint64 start = steadyNsecs();
    timer.start();
    // Queued: the walk runs in the worker thread.
    QMetaObject::invokeMethod(
        worker,
        [worker, root] {
            worker->walk(txtRequest(root));
        },
        Qt::QueuedConnection);
    if (delivery == Delivery::Woken) {
        loop.exec();
    } else {
        while (!ended) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (!ended)
                QThread::usleep(1000);
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    printWindow(delivery == Delivery::Woken ? "delivery, GUI woken" : isHeld ? "delivery, records held" : "delivery, GUI resting", start);
    qDeleteAll(held);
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

void printRunOrder(const char *what, const QList<double> &seconds)
{
    std::printf("%s, in run order:", what);
    for (const double value : seconds)
        std::printf(" %.3f", value);
    std::printf(" s\n");
}

// A ratio's median over each run's own pair and its range; the walk alone moves by up to 2x
// within one invocation on a shared machine, and a pair taken in the same run is steadier than
// a ratio of medians.
struct PairedRatio
{
    double median;
    double low;
    double high;
};

PairedRatio pairedRatio(const QList<double> &numerators, const QList<double> &denominators)
{
    const QList<double> ratios = pairRatios(numerators, denominators);
    return {median(ratios), minimum(ratios), maximum(ratios)};
}

// The whole search against the walk alone, and against the same records delivered one queued
// call each to a resting GUI thread that holds them (what the one-call-per-record contract costs
// the walk by itself): the first is the target, the second the window's own part beyond that
// delivery.
void printWholeSearchVerdict(const QList<double> &searches, const QList<double> &walks,
                             const QList<double> &delivered, const QList<double> &deliveredFreed)
{
    constexpr double SEARCH_PER_WALK = 1.25;
    constexpr double SEARCH_PER_DELIVERY = 1.10;
    const double search = median(searches);
    const double walk = median(walks);
    const double delivery = median(delivered);
    const PairedRatio overWalk = pairedRatio(searches, walks);
    const PairedRatio deliveryOverWalk = pairedRatio(delivered, walks);
    const PairedRatio overDelivery = pairedRatio(searches, delivered);
    const PairedRatio overDeliveryFreed = pairedRatio(searches, deliveredFreed);
    const bool isWithinWalk = search / walk <= SEARCH_PER_WALK;
    const bool isWithinDelivery = overDelivery.median <= SEARCH_PER_DELIVERY;
    std::printf("the queued delivery alone / walk: %.2f [%.2f-%.2f over the runs' own pairs], ratio of medians %.2f "
                "(%.1f ms for the records' queued calls)\n",
                deliveryOverWalk.median, deliveryOverWalk.low, deliveryOverWalk.high, delivery / walk,
                (delivery - walk) * 1000);
    std::printf("search / walk: ratio of medians %.2f; %.2f [%.2f-%.2f over the runs' own pairs] "
                "(target: at most %.2f: %s)\n",
                search / walk, overWalk.median, overWalk.low, overWalk.high, SEARCH_PER_WALK,
                isWithinWalk ? "met" : "MISSED");
    std::printf("search / the queued delivery alone: %.2f [%.2f-%.2f over the runs' own pairs], ratio of medians "
                "%.2f; the window beyond the delivery %.1f ms (target: at most %.2f: %s); against the delivery "
                "with each record freed at once %.2f [%.2f-%.2f]\n",
                overDelivery.median, overDelivery.low, overDelivery.high, search / delivery,
                (search - delivery) * 1000, SEARCH_PER_DELIVERY, isWithinDelivery ? "met" : "MISSED",
                overDeliveryFreed.median, overDeliveryFreed.low, overDeliveryFreed.high);
    const char *verdict = isWithinWalk ? "met"
        : isWithinDelivery             ? "MISSED against the walk alone; the rest is the queued delivery"
                                       : "MISSED";
    std::printf("the whole search: %s\n", verdict);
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
    g_listAhead = !args.contains(QStringLiteral("--no-ahead"));
    args.removeAll(QStringLiteral("--no-ahead"));
    app.events.enabled = args.contains(QStringLiteral("--events"));
    g_printWindows = app.events.enabled;
    args.removeAll(QStringLiteral("--events"));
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

    QList<double> walks, queued, rested, held, searches, guiCpus, firstRows, heads, walksInSearch, tails;
    int found = 0;
    FileSearchWin win;
    win.searchWorker()->setListAheadEnabled(g_listAhead);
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
    if (app.events.enabled) {
        app.window = &win;
        QObject::connect(status, &QStatusBar::messageChanged, [&app] { app.events.mark("status text set"); });
        QObject::connect(list->header(), &QHeaderView::sectionResized, [&app] { app.events.mark("section resized"); });
    }
    for (int run = 0; run < runs; ++run) {
        walks << walkAlone(root, &found);
        // A user's next click comes after the last list has been laid out and painted.
        QTest::qWait(300);
        queued << walkQueued(root, Delivery::Woken);
        rested << walkQueued(root, Delivery::RestingFreed);
        held << walkQueued(root, Delivery::RestingHeld);
        QElapsedTimer timer;
        firstRow.arm();
        app.events.start();
        timer.start();
        const double cpuAtClick = threadCpuSeconds();
        clickSearch(&win); // returns once the status text is up
        searches << timer.nsecsElapsed() / 1e9;
        guiCpus << (threadCpuSeconds() - cpuAtClick) * 1000;
        double head = 0, walkInSearch = 0, tail = 0;
        firstRow.phases(&head, &walkInSearch, &tail);
        heads << head;
        walksInSearch << walkInSearch;
        tails << tail;
        if (app.events.enabled) {
            app.events.end();
            app.events.print(run, firstRow.requestSentNs(), firstRow.endMarkerNs());
        }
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
    printRunOrder("searches", searches);
    printRunOrder("walks alone", walks);
    printRunOrder("records queued, held", held);
    std::printf("walk alone:               %8.3f s (%d records)\n", walk, found);
    std::printf("walk, records queued:     %8.3f s (the GUI thread woken for each, which it frees)\n",
                median(queued));
    std::printf("the same, GUI resting:    %8.3f s (1 ms between passes, each record freed at once)\n",
                median(rested));
    std::printf("the same, records held:   %8.3f s (resting, the records freed after the end marker, as the "
                "window does: the queued delivery alone)\n",
                median(held));
    std::printf("search to status text:    %8.3f s (%d rows)\n", search, list->topLevelItemCount());
    std::printf("search, by phase: click to request sent %.1f ms [%.1f-%.1f]; the walk inside the search "
                "%.1f ms [%.1f-%.1f] (%.2fx the walk alone); its end marker to the status text %.1f ms [%.1f-%.1f]\n",
                median(heads), minimum(heads), maximum(heads), median(walksInSearch), minimum(walksInSearch),
                maximum(walksInSearch), median(walksInSearch) / (walk * 1000), median(tails), minimum(tails),
                maximum(tails));
    std::printf("first record to its row painted: median %.1f ms [%.1f-%.1f]; in run order:", median(firstRows),
                minimum(firstRows), maximum(firstRows));
    for (const double ms : qAsConst(firstRows))
        std::printf(" %.1f", ms);
    std::printf(" ms (target: at most 16 ms: %s)\n", median(firstRows) >= 0 && median(firstRows) <= 16 ? "met" : "MISSED");
    std::printf("GUI thread CPU from the click to the status text: median %.1f ms [%.1f-%.1f] (beside the walk "
                "wherever they do not share cores)\n",
                median(guiCpus), minimum(guiCpus), maximum(guiCpus));
    printWholeSearchVerdict(searches, walks, held, rested);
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
