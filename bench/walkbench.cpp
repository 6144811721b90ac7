// Times the worker's walk, outside any window, against GNU find doing the same job on a
// reproducible tree.
// Usage: walkbench [--files N] [--dirs N] [--runs N] [--tree DIR] [--case a|b|c|d] [--no-find]

#include "searchfiledata.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed bounds, so that every run of the tree builder and of the cases agrees.
const qint64 TIME_FROM = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
const qint64 TIME_SPAN = qint64(10) * 365 * 24 * 3600;

struct Lcg
{
    quint64 state;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33);
    }
};

// Ten suffixes in equal shares: "log" is a tenth of the files.
const char *const SUFFIXES[] = {"log", "txt", "cpp", "h", "json", "md", "png", "tar.gz", "dat", ""};
const char *const STEMS[] = {"report", "Data", "img", "main", "Notes", "build", "zeta", "alpha"};

bool buildTree(const QString &root, int files, int dirs)
{
    Lcg rng{42};
    std::vector<QByteArray> dirPaths{QFile::encodeName(root)};
    if (!QDir().mkpath(root))
        return false;
    // Breadth-first, ten subdirectories per directory until the count is reached.
    for (int i = 1; i < dirs; ++i) {
        const QByteArray &parent = dirPaths[size_t((i - 1) / 10)];
        const QByteArray path = parent + (rng.next() % 2 ? "/Dir" : "/dir") + QByteArray::number(i);
        if (mkdir(path.constData(), 0755) != 0)
            return false;
        dirPaths.push_back(path);
    }
    for (int i = 0; i < files; ++i) {
        const QByteArray &dir = dirPaths[rng.next() % dirPaths.size()];
        const char *suffix = SUFFIXES[i % 10];
        QByteArray path = dir + '/' + STEMS[rng.next() % 8] + '_' + QByteArray::number(i);
        if (*suffix)
            path += QByteArray(".") + suffix;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        // Mostly small files, some large; sparse, so the tree is quick to build.
        const quint32 pick = rng.next() % 100;
        const off_t size = pick < 70 ? rng.next() % 8192 : pick < 95 ? rng.next() % (1 << 20)
                                                                     : rng.next() % (16 << 20);
        const bool sized = ftruncate(fd, size) == 0;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(TIME_FROM + rng.next() % TIME_SPAN);
        times[0].tv_nsec = times[1].tv_nsec = long(rng.next() % 1000) * 1000000;
        const bool timed = futimens(fd, times) == 0;
        ::close(fd);
        if (!sized || !timed)
            return false;
    }
    return true;
}

struct Case
{
    QString name;
    QStringList findArgs;
    // The same job as findArgs; the start path is filled in when it runs.
    WalkRequest request;
};

QString epochArg(const QDateTime &t)
{
    return QString("@%1.%2").arg(t.toSecsSinceEpoch()).arg(t.time().msec(), 3, 10, QChar('0'));
}

QList<Case> cases(const QString &tree)
{
    const QDateTime treeBuilt = QFileInfo(tree).birthTime();
    const QDateTime m1 = QDateTime(QDate(2018, 6, 1), QTime(0, 0, 0, 500), Qt::UTC);
    const QDateTime m2 = QDateTime(QDate(2022, 1, 1), QTime(0, 0, 0, 500), Qt::UTC);
    const QDateTime b1 = treeBuilt.addDays(-1);
    const QDateTime b2 = QDateTime::currentDateTimeUtc().addDays(1);
    QList<Case> list;

    Case a;
    a.name = "(a) suffix log";
    a.findArgs = QStringList{"-type", "f", "-name", "*.log"};
    a.request.isFileSuffixType = true;
    a.request.fileSuffixType = QStringList{"log"};
    list << a;

    Case b;
    b.name = "(b) name matches nothing";
    b.findArgs = QStringList{"-type", "f", "-name", "*qqzx*"};
    b.request.isFileNameRe = true;
    b.request.fileNameRe = "qqzx";
    list << b;

    Case c;
    c.name = "(c) size and modified";
    c.findArgs = QStringList{"-type", "f", "-size", "+524287c", "-newermt", epochArg(m1),
                             "!", "-newermt", epochArg(m2)};
    c.request.isFileSize = true;
    c.request.fileSizeLimit = 524288;
    c.request.isFileModifyLater = c.request.isFileModifyEarlier = true;
    c.request.modifyTimeLater = m1;
    c.request.modifyTimeEarlier = m2;
    list << c;

    // This find cannot read birth times; the change time, which the tree builder leaves at
    // the build time like the birth time, asks the same of each file.
    Case d;
    d.name = "(d) all seven";
    d.findArgs = QStringList{"-type", "f", "-name", "*.log", "-name", "[a-m]*", "-size",
                             "+65535c", "-newerct", epochArg(b1), "!", "-newerct", epochArg(b2),
                             "-newermt", epochArg(m1), "!", "-newermt", epochArg(m2)};
    d.request.isFileSuffixType = true;
    d.request.fileSuffixType = QStringList{"log"};
    d.request.isFileNameRe = true;
    d.request.fileNameRe = "^[a-m]";
    d.request.isFileSize = true;
    d.request.fileSizeLimit = 65536;
    d.request.isFileCreateTimeLater = d.request.isFileCreateTimeEarlier = true;
    d.request.createTimeLater = b1;
    d.request.createTimeEarlier = b2;
    d.request.isFileModifyLater = d.request.isFileModifyEarlier = true;
    d.request.modifyTimeLater = m1;
    d.request.modifyTimeEarlier = m2;
    list << d;
    return list;
}

