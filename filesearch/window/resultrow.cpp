#include "resultrow.h"

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"
#include "rowstore.h"

#include <QByteArray>
#include <QTreeWidgetItem>

#include <cstring>
#include <typeinfo>

#include <algorithm>

namespace {

// Rows ahead of the one being read or written whose memory is asked for.
constexpr int AHEAD = 16;

// Layout of a row's packed data, one block: a flags byte, then variable-length numbers (seven
// bits a byte, low bits first) in this order, the last only when its flag says so: entry
// device, entry inode, directory inode, directory device (when it is not the entry's: an entry
// sits on its directory's device unless it is a mount point); then the full path to the end of
// the block, as ASCII bytes or as UTF-16 units. Most rows need 10-20 bytes besides the path.
// The sort keys (byte count, times) are kept in the row itself, which a sort reads anyway.
enum PackedFlag : uchar {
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

    // Rows come from a store of their own, so that a long list's rows lie next to each other.
    // Under AddressSanitizer they come from the heap, where it sees each one.
    static void *operator new(std::size_t size);
    static void operator delete(void *row);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;
    QTreeWidgetItem *clone() const override { return new ResultRowItem(*this); }

    Keys keys() const;
    // The block's header and its start share a line or two, and its address is in the row.
    void prefetchKeys() const
    {
        const char *block = reinterpret_cast<const char *>(const_cast<QByteArray &>(m_packed).data_ptr());
        __builtin_prefetch(block);
        __builtin_prefetch(block + 64);
    }
    ResultRow::PathRef pathRef() const;
    QString fullPath() const;

    bool holdsOtherData() const { return m_holdsOtherData; }
    // What moves with the file's contents besides the blocks and keys: the check mark and the
    // flags, read from the row, and whether it has a "Comment", which comment() reads from the
    // base class.
    struct Marks
    {
        Qt::ItemFlags flags;
        quint8 checkState;
        bool hasComment;
    };
    Marks marks() const { return {QTreeWidgetItem::flags(), m_checkState, m_hasComment}; }
    QVariant comment() const { return QTreeWidgetSortItem::data(ResultColumn::Comment, Qt::DisplayRole); }
    // The file's sort keys.
    struct SortKeys
    {
        qint64 fileSize;
        qint64 createMSecs;
        qint64 modifyMSecs;
    };
    bool hasCreateTime() const { return m_hasCreate; }
    // What the row holds of its file besides the marks: its blocks of texts, path and identities,
    // and its sort keys.
    struct Contents
    {
        QByteArray packed;
        QByteArray sizeText;
        QByteArray createText;
        QByteArray modifyText;
        SortKeys keys;
        bool hasCreate;
    };
    const SortKeys &sortKeys() const { return m_keys; }
    const void *fileAddress() const { return const_cast<QByteArray &>(m_packed).data_ptr(); }
    // Leaves the row without its blocks until it takes others.
    Contents takeContents();
    // Takes the contents and the marks of another row's file, the row's own marks being `own`;
    // `comment` is read only where the incoming file has one.
    void takeFile(Contents &&contents, const Marks &own, const Marks &incoming, const QVariant &comment);

private:
    ResultRowItem(const ResultRowItem &) = default;
    QVariant ownData(int column, int role) const;
    uchar flags() const { return uchar(m_packed.at(0)); }

