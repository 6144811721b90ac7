#include "searchfiledata.h"

#include "walkdir.h"
#include "walkfilter.h"
#include "walkstate.h"

#include <ctime>
#include <memory>

namespace {

CmpWalkFileInfo *makeRecord(const WalkState &state, const WalkDir &dir, const ListedEntry &file)
{
    auto *record = new CmpWalkFileInfo;
    record->filePath = state.pathOf(dir, file);
    record->fileSize = file.meta.size;
    if (file.meta.hasBirthTime) {
        record->createTime = localTimeText(file.meta.birthMSecs);
        record->createMSecs = file.meta.birthMSecs;
    }
    record->modifyTime = localTimeText(file.meta.modifyMSecs);
    record->modifyMSecs = file.meta.modifyMSecs;
    record->entry = {file.device, file.inode};
    record->dir = {quint64(dir.device()), quint64(dir.inode())};
    return record;
}

} // namespace

namespace {

// A queued connection can only carry a pointer whose type Qt's meta-type registry knows. The
// registry is process-wide and outlives this library: the entry is made while the library is
// loaded and taken out again as it is unloaded, or a host loading it anew would be handed an
// entry whose functions point into the unloaded code.
class RecordPointerType
{
public:
    RecordPointerType()
        // A host that registered the same name itself keeps its entry when this library goes.
        : m_isOurs(QMetaType::type("CmpWalkFileInfo*") == QMetaType::UnknownType)
        , m_id(qRegisterMetaType<CmpWalkFileInfo *>("CmpWalkFileInfo*"))
    {
    }
    ~RecordPointerType()
    {
        if (m_isOurs)
            QMetaType::unregisterType(m_id);
    }

private:
    bool m_isOurs;
    int m_id;
};

} // namespace

SearchFileData::SearchFileData(QObject *parent)
    : QObject(parent)
{
    static const RecordPointerType recordPointerType;
}

SearchFileData::~SearchFileData() = default;

void SearchFileData::setCancel(bool cancel)
{
    // Guards no other data, so no ordering is needed.
    m_cancel.store(cancel, std::memory_order_relaxed);
}

void SearchFileData::setIsDone(bool done)
{
    m_isDone.store(done);
}

bool SearchFileData::isDone() const
{
    return m_isDone.load();
}

bool SearchFileData::isCancel() const
{
    return m_cancel.load(std::memory_order_relaxed);
}

int SearchFileData::getFileNums() const
{
    return m_fileNums.load();
}

void SearchFileData::setListAheadEnabled(bool enabled)
{
    m_listAheadEnabled.store(enabled, std::memory_order_relaxed);
}

void SearchFileData::on_walkFile(QString searchPath, int maxResultNum, bool isNoSymlink,
                                 bool isFileNameRe, QString fileNameRe,
                                 bool isFileSuffixType, QStringList fileSuffixType,
                                 bool isFileSize, qint64 fileSizeLimit,
                                 bool isFileCreateTimeLater, QDateTime createTimeLater,
                                 bool isFileCreateTimeEarlier, QDateTime createTimeEarlier,
                                 bool isFileModifyLater, QDateTime modifyTimeLater,
                                 bool isFileModifyEarlier, QDateTime modifyTimeEarlier)
{
    walk({searchPath, maxResultNum, isNoSymlink, isFileNameRe, fileNameRe, isFileSuffixType,
          fileSuffixType, isFileSize, fileSizeLimit, isFileCreateTimeLater, createTimeLater,
          isFileCreateTimeEarlier, createTimeEarlier, isFileModifyLater, modifyTimeLater,
          isFileModifyEarlier, modifyTimeEarlier});
}

void SearchFileData::walk(const WalkRequest &request)
{
    // The record texts are converted without re-reading the zone each time; pick up a zone
    // changed since the last walk here, once.
    tzset();
    endWalk(walkDirs(request));
}

int SearchFileData::walkDirs(const WalkRequest &request)
{
    // Its end stops every listing ahead.
    WalkState state(request, m_listAheadEnabled.load(std::memory_order_relaxed), &m_cancel);
    while (state.hasPending()) {
        std::shared_ptr<WalkDir> dir = enterDir(state);
        reportProgress(state);
        handOverFiles(state, *dir);
        state.leave(std::move(dir));
        if (stopsAfterDir(state, request.maxResultNum))
            break;
        state.leaveFirstDir();
    }
    return state.foundCount();
}

void SearchFileData::endWalk(int foundCount)
{
    m_isDone.store(true);
    m_fileNums.store(foundCount);
    auto *endMarker = new CmpWalkFileInfo;
    endMarker->fileSize = -1;
    emit s_foundFile(endMarker);
}

std::shared_ptr<WalkDir> SearchFileData::enterDir(WalkState &state)
{
    std::shared_ptr<WalkDir> dir = state.enterNext();
    for (std::shared_ptr<WalkDir> &subdir : dir->subdirs()) {
        const int dirCount = state.addPending(std::move(subdir));
        if (dirCount % 1000 == 0)
            emit outMsg(WALK_MSG_TEXT, tr("scan %1 dirs").arg(dirCount));
    }
    return dir;
}

void SearchFileData::reportProgress(WalkState &state)
{
    if (state.isFirstDir()) {
        emit outMsg(WALK_MSG_TOTAL_STEPS, QString(), state.dirCount());
        state.setLowestPending(size_t(state.dirCount()));
    }
    if (state.takeStepDone())
        emit outMsg(WALK_MSG_STEP, QString(), 0);
}

void SearchFileData::handOverFiles(WalkState &state, const WalkDir &dir)
{
    const WalkFilter &filter = state.filter();
    // Files that failed the name tests are left out of the listing. When the first file in name
    // order is one of them, a cancel already set is seen there, before anything is handed over.
    if (m_cancel.load(std::memory_order_relaxed) && dir.listing().firstFileLeftOut())
        return;
    for (const ListedEntry &file : dir.listing().files()) {
        // A file that is gone by now is simply not found.
        if (!file.hasMeta || !filter.passesMeta(file.meta)) {
            // A directory of many files that all fail a slow test would hold a cancel back
            // for as long as the whole directory takes.
            if (m_cancel.load(std::memory_order_relaxed))
                return;
            continue;
        }
        emit s_foundFile(makeRecord(state, dir, file));
        if (m_cancel.load(std::memory_order_relaxed)) {
            emit outMsg(WALK_MSG_TEXT, tr("compare canceled ..."));
            return;
        }
        const int foundCount = state.countFound();
        if (foundCount % 100 == 0)
            emit outMsg(WALK_MSG_TEXT, tr("search found %1 file .").arg(foundCount));
    }
}

bool SearchFileData::stopsAfterDir(const WalkState &state, int maxResultNum)
{
    if (state.foundCount() >= maxResultNum) {
        emit outMsg(WALK_MSG_TEXT,
                    tr("Current number of results %1 has exceeded the maximum number of "
                       "results %2 !")
                        .arg(state.foundCount())
                        .arg(maxResultNum));
        return true;
    }
    return m_cancel.load(std::memory_order_relaxed);
}
