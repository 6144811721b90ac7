#include "benchcase.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>

namespace {

QString findTime(const QDateTime &t)
{
    return QString("@%1.%2").arg(t.toSecsSinceEpoch()).arg(t.time().msec(), 3, 10, QChar('0'));
}

// fd reads RFC 3339 with fractions of a second: the same bound to the millisecond.
QString fdTime(const QDateTime &t)
{
    return t.toUTC().toString("yyyy-MM-ddThh:mm:ss.zzzZ");
}

// Of the tree's names, the suffix test "log" passes exactly these.
bool statsLog(const char *name, size_t size)
{
    return size > 4 && std::strcmp(name + size - 4, ".log") == 0;
}

bool statsEvery(const char *, size_t)
{
    return true;
}

bool statsLogFromAToM(const char *name, size_t size)
{
    return statsLog(name, size) && name[0] >= 'a' && name[0] <= 'm';
}

} // namespace

QList<BenchCase> BenchCase::all(const QString &tree)
{
    const QDateTime treeBuilt = QFileInfo(tree).birthTime();
    const QDateTime m1 = QDateTime(QDate(2018, 6, 1), QTime(0, 0, 0, 500), Qt::UTC);
    const QDateTime m2 = QDateTime(QDate(2022, 1, 1), QTime(0, 0, 0, 500), Qt::UTC);
    const QDateTime b1 = treeBuilt.addDays(-1);
    const QDateTime b2 = QDateTime::currentDateTimeUtc().addDays(1);
    // Every file, no hidden or ignored ones left out, names compared case-sensitively as the
    // walk's pattern and find's -name do.
    const QStringList fdAll{"-u", "-t", "f", "-s", "--color", "never"};
    QList<BenchCase> list;

    BenchCase a;
    a.name = "(a) suffix log";
    a.findArgs = QStringList{"-type", "f", "-name", "*.log"};
    a.fdArgs = fdAll + QStringList{"-e", "log", ""};
    a.request.isFileSuffixType = true;
    a.request.fileSuffixType = QStringList{"log"};
    a.statsFile = statsLog;
    list << a;

    BenchCase b;
    b.name = "(b) pattern, no match";
    b.findArgs = QStringList{"-type", "f", "-name", "*qqzx*"};
    b.fdArgs = fdAll + QStringList{"qqzx"};
    b.request.isFileNameRe = true;
    b.request.fileNameRe = "qqzx";
    list << b;

    BenchCase c;
    c.name = "(c) size + modified";
    c.findArgs = QStringList{"-type", "f", "-size", "+524287c", "-newermt", findTime(m1),
                             "!", "-newermt", findTime(m2)};
    c.fdArgs = fdAll + QStringList{"-S", "+512ki", "--changed-within", fdTime(m1),
                                   "--changed-before", fdTime(m2), ""};
    c.request.isFileSize = true;
    c.request.fileSizeLimit = 524288;
    c.request.isFileModifyLater = c.request.isFileModifyEarlier = true;
    c.request.modifyTimeLater = m1;
    c.request.modifyTimeEarlier = m2;
    c.statsFile = statsEvery;
    list << c;

    // This find cannot read birth times; the change time, which the tree builder leaves at
    // the build time like the birth time, asks the same of each file. fd has neither: every
    // file of the tree passes those bounds, so its set is still the same.
    BenchCase d;
    d.name = "(d) all seven";
    d.findArgs = QStringList{"-type", "f", "-name", "*.log", "-name", "[a-m]*", "-size",
                             "+65535c", "-newerct", findTime(b1), "!", "-newerct", findTime(b2),
                             "-newermt", findTime(m1), "!", "-newermt", findTime(m2)};
    d.fdArgs = fdAll + QStringList{"-e", "log", "-S", "+64ki", "--changed-within", fdTime(m1),
                                   "--changed-before", fdTime(m2), "^[a-m]"};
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
    d.statsFile = statsLogFromAToM;
    list << d;
    return list;
}

