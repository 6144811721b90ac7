#include "resultrow.h"

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"

#include <QByteArray>

#include <algorithm>

namespace {

// The keys that no column shows, packed into one value of the path column: every further role, and
// every column holding data of its own, costs a row a block of memory.
constexpr int PACKED_KEYS_ROLE = Qt::UserRole + 2;

// Layout of the packed keys: a flags byte, then variable-length numbers (seven bits a byte,
// low bits first; times zigzag-coded so that the sign costs one bit) in this order, each only
// when its flag says so: creation time, modification time, entry device, entry inode,
// directory inode, directory device (when it is not the entry's: an entry sits on its
// directory's device unless it is a mount point). Most rows need 20-30 bytes.
enum PackedFlag : char {
    HAS_CREATE = 1,
    HAS_MODIFY = 2,
    OWN_DIR_DEVICE = 4,
};

struct Keys
{
    bool hasCreate = false;
    bool hasModify = false;
    qint64 createMSecs = 0;
    qint64 modifyMSecs = 0;
    FileIdentity entry;
    FileIdentity dir;
};

quint64 zigzag(qint64 value)
{
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

int putNumber(char *out, quint64 value)
{
    int n = 0;
    for (; value >= 0x80; value >>= 7)
        out[n++] = char(value | 0x80);
    out[n++] = char(value);
    return n;
}

// Reads one number at *pos; a truncated value reads as what was there.
quint64 takeNumber(const QByteArray &bytes, int *pos)
{
    quint64 value = 0;
    for (int shift = 0; *pos < bytes.size() && shift < 64; shift += 7) {
        const auto byte = uchar(bytes.at((*pos)++));
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

QByteArray pack(const CmpWalkFileInfo &record)
{
    const bool ownDirDevice = record.dir.device != record.entry.device;
    const bool hasCreate = !record.createTime.isEmpty();
    char buffer[1 + 6 * 10];
    buffer[0] = char((hasCreate ? HAS_CREATE : 0) | HAS_MODIFY | (ownDirDevice ? OWN_DIR_DEVICE : 0));
    int size = 1;
    if (hasCreate)
        size += putNumber(buffer + size, zigzag(record.createMSecs));
    size += putNumber(buffer + size, zigzag(record.modifyMSecs));
    size += putNumber(buffer + size, record.entry.device);
    size += putNumber(buffer + size, record.entry.inode);
    size += putNumber(buffer + size, record.dir.inode);
    if (ownDirDevice)
        size += putNumber(buffer + size, record.dir.device);
    // Made at its final size: a grown array would keep its spare room in every row.
    return QByteArray(buffer, size);
}

Keys unpack(const QTreeWidgetItem *row)
{
    Keys keys;
    const QByteArray bytes = row->data(ResultColumn::Path, PACKED_KEYS_ROLE).toByteArray();
    if (bytes.isEmpty())
        return keys;
    const char flags = bytes.at(0);
    int pos = 1;
    keys.hasCreate = flags & HAS_CREATE;
    keys.hasModify = flags & HAS_MODIFY;
    if (keys.hasCreate)
        keys.createMSecs = unzigzag(takeNumber(bytes, &pos));
    if (keys.hasModify)
        keys.modifyMSecs = unzigzag(takeNumber(bytes, &pos));
    keys.entry.device = takeNumber(bytes, &pos);
    keys.entry.inode = takeNumber(bytes, &pos);
    keys.dir.inode = takeNumber(bytes, &pos);
    keys.dir.device = (flags & OWN_DIR_DEVICE) ? takeNumber(bytes, &pos) : keys.entry.device;
    return keys;
}

// A text as a row stores it: a text of plain ASCII as its bytes, half the size of the same
// string, any other text as it is. Every reader gets the same string back (QVariant converts),
// so only the storage differs.
QVariant compactText(const QString &text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return text;
    return text.toLatin1();
}

// A size or time text as a row stores it. Many rows repeat such texts (the size "0", files
// written in the same second), so an equal text seen lately is shared rather than stored again.
QVariant sharedText(const QString &text)
{
    // Only ever used from the GUI thread, like the rows themselves.
    static QByteArray recent[256];
    QByteArray &slot = recent[qHash(text) & 255];
    if (slot.size() == text.size() && QLatin1String(slot) == text)
        return slot;
    const QVariant compact = compactText(text);
    if (compact.userType() == QMetaType::QByteArray)
        slot = compact.toByteArray();
    return compact;
}

} // namespace

QTreeWidgetItem *ResultRow::make(const CmpWalkFileInfo &record)
{
    // Four empty texts give the row its columns; the texts follow in their compact form.
    auto *row = new QTreeWidgetSortItem({QString(), QString(), QString(), QString()}, ITEM_TYPE);
    const QVariant path = compactText(record.filePath);
    // A path of up to 80 units is shown as it is, and then shares the tool tip's data.
    const QString shortPath = getShortFilePath(record.filePath);
    if (hasHiddenCharacter(shortPath))
        row->setData(ResultColumn::Path, Qt::DisplayRole, visibleText(shortPath));
    else
        row->setData(ResultColumn::Path, Qt::DisplayRole, shortPath.size() == record.filePath.size() ? path : compactText(shortPath));
    row->setData(ResultColumn::Size, Qt::DisplayRole, sharedText(tranFileSize(record.fileSize)));
    row->setData(ResultColumn::Created, Qt::DisplayRole, sharedText(record.createTime));
    row->setData(ResultColumn::Modified, Qt::DisplayRole, sharedText(record.modifyTime));
    row->setData(ResultColumn::Path, Qt::ToolTipRole, path);
    row->setData(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE, record.fileSize);
    row->setData(ResultColumn::Path, PACKED_KEYS_ROLE, pack(record));
    row->setCheckState(ResultColumn::Path, Qt::Unchecked);
    return row;
}

QString ResultRow::fullPath(const QTreeWidgetItem *row)
{
    return row->data(ResultColumn::Path, Qt::ToolTipRole).toString();
}

FileIdentity ResultRow::entryIdentity(const QTreeWidgetItem *row)
{
    return unpack(row).entry;
}

FileIdentity ResultRow::dirIdentity(const QTreeWidgetItem *row)
{
    return unpack(row).dir;
}

bool ResultRow::timeKey(const QTreeWidgetItem *row, int column, qint64 *msecs)
{
    const Keys keys = unpack(row);
    *msecs = column == ResultColumn::Created ? keys.createMSecs : keys.modifyMSecs;
    return column == ResultColumn::Created ? keys.hasCreate : keys.hasModify;
}
