#include "searchfiledata.h"

#include "listahead.h"
#include "walkfilter.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <memory>
#include <vector>

namespace {

QString joinPath(const QString &dir, const QStringRef &name)
{
    QString path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    if (!dir.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    return path;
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
    const WalkFilter filter(request);
    const int maxResultNum = request.maxResultNum;
    // The record texts are converted without re-reading the zone each time; pick up a zone
    // changed since the last walk here, once.
    tzset();

    ListAhead lister(request, m_listAheadEnabled.load(std::memory_order_relaxed), &m_cancel);
    // Records are named by the cleaned absolute path, so that same path is opened: the kernel
    // would resolve a ".." after a link physically, into another directory than the one named.
    // The back of the vector is the front of the pending list.
    std::vector<std::shared_ptr<WalkDir>> pending{
        lister.startAt(QDir(request.searchPath).absolutePath())};
    int foundCount = 0;
    int dirCount = 0;
    size_t lowestPending = 0;
    bool isFirstDir = true;

    while (!pending.empty()) {
        const std::shared_ptr<WalkDir> current = std::move(pending.back());
        pending.pop_back();
        lister.enter(*current);
        for (std::shared_ptr<WalkDir> &dir : current->subdirs()) {
            pending.push_back(std::move(dir));
            if (++dirCount % 1000 == 0)
                emit outMsg(WALK_MSG_TEXT, tr("scan %1 dirs").arg(dirCount));
        }
        if (isFirstDir) {
            emit outMsg(WALK_MSG_TOTAL_STEPS, QString(), dirCount);
            lowestPending = size_t(dirCount);
        }
        if (pending.size() < lowestPending) {
            emit outMsg(WALK_MSG_STEP, QString(), 0);
            lowestPending = pending.size();
        }

        const DirListing &listing = current->listing();
        for (const ListedEntry &file : listing.files()) {
            // A file that is gone by now is simply not found.
            if (!file.passesName || !file.hasMeta
                || (filter.needsMeta() && !filter.passesMeta(file.meta))) {
                // A directory of many files that all fail a slow test would hold a cancel
                // back for as long as the whole directory takes.
                if (m_cancel.load(std::memory_order_relaxed))
                    break;
                continue;
            }
            auto *record = new CmpWalkFileInfo;
            record->filePath = joinPath(current->path(), listing.name(file));
            record->fileSize = file.meta.size;
            if (file.meta.hasBirthTime) {
                record->createTime = localTimeText(file.meta.birthMSecs);
                record->createMSecs = file.meta.birthMSecs;
            }
            record->modifyTime = localTimeText(file.meta.modifyMSecs);
            record->modifyMSecs = file.meta.modifyMSecs;
            record->entry = {quint64(current->device()), quint64(file.inode)};
            record->dir = {quint64(current->device()), quint64(current->inode())};
            emit s_foundFile(record);
            if (m_cancel.load(std::memory_order_relaxed)) {
                emit outMsg(WALK_MSG_TEXT, tr("compare canceled ..."));
                break;
            }
            if (++foundCount % 100 == 0)
                emit outMsg(WALK_MSG_TEXT, tr("search found %1 file .").arg(foundCount));
        }
        current->release();

        if (foundCount >= maxResultNum) {
            emit outMsg(WALK_MSG_TEXT,
                        tr("Current number of results %1 has exceeded the maximum number of "
                           "results %2 !")
                            .arg(foundCount)
                            .arg(maxResultNum));
            break;
        }
        if (m_cancel.load(std::memory_order_relaxed))
            break;
        isFirstDir = false;
    }

    lister.finish();
    // Directories listed ahead hold their subdirectories, which point back at them.
    while (!pending.empty()) {
        const std::shared_ptr<WalkDir> dir = std::move(pending.back());
        pending.pop_back();
        for (std::shared_ptr<WalkDir> &subdir : dir->subdirs())
            pending.push_back(std::move(subdir));
        dir->release();
    }
    m_isDone.store(true);
    m_fileNums.store(foundCount);
    auto *endMarker = new CmpWalkFileInfo;
    endMarker->fileSize = -1;
    emit s_foundFile(endMarker);
}
