#include "resultrow.h"

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"

#include <QByteArray>

#include <cstring>
#include <typeinfo>

#include <algorithm>

namespace {

// Layout of a row's packed data, one block: a flags byte, then variable-length numbers (seven
// bits a byte, low bits first; times zigzag-coded so that the sign costs one bit) in this
// order, each only when its flag says so: creation time, modification time, byte count, entry
// device, entry inode, directory inode, directory device (when it is not the entry's: an entry
// sits on its directory's device unless it is a mount point); then the full path to the end of
// the block, as ASCII bytes or as UTF-16 units. Most rows need 20-30 bytes besides the path.
enum PackedFlag : uchar {
    HAS_CREATE = 1,
    HAS_MODIFY = 2,
    OWN_DIR_DEVICE = 4,
    // Which texts are kept as UTF-16 units rather than as ASCII bytes.
    PATH_UTF16 = 8,
    SIZE_UTF16 = 16,
    CREATE_UTF16 = 32,
    MODIFY_UTF16 = 64,
};

struct Keys
{
    bool hasCreate = false;
    bool hasModify = false;
    qint64 createMSecs = 0;
    qint64 modifyMSecs = 0;
    qint64 fileSize = 0;
    FileIdentity entry;
    FileIdentity dir;
    // Where the path starts in the packed block.
    int pathAt = 0;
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

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A text as a row stores it: plain ASCII as its bytes, half the size of the same string, any
// other text as its UTF-16 units; `utf16` says which.
QByteArray compactText(const QString &text, bool *utf16)
{
    *utf16 = !isAscii(text);
    if (*utf16)
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * int(sizeof(QChar)));
    return text.toLatin1();
}

// A size or time text as a row stores it. Many rows repeat such texts (the size "0", files
// written in the same second), so an equal ASCII text seen lately is shared rather than
// stored again.
QByteArray sharedText(const QString &text, bool *utf16)
{
    // Only ever used from the GUI thread, like the rows themselves.
    static QByteArray recent[256];
    QByteArray &slot = recent[qHash(text) & 255];
    if (slot.size() == text.size() && QLatin1String(slot) == text) {
        *utf16 = false;
        return slot;
    }
    const QByteArray compact = compactText(text, utf16);
    if (!*utf16)
        slot = compact;
    return compact;
}

// What the readers of a row get back for a stored text: the same string as was stored, as the
// ASCII bytes themselves (QVariant converts) or as a string.
QVariant storedText(const QByteArray &bytes, bool utf16)
{
    if (utf16)
        return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / int(sizeof(QChar)));
    return bytes;
}

// A result row keeps its texts and keys in a few compact blocks of its own and answers for
// them itself, instead of holding one boxed value per role and column: that way a row costs
// about half the memory, and a long list fills and empties faster. A text set on it later (a
// "Comment", a changed cell) is kept as any row keeps it, and shows instead.
class ResultRowItem final : public QTreeWidgetSortItem
{
public:
    explicit ResultRowItem(const CmpWalkFileInfo &record);

    QVariant data(int column, int role) const override;
    QTreeWidgetItem *clone() const override { return new ResultRowItem(*this); }

    Keys keys() const;
    void prefetchKeys() const { __builtin_prefetch(m_packed.constData()); }
    ResultRow::PathRef pathRef() const;
    QString fullPath() const;

private:
    ResultRowItem(const ResultRowItem &) = default;
    QVariant ownData(int column, int role) const;
    uchar flags() const { return uchar(m_packed.at(0)); }

    QByteArray m_packed;
    QByteArray m_sizeText;
    QByteArray m_createText;
    QByteArray m_modifyText;
};

ResultRowItem::ResultRowItem(const CmpWalkFileInfo &record)
    : QTreeWidgetSortItem(ResultRow::ITEM_TYPE)
{
    bool utf16 = false;
    uchar flags = HAS_MODIFY;
    m_sizeText = sharedText(tranFileSize(record.fileSize), &utf16);
    flags |= utf16 ? SIZE_UTF16 : 0;
    m_createText = sharedText(record.createTime, &utf16);
    flags |= utf16 ? CREATE_UTF16 : 0;
    m_modifyText = sharedText(record.modifyTime, &utf16);
    flags |= utf16 ? MODIFY_UTF16 : 0;
    const QByteArray path = compactText(record.filePath, &utf16);
    flags |= utf16 ? PATH_UTF16 : 0;

    const bool ownDirDevice = record.dir.device != record.entry.device;
    const bool hasCreate = !record.createTime.isEmpty();
    flags |= (hasCreate ? HAS_CREATE : 0) | (ownDirDevice ? OWN_DIR_DEVICE : 0);
    char buffer[1 + 7 * 10 + 1];
    buffer[0] = char(flags);
    int size = 1;
    if (hasCreate)
        size += putNumber(buffer + size, zigzag(record.createMSecs));
    size += putNumber(buffer + size, zigzag(record.modifyMSecs));
    size += putNumber(buffer + size, zigzag(record.fileSize));
    size += putNumber(buffer + size, record.entry.device);
    size += putNumber(buffer + size, record.entry.inode);
    size += putNumber(buffer + size, record.dir.inode);
    if (ownDirDevice)
        size += putNumber(buffer + size, record.dir.device);
    // UTF-16 units start at an even offset, so that they are read where they are.
    if (utf16 && size % 2)
        buffer[size++] = 0;
    // Made at its final size: a grown array would keep its spare room in every row.
    m_packed = QByteArray(size + path.size(), Qt::Uninitialized);
    memcpy(m_packed.data(), buffer, size_t(size));
    memcpy(m_packed.data() + size, path.constData(), size_t(path.size()));
    setCheckState(ResultColumn::Path, Qt::Unchecked);
    // Said so, the view's relayout of a long list need not ask each row for its children, a
    // read of the row's private part that waits on memory for every row.
    setFlags(QTreeWidgetItem::flags() | Qt::ItemNeverHasChildren);
}

