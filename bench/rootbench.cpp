// Times a search of a whole real tree, / by default, for a name pattern that matches nothing,
// against GNU find doing the same (find follows no links; the walk follows links to
// directories), and the walk without listing ahead. Warm: each runs once untimed first.
// Usage: rootbench [--root DIR | --mesh N] [--runs N] [--limit SECONDS]
// --limit cancels a walk that has not ended after that long, and says so.
// --mesh N searches a mesh of links made for the run in a temporary folder: N folders, each
// holding one file and a link to each of the others (N x (N - 1) links).

#include "listahead.h"
#include "searchfiledata.h"
#include "spread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
    quint64 reads = 0; // directories whose entries were read, ahead or by the walk
    QString lastScan; // the last "scan %1 dirs" text: the directories found, to the thousand
};

// One walk in this thread; a second thread cancels it once limitSecs have passed.
WalkRun walk(const QString &root, int limitSecs, bool listAhead)
{
    SearchFileData worker;
    worker.setListAheadEnabled(listAhead);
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
    const quint64 readsBefore = DirListing::readCount();
    QElapsedTimer timer;
    timer.start();
    worker.walk(request);
    run.ms = timer.nsecsElapsed() / 1e6;
    run.reads = DirListing::readCount() - readsBefore;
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

// Folders d0 ... d<count - 1> in root, each holding f.txt and a link to each of the others.
bool makeMesh(const QString &root, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString dir = root + QString("/d%1").arg(i);
        QFile file(dir + "/f.txt");
        if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly))
            return false;
        for (int j = 0; j < count; ++j) {
            if (j != i && !QFile::link(root + QString("/d%1").arg(j), dir + QString("/d%1").arg(j)))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString root = "/";
    int runs = 5;
    int limitSecs = 600;
    int mesh = 0;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--root")
            root = args[i + 1];
        else if (args[i] == "--mesh")
            mesh = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--limit")
            limitSecs = args[i + 1].toInt();
    }
    QTextStream out(stdout);
    if (args.size() % 2 == 0 || runs < 1 || limitSecs < 1 || mesh < 0) {
        out << "usage: rootbench [--root DIR | --mesh N] [--runs N] [--limit SECONDS]\n";
        return 2;
    }
    QTemporaryDir meshDir;
    if (mesh > 0) {
        if (!meshDir.isValid() || !makeMesh(meshDir.path(), mesh)) {
            out << "cannot make the mesh in " << meshDir.path() << Qt::endl;
            return 1;
        }
        root = meshDir.path();
        out << "a mesh of " << mesh << " folders, each with one file and " << mesh - 1
            << " links to the others" << Qt::endl;
    }
    const int cores = ListAhead::usableCores();
    out << "search of " << root << " for a pattern that matches nothing; cores this process may "
        << "use: " << cores << "; " << runs << " timed runs after one untimed run each, ms, "
        << "median [min-max]" << Qt::endl;

    std::vector<double> walkMs, aloneMs, findMs;
    for (int r = 0; r <= runs; ++r) {
        WalkRun w[2];
        for (const bool listAhead : {true, false}) {
            WalkRun &run = w[listAhead ? 0 : 1];
            run = walk(root, limitSecs, listAhead);
            if (run.cancelled) {
                out << (listAhead ? "walk" : "walk alone") << ": did not end within " << limitSecs
                    << " s (cancelled; last \"" << run.lastScan << "\")" << Qt::endl;
                return 1;
            }
        }
        const double f = find(root);
        if (r == 0) {
            out << "untimed: walk " << w[0].ms << " ms, last \"" << w[0].lastScan << "\", found "
                << w[0].found << ", " << w[0].reads << " directories read (" << w[1].reads
                << " alone); walk alone " << w[1].ms << " ms; find " << f << " ms" << Qt::endl;
            continue;
        }
        walkMs.push_back(w[0].ms);
        aloneMs.push_back(w[1].ms);
        findMs.push_back(f);
    }
    const Spread walkSpread = Spread::of(walkMs);
    const Spread findSpread = Spread::of(findMs);
    const double ratio = walkSpread.median / findSpread.median;
    // A mesh of links makes any walk that follows links stat every link, which find does not.
    const double target = mesh > 0 ? 2 : 1;
    out << "walk " << walkSpread.text(0) << "; walk alone " << Spread::of(aloneMs).text(0)
        << "; find " << findSpread.text(0) << "; walk/find " << QString::number(ratio, 'f', 2)
        << "; target <= " << (mesh > 0 ? "2x " : "") << "find: " << (ratio <= target ? "met" : "MISSED")
        << Qt::endl;
    return 0;
}
