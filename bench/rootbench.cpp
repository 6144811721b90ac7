// Times a search of a whole real tree, / by default, for a name pattern that matches nothing,
// against GNU find doing the same (find follows no links; the walk follows links to
// directories). Warm: each tool runs once untimed first.
// Usage: rootbench [--root DIR] [--runs N] [--limit SECONDS]
// --limit cancels a walk that has not ended after that long, and says so.

#include "listahead.h"
#include "searchfiledata.h"
#include "spread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>


namespace {

const char PATTERN[] = "qqzx-matches-nothing";

struct WalkRun
{
    double ms = 0;
    bool cancelled = false;
    int found = 0;
    QString lastScan; // the last "scan %1 dirs" text: the directories found, to the thousand
};

// One walk in this thread; a second thread cancels it once limitSecs have passed.
WalkRun walk(const QString &root, int limitSecs)
{
    SearchFileData worker;
    WalkRun run;
    QObject::connect(&worker, &SearchFileData::s_foundFile, [](CmpWalkFileInfo *info) { delete info; });
    QObject::connect(&worker, &SearchFileData::outMsg, [&run](int type, const QString &text, qint64) {
        if (type == WALK_MSG_TEXT && text.startsWith("scan "))
            run.lastScan = text;
    });
    WalkRequest request;
    request.searchPath = root;
    request.maxResultNum = INT_MAX;
    request.isFileNameRe = true;
    request.fileNameRe = PATTERN;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> locker(lock);
        if (!ended.wait_for(locker, std::chrono::seconds(limitSecs), [&] { return done; })) {
            run.cancelled = true;
            worker.setCancel(true);
        }
    });
    QElapsedTimer timer;
    timer.start();
    worker.walk(request);
    run.ms = timer.nsecsElapsed() / 1e6;
    {
        std::lock_guard<std::mutex> locker(lock);
        done = true;
    }
    ended.notify_one();
    watchdog.join();
    run.found = worker.getFileNums();
    return run;
}

double find(const QString &root)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    child.setProcessEnvironment(env);
    // Entries that vanish under /proc make find complain and fail; only its time counts here.
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start("find", {root, "-name", QString("*%1*").arg(PATTERN)});
    child.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    child.readAllStandardOutput();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString root = "/";
    int runs = 5;
    int limitSecs = 600;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--root")
            root = args[i + 1];
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--limit")
            limitSecs = args[i + 1].toInt();
    }
    QTextStream out(stdout);
    if (args.size() % 2 == 0 || runs < 1 || limitSecs < 1) {
        out << "usage: rootbench [--root DIR] [--runs N] [--limit SECONDS]\n";
        return 2;
    }
    const int cores = ListAhead::usableCores();
    out << "search of " << root << " for a pattern that matches nothing; cores this process may "
        << "use: " << cores << "; " << runs << " timed runs after one untimed run each, ms, "
        << "median [min-max]" << Qt::endl;

    std::vector<double> walkMs, findMs;
    for (int r = 0; r <= runs; ++r) {
        const WalkRun w = walk(root, limitSecs);
        if (w.cancelled) {
            out << "walk: did not end within " << limitSecs << " s (cancelled; last \""
                << w.lastScan << "\")" << Qt::endl;
            return 1;
        }
        const double f = find(root);
        if (r == 0) {
            out << "untimed: walk " << w.ms << " ms, last \"" << w.lastScan << "\", found "
                << w.found << "; find " << f << " ms" << Qt::endl;
            continue;
        }
        walkMs.push_back(w.ms);
        findMs.push_back(f);
    }
    const Spread walkSpread = Spread::of(walkMs);
    const Spread findSpread = Spread::of(findMs);
    const double ratio = walkSpread.median / findSpread.median;
    out << "walk " << walkSpread.text(0) << "; find " << findSpread.text(0) << "; walk/find "
        << QString::number(ratio, 'f', 2) << "; target <= 2x find: "
        << (ratio <= 2 ? "met" : "MISSED") << Qt::endl;
    return 0;
}
