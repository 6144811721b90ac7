#ifndef TST_WALKUTIL_H
#define TST_WALKUTIL_H

// Shared by the walk tests: fixture files and a walk run in the calling thread, its signals
// written down in emission order.

#include "searchfiledata.h"
#include "walkrequest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>


struct WalkLog
{
    QList<CmpWalkFileInfo> records; // real ones, in order
    QStringList events;             // "file <path>", "msg <type> <value> <text>", "end"
    int endMarkers = 0;
    int fileNums = -1;
    bool doneBeforeEnd = false;

    // Record paths relative to root.
    QStringList paths(const QString &root) const
    {
        QStringList result;
        for (const CmpWalkFileInfo &r : records)
            result << QDir(root).relativeFilePath(r.filePath);
        return result;
    }
    QStringList messages() const { return events.filter(QRegularExpression("^msg ")); }
};

using WalkHook = std::function<void(SearchFileData &, const WalkLog &)>;

// Runs one walk in this thread. onRecord, if given, runs after each real record is logged,
// onMessage after each message; prepare before the walk starts.
inline WalkLog runWalk(const WalkRequest &request, const WalkHook &onRecord = {},
                       const WalkHook &onMessage = {},
                       const std::function<void(SearchFileData &)> &prepare = {})
{
    SearchFileData worker;
    WalkLog log;
    QObject::connect(&worker, &SearchFileData::s_foundFile, [&](CmpWalkFileInfo *info) {
        if (info->fileSize == -1) {
            ++log.endMarkers;
            log.events << "end";
            log.fileNums = worker.getFileNums();
            log.doneBeforeEnd = worker.isDone();
            if (!info->filePath.isEmpty() || !info->createTime.isEmpty()
                || !info->modifyTime.isEmpty())
                log.events << "end marker not empty";
            delete info;
            return;
        }
        log.records << *info;
        log.events << "file " + info->filePath;
        delete info;
        if (onRecord)
            onRecord(worker, log);
    });
    QObject::connect(&worker, &SearchFileData::outMsg, [&](int type, const QString &msg, qint64 value) {
        log.events << QString("msg %1 %2 %3").arg(type).arg(value).arg(msg);
        if (onMessage)
            onMessage(worker, log);
    });
    if (prepare)
        prepare(worker);
    worker.walk(request);
    return log;
}

inline bool makeFile(const QString &path, qint64 size = 0, const QDateTime &modified = QDateTime())
{
    QFile file(path);
    if (!QFileInfo(path).dir().mkpath(".") || !file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    return !modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime);
}

inline bool makeLink(const QString &target, const QString &link)
{
    return QFile::link(target, link);
}

#endif