int walkOnce(SearchFileData &worker, const QString &tree, const Case &c)
{
    WalkRequest request = c.request;
    request.searchPath = tree;
    request.maxResultNum = INT_MAX;
    worker.walk(request);
    return worker.getFileNums();
}

int findOnce(const QString &tree, const Case &c)
{
    QProcess find;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    find.setProcessEnvironment(env);
    find.start("find", QStringList{tree} + c.findArgs);
    find.waitForFinished(-1);
    return int(find.readAllStandardOutput().count('\n'));
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 100000;
    int dirs = -1;
    int runs = 7;
    QString tree;
    QString onlyCase;
    const QStringList args = app.arguments();
    const bool withFind = !args.contains("--no-find");
    for (int i = 1; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        if (args[i] == "--files")
            files = value.toInt();
        else if (args[i] == "--dirs")
            dirs = value.toInt();
        else if (args[i] == "--runs")
            runs = value.toInt();
        else if (args[i] == "--tree")
            tree = value;
        else if (args[i] == "--case")
            onlyCase = "(" + value + ")";
        else
            continue;
        ++i;
    }
    if (files <= 0 || runs <= 0) {
        QTextStream(stderr) << "usage: walkbench [--files N] [--dirs N] [--runs N] [--tree DIR] "
                               "[--case a|b|c|d] [--no-find]\n";
        return 2;
    }
    if (dirs < 0)
        dirs = std::max(1, files / 10);
    if (tree.isEmpty())
        tree = QString("/tmp/filesearch-walkbench/%1-files-%2-dirs").arg(files).arg(dirs);
    QTextStream out(stdout);

    // Built once; the marker beside it says the build finished.
    const QString marker = tree + ".complete";
    if (!QFile::exists(marker)) {
        out << "building " << tree << " ..." << Qt::endl;
        QDir(tree).removeRecursively();
        if (!buildTree(tree, files, dirs) || !QFile(marker).open(QIODevice::WriteOnly)) {
            out << "cannot build the tree" << Qt::endl;
            return 1;
        }
    }
    out << "tree " << tree << ": " << files << " files in " << dirs << " directories, "
        << runs << " runs per case, medians in ms" << Qt::endl;
    out << QString("%1 %2 %3 %4 %5").arg("case", -26).arg("walk", 9).arg("find", 9)
               .arg("walk/find", 10).arg("found (walk/find)")
        << Qt::endl;

    SearchFileData worker;
    // Records are freed as they come, as the window would; the end marker too.
    QObject::connect(&worker, &SearchFileData::s_foundFile, [](CmpWalkFileInfo *info) { delete info; });
    for (const Case &c : cases(tree)) {
        if (!c.name.startsWith(onlyCase))
            continue;
        std::vector<double> walkMs, findMs;
        int walkFound = walkOnce(worker, tree, c); // warms the cache
        int findFound = withFind ? findOnce(tree, c) : walkFound;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            walkFound = walkOnce(worker, tree, c);
            walkMs.push_back(timer.nsecsElapsed() / 1e6);
            if (!withFind)
                continue;
            timer.start();
            findFound = findOnce(tree, c);
            findMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double w = median(walkMs), f = median(findMs);
        out << QString("%1 %2 %3 %4 %5/%6%7").arg(c.name, -26).arg(w, 9, 'f', 1).arg(f, 9, 'f', 1)
                   .arg(w / f, 10, 'f', 2).arg(walkFound).arg(findFound)
                   .arg(walkFound == findFound ? "" : "  MISMATCH")
            << Qt::endl;
    }
    return 0;
}
