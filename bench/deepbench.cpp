// Deep trees: the time and the peak memory of a walk of a very deep tree, in the engine alone
// or as a whole search in the window, each in a process of its own so that the peaks do not mix.
// Usage: deepbench make DIR LEVELS [side]   a chain of LEVELS folders with bottom.txt at its
//                                          end; with "side", each level also holds a file and a
//                                          folder entered after all below it (makeDeepTree)
//        deepbench engine DIR [--expect N --levels L]   walks DIR for every file
//        deepbench window DIR [--expect N --levels L]   searches DIR for *.txt in the window
//        deepbench check                   makes both trees below, runs engine and window on
//                                          each in processes of their own, prints the verdicts
//                                          and removes the trees
// Each prints seconds, files found and the process's peak resident memory (getrusage); the
// engine also the most directories it held open at once. With --expect and --levels they also
// print whether every file was found and whether memory stayed within its budget per level.
// Remove a tree with `rm -rf`, which works relative to open folders.

#include "filesearchwin.h"
#include "fixturefiles.h"
#include "listahead.h"
#include "opendirs.h"
#include "searchfiledata.h"
#include "searchwindow.h"
#include "testenvironment.h"

#include "tempdir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What a deep tree may cost beyond the process as it stood before the walk: a folder keeps its
// node and what is left of its listing (about 500 bytes on a chain, 1,500 with a folder still to
// enter at each level), and a row about 600 bytes besides its two path texts. Keeping whole paths
// per folder, as the walk once did, cost 58 KB per level on the 30,000-level chain.
constexpr double BUDGET_BYTES_PER_LEVEL = 2048;
constexpr double BUDGET_BYTES_PER_ROW = 1024;

// What the tree should give, when the caller knows it.
struct Expected
{
    int files = -1;
    int levels = 0;

    static Expected fromArgs(int argc, char **argv)
    {
        Expected e;
        for (int i = 3; i + 1 < argc; ++i) {
            if (QByteArray(argv[i]) == "--expect")
                e.files = std::atoi(argv[i + 1]);
            else if (QByteArray(argv[i]) == "--levels")
                e.levels = std::atoi(argv[i + 1]);
        }
        return e;
    }
};

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

double peakMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The heap in use, which a freed record no longer counts in (resident memory keeps freed pages).
double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The heap in use once the window has had time to free what it frees in slices: sampled until two
// samples 50 ms apart agree, for at most 5 s.
double settledHeapMegabytes()
{
    double last = -1;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QElapsedTimer slice;
        slice.start();
        while (slice.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double now = heapMegabytes();
        if (now == last)
            break;
        last = now;
    }
    return last;
}

double residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The verdicts both modes share: every file found, and the growth of memory per level, beyond
// what the window's rows must hold (each keeps its full path, pathBytes in all as UTF-8).
void printVerdicts(const char *mode, const Expected &expected, int found, double grownMegabytes,
                   int rowsKept = 0, double pathBytes = 0)
{
    if (expected.files >= 0)
        std::printf("%s: files found %d of %d (target every one): %s\n", mode, found,
                    expected.files, verdict(found == expected.files));
    if (expected.levels > 0) {
        const double beyondRows =
            grownMegabytes * 1024 * 1024 - pathBytes - rowsKept * BUDGET_BYTES_PER_ROW;
        const double perLevel = std::max(0.0, beyondRows) / expected.levels;
        std::printf("%s: memory %s %.1f MB over %d levels; beyond %d rows and their %.1f MB of "
                    "paths, %.0f bytes per level (target at most %.0f): %s\n",
                    mode, rowsKept ? "in use after grew" : "grew at its peak", grownMegabytes, expected.levels, rowsKept, pathBytes / (1024 * 1024),
                    perLevel, BUDGET_BYTES_PER_LEVEL, verdict(perLevel <= BUDGET_BYTES_PER_LEVEL));
    }
}

int walkEngine(const QString &root, const Expected &expected)
{
    SearchFileData worker;
    int found = 0;
    QObject::connect(&worker, &SearchFileData::s_foundFile, [&found](CmpWalkFileInfo *record) {
        if (record->fileSize != -1)
            ++found;
        delete record;
    });
    WalkRequest request;
    request.searchPath = root;
    request.maxResultNum = 1000000000;
    OpenDirsWatch openDirs(root);
    const double startMegabytes = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    worker.walk(request);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int most = openDirs.most();
    std::printf("engine: %.3f s, %d files found, peak %.1f MB, at most %d directories open "
                "(%d cores)\n",
                seconds, found, peakMegabytes(), most, ListAhead::usableCores());
    printVerdicts("engine", expected, found, peakMegabytes() - startMegabytes);
    // Held parents, plus one on each thread that lists.
    const int bound = ListAhead::MAX_OPEN_DIRS + ListAhead::MAX_HELPERS + 1;
    std::printf("engine: at most %d directories open (target at most %d): %s\n", most, bound,
                verdict(most <= bound));
    return expected.files < 0 || found == expected.files ? 0 : 1;
}

