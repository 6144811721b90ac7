#ifndef WALKLOG_H
#define WALKLOG_H

#include "searchfiledata.h"
#include "walkrequest.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

// One walk run in the calling thread, its signals written down in emission order.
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

// Requests with one criterion switched on: the switch and its value go together.
inline WalkRequest patternRequest(const QString &pattern)
{
    WalkRequest request;
    request.isFileNameRe = true;
    request.fileNameRe = pattern;
    return request;
}
inline WalkRequest suffixRequest(const QStringList &suffixes)
{
    WalkRequest request;
    request.isFileSuffixType = true;
    request.fileSuffixType = suffixes;
    return request;
}
inline WalkRequest sizeRequest(qint64 minimum)
{
    WalkRequest request;
    request.isFileSize = true;
    request.fileSizeLimit = minimum;
    return request;
}

using WalkHook = std::function<void(SearchFileData &, const WalkLog &)>;

// Runs one walk on worker, which lives in this thread. onRecord, if given, runs after each real
// record is logged, onMessage after each message.
inline WalkLog runWalkOn(SearchFileData &worker, const WalkRequest &request,
                         const WalkHook &onRecord = {}, const WalkHook &onMessage = {})
{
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
    worker.walk(request);
    return log;
}

// Runs one walk in this thread, as runWalkOn does; prepare runs before the walk starts.
inline WalkLog runWalk(const WalkRequest &request, const WalkHook &onRecord = {},
                       const WalkHook &onMessage = {},
                       const std::function<void(SearchFileData &)> &prepare = {})
{
    SearchFileData worker;
    if (prepare)
        prepare(worker);
    return runWalkOn(worker, request, onRecord, onMessage);
}

#endif
