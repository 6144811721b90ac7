#include "resultrow.h"

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// The keys that no column shows, packed into one value of column 0: every further role, and
// every column holding data of its own, costs a row a block of memory.
constexpr int PACKED_KEYS_ROLE = Qt::UserRole + 2;

// Layout of the packed keys: a flags byte, then 64-bit values in this order, each only when
// its flag says so: creation time, modification time, entry device, entry inode, directory
// inode, directory device (when it is not the entry's: an entry sits on its directory's device
// unless it is a mount point).
enum PackedFlag : char {
    HAS_CREATE = 1,
    HAS_MODIFY = 2,
    OWN_DIR_DEVICE = 4,
};

class PackedKeys
{
public:
    explicit PackedKeys(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    static QByteArray pack(const CmpWalkFileInfo &record)
    {
        const bool ownDirDevice = record.dir.device != record.entry.device;
        const bool hasCreate = !record.createTime.isEmpty();
        quint64 values[6];
        int count = 0;
        if (hasCreate)
            values[count++] = quint64(record.createMSecs);
        values[count++] = quint64(record.modifyMSecs);
        values[count++] = record.entry.device;
        values[count++] = record.entry.inode;
        values[count++] = record.dir.inode;
        if (ownDirDevice)
            values[count++] = record.dir.device;
        // Made at its final size: a grown array would keep its spare room in every row.
        QByteArray bytes(1 + count * 8, Qt::Uninitialized);
        bytes[0] = char((hasCreate ? HAS_CREATE : 0) | HAS_MODIFY | (ownDirDevice ? OWN_DIR_DEVICE : 0));
        memcpy(bytes.data() + 1, values, size_t(count) * 8);
        return bytes;
    }

    bool createTime(qint64 *msecs) const { return read(0, HAS_CREATE, msecs); }
    bool modifyTime(qint64 *msecs) const { return read(1, HAS_MODIFY, msecs); }

    FileIdentity entry() const
    {
        return {field(2), field(3)};
    }

    FileIdentity dir() const
    {
        if (m_bytes.isEmpty())
            return {};
        const bool own = flags() & OWN_DIR_DEVICE;
        return {own ? field(5) : field(2), field(4)};
    }

private:
    char flags() const { return m_bytes.isEmpty() ? 0 : m_bytes.at(0); }

    // The n-th value of the layout, 0 when the row holds no such value.
    quint64 field(int n) const
    {
        if (m_bytes.isEmpty())
            return 0;
        int skipped = 0;
        for (int i = 0; i < n; ++i) {
            if ((i == 0 && !(flags() & HAS_CREATE)) || (i == 1 && !(flags() & HAS_MODIFY)))
                ++skipped;
        }
        const int offset = 1 + (n - skipped) * 8;
        quint64 value = 0;
        if (offset + 8 <= m_bytes.size())
            memcpy(&value, m_bytes.constData() + offset, sizeof value);
        return value;
    }

    bool read(int n, PackedFlag flag, qint64 *msecs) const
    {
        if (!(flags() & flag))
            return false;
        *msecs = qint64(field(n));
        return true;
    }

    const QByteArray m_bytes;
};

PackedKeys packedKeys(const QTreeWidgetItem *row)
{
    return PackedKeys(row->data(0, PACKED_KEYS_ROLE).toByteArray());
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const ushort code = c.unicode();
        return code < 0x20 || (code >= 0x7f && code < 0xa0);
    });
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

} // namespace

QTreeWidgetItem *ResultRow::make(const CmpWalkFileInfo &record)
{
    // Four empty texts give the row its columns; the texts follow in their compact form.
    auto *row = new QTreeWidgetSortItem({QString(), QString(), QString(), QString()}, ITEM_TYPE);
    const QVariant path = compactText(record.filePath);
    // A path of up to 80 units is shown as it is, and then shares the tool tip's data.
    const QString shortPath = getShortFilePath(record.filePath);
    if (hasControlCharacter(shortPath))
        row->setData(0, Qt::DisplayRole, visibleText(shortPath));
    else
        row->setData(0, Qt::DisplayRole, shortPath.size() == record.filePath.size() ? path : compactText(shortPath));
    row->setData(1, Qt::DisplayRole, compactText(tranFileSize(record.fileSize)));
    row->setData(2, Qt::DisplayRole, compactText(record.createTime));
    row->setData(3, Qt::DisplayRole, compactText(record.modifyTime));
    row->setData(0, Qt::ToolTipRole, path);
    row->setData(1, QTreeWidgetSortItem::SORT_KEY_ROLE, record.fileSize);
    row->setData(0, PACKED_KEYS_ROLE, PackedKeys::pack(record));
    row->setCheckState(0, Qt::Unchecked);
    return row;
}

QString ResultRow::fullPath(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::ToolTipRole).toString();
}

FileIdentity ResultRow::entryIdentity(const QTreeWidgetItem *row)
{
    return packedKeys(row).entry();
}

FileIdentity ResultRow::dirIdentity(const QTreeWidgetItem *row)
{
    return packedKeys(row).dir();
}

bool ResultRow::timeKey(const QTreeWidgetItem *row, int column, qint64 *msecs)
{
    const PackedKeys keys = packedKeys(row);
    return column == 2 ? keys.createTime(msecs) : keys.modifyTime(msecs);
}
