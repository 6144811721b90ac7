#include "searchfiledata.h"

SearchFileData::SearchFileData(QObject *parent)
    : QObject(parent)
{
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

int SearchFileData::getFileNums() const
{
    return m_fileNums.load();
}

void SearchFileData::on_walkFile(QString, int, bool, bool, QString, bool, QStringList, bool, qint64,
                                 bool, QDateTime, bool, QDateTime, bool, QDateTime, bool, QDateTime)
{
    // The walk itself comes later; every request must still be closed by the end marker.
    m_isDone.store(true);
    m_fileNums.store(0);
    auto *endMarker = new CmpWalkFileInfo;
    endMarker->fileSize = -1;
    emit s_foundFile(endMarker);
}
