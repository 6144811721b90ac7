#ifndef SEARCHFILEDATA_H
#define SEARCHFILEDATA_H

#include "identity.h"
#include "walkrequest.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class WalkDir;
class WalkState;

// One found file, handed from the worker to the window with ownership.
// A record whose fileSize is -1 is the end marker that closes every walk.
struct CmpWalkFileInfo
{
    QString filePath;
    QString createTime; // "yy/MM/dd hh:mm:ss", local time; empty when the file system has none
    QString modifyTime;
    qint64 fileSize = 0;
    // The same two times as milliseconds since the epoch: the list sorts on these, since the
    // texts' two-digit years do not order across centuries. createMSecs means nothing while
    // createTime is empty.
    qint64 createMSecs = 0;
    qint64 modifyMSecs = 0;
    // The directory entry that was found (for a link, the link itself) and the directory it
    // was listed in: a deletion removes the entry only while both are still these.
    FileIdentity entry;
    FileIdentity dir;
};

// Message codes of SearchFileData::outMsg.
enum WalkMsgType {
    WALK_MSG_TEXT = 1,        // msg is a status text
    WALK_MSG_TOTAL_STEPS = 2, // value is the number of immediate subdirectories of the start
    WALK_MSG_STEP = 3,        // one immediate subdirectory's subtree is done
};

// Lives in the window's worker thread and runs one walk per queued request.
class SearchFileData : public QObject
{
    Q_OBJECT
public:
    explicit SearchFileData(QObject *parent = nullptr);
    ~SearchFileData() override;

    // The window touches these from the GUI thread while a walk runs.
    void setCancel(bool cancel);
    void setIsDone(bool done);
    bool isDone() const;
    bool isCancel() const;
    int getFileNums() const;
    // Whether the walk may list directories ahead on helper threads (on by default); off, it
    // lists each directory itself as it enters it. Read at the start of each walk.
    void setListAheadEnabled(bool enabled);

signals:
    void outMsg(int type, QString msg, qint64 value = 0);
    void s_foundFile(CmpWalkFileInfo *nodeInfo);

public slots:
    void on_walkFile(QString searchPath, int maxResultNum, bool isNoSymlink,
                     bool isFileNameRe, QString fileNameRe,
                     bool isFileSuffixType, QStringList fileSuffixType,
                     bool isFileSize, qint64 fileSizeLimit,
                     bool isFileCreateTimeLater, QDateTime createTimeLater,
                     bool isFileCreateTimeEarlier, QDateTime createTimeEarlier,
                     bool isFileModifyLater, QDateTime modifyTimeLater,
                     bool isFileModifyEarlier, QDateTime modifyTimeEarlier);

public:
    // The walk itself, run in the calling thread; the slot above unpacks nothing else.
    void walk(const WalkRequest &request);

private:
    // Goes through the tree; returns the count of found files.
    int walkDirs(const WalkRequest &request);
    // The steps of one walk, in the order it takes them for each directory.
    std::shared_ptr<WalkDir> enterDir(WalkState &state);
    void reportProgress(WalkState &state);
    void handOverFiles(WalkState &state, const WalkDir &dir);
    // The result limit and the cancel, checked after each directory.
    bool stopsAfterDir(const WalkState &state, int maxResultNum);
    // However the walk ended: the flags, then the end marker.
    void endWalk(int foundCount);

    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_isDone{false};
    std::atomic<int> m_fileNums{0};
    std::atomic<bool> m_listAheadEnabled{true};
};

#endif
