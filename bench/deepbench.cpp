// Deep trees: the time and the peak memory of a walk of a very deep tree, in the engine alone
// or as a whole search in the window, each in a process of its own so that the peaks do not mix.
// Usage: deepbench make DIR LEVELS [side]   a chain of LEVELS folders with bottom.txt at its
//                                          end; with "side", each level also holds a file and a
//                                          folder entered after all below it (makeDeepTree)
//        deepbench engine DIR              walks DIR for every file
//        deepbench window DIR              searches DIR for *.txt in the search window
// Each prints seconds, files found and the process's peak resident memory (getrusage); the
// engine also the most directories it held open at once. Remove a tree with `rm -rf`, which
// works relative to open folders.

#include "filesearchwin.h"
#include "fixturefiles.h"
#include "listahead.h"
#include "opendirs.h"
#include "searchfiledata.h"
#include "searchwindow.h"
#include "testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double peakMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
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

int walkEngine(const QString &root)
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
    QElapsedTimer timer;
    timer.start();
    worker.walk(request);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("engine: %.3f s, %d files found, peak %.1f MB, at most %d directories open "
                "(%d cores)\n",
                seconds, found, peakMegabytes(), openDirs.most(), ListAhead::usableCores());
    return 0;
}

int searchWindow(int argc, char **argv, const QString &root)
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
        QElapsedTimer timer;
        timer.start();
        clickSearch(&win); // returns once the status text is up
        const double seconds = timer.nsecsElapsed() / 1e9;
        rows = resultList(&win)->topLevelItemCount();
        std::printf("window: %.3f s, %d rows, status \"%s\", peak %.1f MB, resident after %.1f MB\n",
                    seconds, rows, qPrintable(statusText(&win)), peakMegabytes(), residentMegabytes());
    }
    return rows > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("make") && argc > 3) {
        const bool side = argc > 4 && QByteArray(argv[4]) == "side";
        if (!makeDeepTree(QFile::decodeName(argv[2]), std::atoi(argv[3]), nullptr, side)) {
            std::perror("make");
            return 1;
        }
        return 0;
    }
    const QString root = argc > 2 ? QFile::decodeName(argv[2]) : QString();
    if (mode == QLatin1String("engine"))
        return walkEngine(root);
    if (mode == QLatin1String("window"))
        return searchWindow(argc, argv, root);
    std::fprintf(stderr, "usage: deepbench make DIR LEVELS [side] | engine DIR | window DIR\n");
    return 2;
}