Keys ResultRowItem::keys() const
{
    Keys keys;
    const char flags = m_packed.at(0);
    int pos = 1;
    keys.hasCreate = flags & HAS_CREATE;
    keys.hasModify = flags & HAS_MODIFY;
    if (keys.hasCreate)
        keys.createMSecs = unzigzag(takeNumber(m_packed, &pos));
    if (keys.hasModify)
        keys.modifyMSecs = unzigzag(takeNumber(m_packed, &pos));
    keys.fileSize = unzigzag(takeNumber(m_packed, &pos));
    keys.entry.device = takeNumber(m_packed, &pos);
    keys.entry.inode = takeNumber(m_packed, &pos);
    keys.dir.inode = takeNumber(m_packed, &pos);
    keys.dir.device = (flags & OWN_DIR_DEVICE) ? takeNumber(m_packed, &pos) : keys.entry.device;
    keys.pathAt = (flags & PATH_UTF16) ? pos + pos % 2 : pos;
    return keys;
}

ResultRow::PathRef ResultRowItem::pathRef() const
{
    const int at = keys().pathAt;
    ResultRow::PathRef ref;
    if (flags() & PATH_UTF16) {
        ref.utf16 = reinterpret_cast<const QChar *>(m_packed.constData() + at);
        ref.size = (m_packed.size() - at) / int(sizeof(QChar));
    } else {
        ref.latin1 = m_packed.constData() + at;
        ref.size = m_packed.size() - at;
    }
    return ref;
}

QString ResultRowItem::fullPath() const
{
    const ResultRow::PathRef ref = pathRef();
    return ref.utf16 ? QString(ref.utf16, ref.size) : QString::fromLatin1(ref.latin1, ref.size);
}

QVariant ResultRowItem::data(int column, int role) const
{
    // A text set on the row itself shows instead of its own; its path and keys stay.
    const bool isOwn = (role == Qt::ToolTipRole && column == ResultColumn::Path)
        || (role == QTreeWidgetSortItem::SORT_KEY_ROLE && column == ResultColumn::Size);
    if (!isOwn) {
        const QVariant set = QTreeWidgetSortItem::data(column, role);
        if (set.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return set;
    }
    return ownData(column, role);
}

QVariant ResultRowItem::ownData(int column, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        case ResultColumn::Path: {
            const QString shortPath = getShortFilePath(fullPath());
            if (hasHiddenCharacter(shortPath))
                return visibleText(shortPath);
            bool utf16 = false;
            const QByteArray compact = compactText(shortPath, &utf16);
            return storedText(compact, utf16);
        }
        case ResultColumn::Size:
            return storedText(m_sizeText, flags() & SIZE_UTF16);
        case ResultColumn::Created:
            return storedText(m_createText, flags() & CREATE_UTF16);
        case ResultColumn::Modified:
            return storedText(m_modifyText, flags() & MODIFY_UTF16);
        default:
            return QVariant();
        }
    }
    if (role == Qt::ToolTipRole && column == ResultColumn::Path) {
        const ResultRow::PathRef ref = pathRef();
        return ref.utf16 ? QVariant(QString(ref.utf16, ref.size)) : QVariant(QByteArray(ref.latin1, ref.size));
    }
    if (role == QTreeWidgetSortItem::SORT_KEY_ROLE && column == ResultColumn::Size)
        return keys().fileSize;
    return QVariant();
}

const ResultRowItem *resultRowItem(const QTreeWidgetItem *row)
{
    // Exactly this class, which is final: cheaper than a dynamic cast, and a pass over a long
    // list asks for every row.
    return row && typeid(*row) == typeid(ResultRowItem) ? static_cast<const ResultRowItem *>(row) : nullptr;
}

Keys keysOf(const QTreeWidgetItem *row)
{
    const ResultRowItem *item = resultRowItem(row);
    return item ? item->keys() : Keys();
}

} // namespace

QTreeWidgetItem *ResultRow::make(const CmpWalkFileInfo &record)
{
    return new ResultRowItem(record);
}

bool ResultRow::isResultRow(const QTreeWidgetItem *row)
{
    return resultRowItem(row);
}

QString ResultRow::fullPath(const QTreeWidgetItem *row)
{
    if (const ResultRowItem *item = resultRowItem(row))
        return item->fullPath();
    return row->data(ResultColumn::Path, Qt::ToolTipRole).toString();
}

bool ResultRow::pathRef(const QTreeWidgetItem *row, PathRef *ref)
{
    const ResultRowItem *item = resultRowItem(row);
    if (!item)
        return false;
    *ref = item->pathRef();
    return true;
}

FileIdentity ResultRow::entryIdentity(const QTreeWidgetItem *row)
{
    return keysOf(row).entry;
}

FileIdentity ResultRow::dirIdentity(const QTreeWidgetItem *row)
{
    return keysOf(row).dir;
}

bool ResultRow::timeKey(const QTreeWidgetItem *row, int column, qint64 *msecs)
{
    const Keys keys = keysOf(row);
    *msecs = column == ResultColumn::Created ? keys.createMSecs : keys.modifyMSecs;
    return column == ResultColumn::Created ? keys.hasCreate : keys.hasModify;
}

qint64 ResultRow::sizeKey(const QTreeWidgetItem *row)
{
    if (const ResultRowItem *item = resultRowItem(row))
        return item->keys().fileSize;
    return row->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).toLongLong();
}

void ResultRow::prefetchKeys(const QTreeWidgetItem *row)
{
    if (const ResultRowItem *item = resultRowItem(row))
        item->prefetchKeys();
}