    QByteArray m_packed;
    QByteArray m_sizeText;
    QByteArray m_createText;
    QByteArray m_modifyText;
    SortKeys m_keys;
    // Whether the file system reported a creation time.
    bool m_hasCreate = false;
    // Something was set on the row that moving its file's contents to another row would leave
    // behind: anything besides its check mark and a "Comment".
    bool m_holdsOtherData = false;
    // Copies of what the base class holds, read here by a pass over all rows without a visit to
    // the base class's blocks of each row: the check mark, and whether a "Comment" was set.
    quint8 m_checkState = 0;
    bool m_hasComment = false;
};

#if defined(__SANITIZE_ADDRESS__)
void *ResultRowItem::operator new(std::size_t size)
{
    return ::operator new(size);
}

void ResultRowItem::operator delete(void *row)
{
    ::operator delete(row);
}
#else
// Rows are made, read and freed in the GUI thread only.
RowStore &rowStore()
{
    static_assert(sizeof(ResultRowItem) <= 128, "a row fills two lines of the store at most");
    // Rows start on a line of their own: the part that a sort compares (the type and the rank) is
    // then read with one line. Blocks of 512 KB. Never destroyed, so that a row freed late in
    // the program's end still finds it; its blocks go as they empty.
    static RowStore *store = new RowStore(sizeof(ResultRowItem), 64, 4096);
    return *store;
}

void *ResultRowItem::operator new(std::size_t size)
{
    Q_ASSERT(size == sizeof(ResultRowItem));
    Q_UNUSED(size)
    return rowStore().take();
}

void ResultRowItem::operator delete(void *row)
{
    rowStore().give(row);
}
#endif

ResultRowItem::ResultRowItem(const CmpWalkFileInfo &record)
    : QTreeWidgetSortItem(ResultRow::ITEM_TYPE)
{
    bool utf16 = false;
    uchar flags = 0;
    m_sizeText = sharedText(tranFileSize(record.fileSize), &utf16);
    flags |= utf16 ? SIZE_UTF16 : 0;
    m_createText = sharedText(record.createTime, &utf16);
    flags |= utf16 ? CREATE_UTF16 : 0;
    m_modifyText = sharedText(record.modifyTime, &utf16);
    flags |= utf16 ? MODIFY_UTF16 : 0;
    const QByteArray path = compactText(record.filePath, &utf16);
    flags |= utf16 ? PATH_UTF16 : 0;

    const bool ownDirDevice = record.dir.device != record.entry.device;
    flags |= ownDirDevice ? OWN_DIR_DEVICE : 0;
    m_hasCreate = !record.createTime.isEmpty();
    m_keys = {record.fileSize, m_hasCreate ? record.createMSecs : 0, record.modifyMSecs};
    char buffer[1 + 4 * 10 + 1];
    buffer[0] = char(flags);
    int size = 1;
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
    keys.hasCreate = m_hasCreate;
    keys.hasModify = true;
    keys.createMSecs = m_keys.createMSecs;
    keys.modifyMSecs = m_keys.modifyMSecs;
    keys.fileSize = m_keys.fileSize;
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

void ResultRowItem::setData(int column, int role, const QVariant &value)
{
    const bool isCheckMark = column == ResultColumn::Path && role == Qt::CheckStateRole
        && value.userType() == QMetaType::Int;
    const bool isComment = column == ResultColumn::Comment && (role == Qt::DisplayRole || role == Qt::EditRole);
    if (!isCheckMark && !isComment)
        m_holdsOtherData = true;
    if (isCheckMark)
        m_checkState = quint8(value.toInt());
    if (isComment)
        m_hasComment = true;
    QTreeWidgetSortItem::setData(column, role, value);
}

ResultRowItem::Contents ResultRowItem::takeContents()
{
    return {std::move(m_packed), std::move(m_sizeText), std::move(m_createText), std::move(m_modifyText), m_keys,
            m_hasCreate};
}

void ResultRowItem::takeFile(Contents &&contents, const Marks &own, const Marks &incoming, const QVariant &comment)
{
    m_packed = std::move(contents.packed);
    m_sizeText = std::move(contents.sizeText);
    m_createText = std::move(contents.createText);
    m_modifyText = std::move(contents.modifyText);
    m_keys = contents.keys;
    m_hasCreate = contents.hasCreate;
    // Set only where they differ: most rows of a long list share their check mark and flags and
    // have no "Comment", and each change is a search through the base class's values.
    if (incoming.checkState != own.checkState) {
        QTreeWidgetSortItem::setData(ResultColumn::Path, Qt::CheckStateRole, int(incoming.checkState));
        m_checkState = incoming.checkState;
    }
    if (incoming.flags != own.flags)
        setFlags(incoming.flags);
    if (incoming.hasComment || own.hasComment) {
        QTreeWidgetSortItem::setData(ResultColumn::Comment, Qt::DisplayRole,
                                     incoming.hasComment ? comment : QVariant());
        m_hasComment = incoming.hasComment;
    }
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
        return m_keys.fileSize;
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
    const ResultRowItem *item = resultRowItem(row);
    if (!item) {
        *msecs = 0;
        return false;
    }
    const ResultRowItem::SortKeys &keys = item->sortKeys();
    const bool isCreated = column == ResultColumn::Created;
    *msecs = isCreated ? keys.createMSecs : keys.modifyMSecs;
    return !isCreated || item->hasCreateTime();
}

qint64 ResultRow::sizeKey(const QTreeWidgetItem *row)
{
    if (const ResultRowItem *item = resultRowItem(row))
        return item->sortKeys().fileSize;
    return row->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).toLongLong();
}

void ResultRow::prefetchKeys(const QTreeWidgetItem *row)
{
    if (const ResultRowItem *item = resultRowItem(row))
        item->prefetchKeys();
}

bool ResultRow::canMoveContents(const QTreeWidgetItem *row)
{
    const ResultRowItem *item = resultRowItem(row);
    // Said to have none, a row keeps no children the view would show.
    return item && !item->holdsOtherData() && (row->flags() & Qt::ItemNeverHasChildren);
}

void ResultRow::moveContents(const std::vector<QTreeWidgetItem *> &rows, const std::vector<int> &from)
{
    Q_ASSERT(rows.size() == from.size());
    std::vector<ResultRowItem *> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        items[i] = static_cast<ResultRowItem *>(rows[i]);
    // The rows lie in memory in list order, and are read and written in that order, both lines
    // of each; only the files on their way are visited at random, one line each, and their
    // marks, in a table that fits the processor's caches. A "Comment" is rare.
    struct alignas(64) File
    {
        ResultRowItem::Contents contents;
    };
    static_assert(sizeof(File) == 64, "a file on its way fills one line");
    std::vector<File> files(items.size());
    std::vector<ResultRowItem::Marks> marks(items.size());
    std::vector<std::pair<int, QVariant>> comments;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i + AHEAD < items.size()) {
            const auto *ahead = reinterpret_cast<const char *>(items[i + AHEAD]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        marks[i] = items[i]->marks();
        if (marks[i].hasComment)
            comments.emplace_back(int(i), items[i]->comment());
        files[i].contents = items[i]->takeContents();
    }
    const auto commentOf = [&comments](int row) {
        const auto found = std::lower_bound(comments.begin(), comments.end(), row,
                                            [](const std::pair<int, QVariant> &comment, int r) { return comment.first < r; });
        return found != comments.end() && found->first == row ? found->second : QVariant();
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (i + AHEAD < items.size()) {
            const auto *ahead = reinterpret_cast<const char *>(items[i + AHEAD]);
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + 64, 1);
            __builtin_prefetch(&files[size_t(from[i + AHEAD])]);
            __builtin_prefetch(&marks[size_t(from[i + AHEAD])]);
        }
        const size_t source = size_t(from[i]);
        const ResultRowItem::Marks &incoming = marks[source];
        items[i]->takeFile(std::move(files[source].contents), marks[i], incoming,
                           incoming.hasComment ? commentOf(int(source)) : QVariant());
    }
}

quintptr ResultRow::fileAddress(const QTreeWidgetItem *row)
{
    const ResultRowItem *item = resultRowItem(row);
    return item ? quintptr(item->fileAddress()) : 0;
}

void ResultRow::releaseFile(QTreeWidgetItem *row)
{
    if (ResultRowItem *item = const_cast<ResultRowItem *>(resultRowItem(row)))
        item->takeContents();
}
