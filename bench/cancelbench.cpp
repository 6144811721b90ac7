// Times how long a walk takes to end after its cancel is set, on the two trees where a cancel
// used to wait longest: one directory of names that a slow pattern rejects one by one, and one
// flat directory of a million files under a size test.
// Usage: cancelbench [--runs N] [--after MS] [--cold] [--case slow|flat] [--flat-files N]
// --cold drops the page cache before each run (root only).

#include "searchfiledata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A cancel ends the walk within one file's test: the user sees it take effect at once.
constexpr double CANCEL_TARGET_MS = 100;

const QString ROOT = "/tmp/filesearch-cancelbench";

bool makeFiles(const QString &dir, int count, const QString &stem)
{
    const QString marker = dir + ".complete";
    if (QFile::exists(marker))
        return true;
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        return false;
    const QByteArray base = QFile::encodeName(dir) + '/';
    for (int i = 0; i < count; ++i) {
        const QByteArray path = base + QFile::encodeName(stem) + QByteArray::number(i);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return QFile(marker).open(QIODevice::WriteOnly);
}

// A run of one letter that a nested repetition rejects only after trying every split of
// it: each added letter makes a name's test slower. The run is grown until one test takes
// about the wanted time.
QString slowStem(const QString &pattern, double wantedMs)
{
    const QRegularExpression re(pattern);
    for (int length = 12; length < 64; ++length) {
        const QString name = QString(length, QLatin1Char('a')) + "_0";
        QElapsedTimer timer;
        timer.start();
        re.match(name);
        if (timer.nsecsElapsed() / 1e6 >= wantedMs)
            return QString(length, QLatin1Char('a')) + "_";
    }
    return QString(64, QLatin1Char('a')) + "_";
}

bool dropCaches()
{
    sync();
    QFile control("/proc/sys/vm/drop_caches");
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

struct Run
{
    double cancelToEndMs = 0;
    double walkMs = 0;
    bool endedBeforeCancel = false;
};

// The walk runs in a thread of its own, as in the window; this thread sets the cancel after
// the given time and waits for the end marker.
Run cancelOnce(const WalkRequest &request, int afterMs)
{
    QThread thread;
    auto *worker = new SearchFileData;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    std::atomic<qint64> endNs{-1};
    QElapsedTimer clock;
    // Direct: the end is stamped in the walk's thread the moment it is emitted.
    QObject::connect(worker, &SearchFileData::s_foundFile, worker,
                     [&](CmpWalkFileInfo *info) {
                         if (info->fileSize == -1)
                             endNs.store(clock.nsecsElapsed());
                         delete info;
                     },
                     Qt::DirectConnection);
    thread.start();
    clock.start();
    QMetaObject::invokeMethod(worker, [worker, request] { worker->walk(request); },
                              Qt::QueuedConnection);
    QThread::msleep(afterMs);
    const qint64 cancelNs = clock.nsecsElapsed();
    worker->setCancel(true);
    while (endNs.load() < 0)
        QThread::usleep(200);
    thread.quit();
    thread.wait();
    Run run;
    run.walkMs = endNs.load() / 1e6;
    run.endedBeforeCancel = endNs.load() < cancelNs;
    run.cancelToEndMs = std::max<qint64>(0, endNs.load() - cancelNs) / 1e6;
    return run;
}

QString spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return QString("median %1 ms (min %2, max %3)")
        .arg(v[v.size() / 2], 0, 'f', 1)
        .arg(v.front(), 0, 'f', 1)
        .arg(v.back(), 0, 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    int runs = 5;
    int afterMs = 300;
    int flatFiles = 1000000;
    QString only;
    const bool cold = args.contains("--cold");
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--after")
            afterMs = args[i + 1].toInt();
        else if (args[i] == "--case")
            only = args[i + 1];
        else if (args[i] == "--flat-files")
            flatFiles = args[i + 1].toInt();
    }
    if (runs <= 0 || afterMs < 0 || flatFiles <= 0) {
        QTextStream(stderr) << "usage: cancelbench [--runs N] [--after MS] [--cold] "
                               "[--case slow|flat] [--flat-files N]\n";
        return 2;
    }

    struct Case
    {
        QString name;
        WalkRequest request;
    };
    std::vector<Case> cases;
    if (only.isEmpty() || only == "slow") {
        // Never matches: the names end in "_<number>".
        const QString pattern = "^(a|a?)+$";
        const QString stem = slowStem(pattern, 10);
        const QString dir = ROOT + "/slow-" + QString::number(stem.size());
        if (!makeFiles(dir, 3000, stem)) {
            out << "cannot build " << dir << Qt::endl;
            return 1;
        }
        const QRegularExpression re(pattern);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20; ++i)
            re.match(stem + QString::number(i));
        out << dir << ": 3000 names, pattern " << pattern << ", "
            << QString::number(timer.nsecsElapsed() / 20e6, 'f', 1) << " ms per name"
            << Qt::endl;
        Case c{"slow pattern, 3000 names", {}};
        c.request.searchPath = dir;
        c.request.isFileNameRe = true;
        c.request.fileNameRe = pattern;
        cases.push_back(c);
    }
    if (only.isEmpty() || only == "flat") {
        const QString dir = ROOT + "/flat-" + QString::number(flatFiles);
        out << "building " << dir << " if missing ..." << Qt::endl;
        if (!makeFiles(dir, flatFiles, "file_")) {
            out << "cannot build " << dir << Qt::endl;
            return 1;
        }
        Case c{QString("size test, %1 files in one directory").arg(flatFiles), {}};
        c.request.searchPath = dir;
        c.request.isFileSize = true;
        c.request.fileSizeLimit = 1; // the files are empty: none passes
        cases.push_back(c);
    }

    out << (cold ? "cold" : "warm") << " cache, cancel " << afterMs << " ms after the start, "
        << runs << " runs, " << QThread::idealThreadCount() << " cores in the machine"
        << Qt::endl;
    for (const Case &c : cases) {
        WalkRequest request = c.request;
        request.maxResultNum = INT_MAX;
        if (!cold)
            cancelOnce(request, 0); // warms the cache
        std::vector<double> toEnd;
        int early = 0;
        for (int r = 0; r < runs; ++r) {
            if (cold && !dropCaches()) {
                out << "cannot drop the page cache (root only)" << Qt::endl;
                return 1;
            }
            const Run run = cancelOnce(request, afterMs);
            if (run.endedBeforeCancel)
                ++early;
            else
                toEnd.push_back(run.cancelToEndMs);
        }
        out << c.name << ": cancel to end " << (toEnd.empty() ? "-" : spread(toEnd));
        if (early)
            out << ", " << early << " runs ended before the cancel";
        const double slowest = toEnd.empty() ? 0 : *std::max_element(toEnd.begin(), toEnd.end());
        out << "; target every run at most " << CANCEL_TARGET_MS << " ms: "
            << (toEnd.empty() ? "not measured" : slowest <= CANCEL_TARGET_MS ? "met" : "MISSED")
            << Qt::endl;
    }
    return 0;
}