int searchWindow(int argc, char **argv, const QString &root, const Expected &expected)
{
    // The window keeps its history in the user's settings: a run must not change them.
    TestEnvironment environment;
    QApplication app(argc, argv);
    int rows = 0;
    {
        FileSearchWin win;
        win.show();
        prepareSearch(&win, root, QStringLiteral("txt"));
        WIDGET(QSpinBox, &win, "maxResultNum")->setValue(WIDGET(QSpinBox, &win, "maxResultNum")->maximum());
        QCoreApplication::processEvents();
        const double startHeap = heapMegabytes();
        QElapsedTimer timer;
        timer.start();
        clickSearch(&win); // returns once the status text is up
        const double seconds = timer.nsecsElapsed() / 1e9;
        QTreeWidget *list = resultList(&win);
        rows = list->topLevelItemCount();
        double pathBytes = 0;
        for (int i = 0; i < rows; ++i)
            pathBytes += list->topLevelItem(i)->toolTip(0).toUtf8().size();
        std::printf("window: %.3f s, %d rows, status \"%s\", peak %.1f MB, resident after %.1f MB\n",
                    seconds, rows, qPrintable(statusText(&win)), peakMegabytes(), residentMegabytes());
        // Held after, not the peak: until its row is made, each record holds its path once more,
        // and the window frees the records in slices once the outcome shows.
        const double settledHeap = settledHeapMegabytes();
        printVerdicts("window", expected, rows, settledHeap - startHeap, rows, pathBytes);
    }
    return rows > 0 && (expected.files < 0 || rows == expected.files) ? 0 : 1;
}

// Runs this program in MODE on DIR in a process of its own, so that its peak is its own.
bool runChild(const QString &mode, const QString &dir, const Expected &expected)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("/proc/self/exe"),
                {mode, dir, QStringLiteral("--expect"), QString::number(expected.files),
                 QStringLiteral("--levels"), QString::number(expected.levels)});
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
           && child.exitCode() == 0;
}

// The two trees the README's claims are about, each walked by the engine and by the window.
int checkClaims()
{
    struct Tree
    {
        const char *name;
        int levels;
        bool sides;
    };
    bool allMet = true;
    for (const Tree &tree : {Tree{"chain", 30000, false}, Tree{"side", 3000, true}}) {
        TempDir dir(QDir::tempPath() + QStringLiteral("/deepbench-XXXXXX"));
        const QString root = dir.path() + QLatin1Char('/') + QLatin1String(tree.name);
        // Counted, not listed: a child starts as a copy of this process, and its peak would
        // include the 36 MB that the 6,001 paths below 3,000 levels take.
        if (!dir.isValid() || !makeDeepTree(root, tree.levels, nullptr, tree.sides)) {
            std::perror("make");
            return 1;
        }
        std::printf("%s: %d levels%s\n", tree.name, tree.levels,
                    tree.sides ? ", a file and a folder entered later at each level" : "");
        std::fflush(stdout);
        // A file and a side folder's file at each level, and bottom.txt: all end in .txt, so
        // the window's search finds them all too.
        const Expected expected{tree.sides ? 2 * tree.levels + 1 : 1, tree.levels};
        allMet = runChild(QStringLiteral("engine"), root, expected) && allMet;
        allMet = runChild(QStringLiteral("window"), root, expected) && allMet;
    }
    return allMet ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("check"))
        return checkClaims();
    if (mode == QLatin1String("make") && argc > 3) {
        const bool side = argc > 4 && QByteArray(argv[4]) == "side";
        if (!makeDeepTree(QFile::decodeName(argv[2]), std::atoi(argv[3]), nullptr, side)) {
            std::perror("make");
            return 1;
        }
        return 0;
    }
    const QString root = argc > 2 ? QFile::decodeName(argv[2]) : QString();
    const Expected expected = Expected::fromArgs(argc, argv);
    if (mode == QLatin1String("engine") && argc > 2)
        return walkEngine(root, expected);
    if (mode == QLatin1String("window") && argc > 2)
        return searchWindow(argc, argv, root, expected);
    std::fprintf(stderr, "usage: deepbench make DIR LEVELS [side] | engine DIR [--expect N --levels L]"
                         " | window DIR [--expect N --levels L] | check\n");
    return 2;
}
