#include "resultrow.h"

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"

#include <QByteArray>

#include <cstring>

namespace {

// Both identities packed into one value: four numbers in one role cost a fraction of four roles.
constexpr int IDENTITY_ROLE = Qt::UserRole + 2;

struct PackedIdentity
{
    FileIdentity entry;
    FileIdentity dir;
};

PackedIdentity unpack(const QTreeWidgetItem *row)
{
    PackedIdentity ids;
    const QByteArray packed = row->data(0, IDENTITY_ROLE).toByteArray();
    if (packed.size() == int(sizeof ids))
        memcpy(&ids, packed.constData(), sizeof ids);
    return ids;
}

} // namespace

QTreeWidgetItem *ResultRow::make(const CmpWalkFileInfo &record)
{
    auto *row = new QTreeWidgetSortItem({getShortFilePath(record.filePath), tranFileSize(record.fileSize),
                                         record.createTime, record.modifyTime},
                                        ITEM_TYPE);
    row->setData(0, Qt::ToolTipRole, record.filePath);
    row->setData(1, QTreeWidgetSortItem::SORT_KEY_ROLE, record.fileSize);
    // Times sort on their instants; a file without a creation time has no key and sorts least.
    if (!record.createTime.isEmpty())
        row->setData(2, QTreeWidgetSortItem::SORT_KEY_ROLE, record.createMSecs);
    row->setData(3, QTreeWidgetSortItem::SORT_KEY_ROLE, record.modifyMSecs);
    const PackedIdentity ids{record.entry, record.dir};
    row->setData(0, IDENTITY_ROLE, QByteArray(reinterpret_cast<const char *>(&ids), sizeof ids));
    row->setCheckState(0, Qt::Unchecked);
    return row;
}

QString ResultRow::fullPath(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::ToolTipRole).toString();
}

FileIdentity ResultRow::entryIdentity(const QTreeWidgetItem *row)
{
    return unpack(row).entry;
}

FileIdentity ResultRow::dirIdentity(const QTreeWidgetItem *row)
{
    return unpack(row).dir;
}
