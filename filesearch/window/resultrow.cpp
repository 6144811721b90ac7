#include "resultrow.h"

#include "filearena.h"
#include "filehelpers.h"
#include "filesearchwin.h"
#include "partthreads.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"
#include "rowstore.h"

#include <QByteArray>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstring>
#include <typeinfo>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Rows ahead of the one being read or written whose memory is asked for.
constexpr int AHEAD = 16;
// Rows whose files move on other threads, from this many rows on, and at most this many threads:
// the list's sort beside them waits on memory too, and more threads took from it what they gave.
constexpr size_t MOVE_ON_THREADS = 16384;
constexpr int MOVE_THREADS = 2;

// Whether files' contents are moving between rows on other threads (ResultRow::moveContents).
// Set and cleared in the GUI thread, read wherever a row's file is read or changed.
std::atomic<bool> isMoving{false};

// Before a row's file is read or changed: a move under way ends first.
inline void awaitMove()
{
    if (Q_UNLIKELY(isMoving.load(std::memory_order_relaxed)))
        ResultRow::finishMove();
}

// Layout of what a row keeps of its file, one record: a flags byte, then variable-length
// numbers (seven bits a byte, low bits first) in this order, the fourth only when its flag says
// so: entry device, entry inode, directory inode, directory device (when it is not the entry's:
// an entry sits on its directory's device unless it is a mount point), then the byte counts of
// the size, creation and modification texts; the three texts; then the full path to the end of
// the record. Each text is kept as ASCII bytes or as UTF-16 units, which start at an even offset
// so that they are read where they are. Most rows need 10-20 bytes besides the texts. The sort
// keys (byte count, times) are kept in the row itself, which a sort reads anyway.
enum PackedFlag : uchar {
    OWN_DIR_DEVICE = 4,
    // Which texts are kept as UTF-16 units rather than as ASCII bytes.
    PATH_UTF16 = 8,
    SIZE_UTF16 = 16,
    CREATE_UTF16 = 32,
    MODIFY_UTF16 = 64,
};

// Where a record's parts are.
struct Layout
{
    FileIdentity entry;
    FileIdentity dir;
    int textAt[3] = {0, 0, 0};
    int textBytes[3] = {0, 0, 0};
    int pathAt = 0;
};

// The record's texts besides the path, in their order there.
enum RecordText { SizeText, CreateText, ModifyText };
constexpr uchar TEXT_UTF16[3] = {SIZE_UTF16, CREATE_UTF16, MODIFY_UTF16};

int putNumber(char *out, quint64 value)
{
    int n = 0;
    for (; value >= 0x80; value >>= 7)
        out[n++] = char(value | 0x80);
    out[n++] = char(value);
    return n;
}

// Reads one number at *pos; a truncated value reads as what was there.
quint64 takeNumber(const char *bytes, int size, int *pos)
{
    quint64 value = 0;
    for (int shift = 0; *pos < size && shift < 64; shift += 7) {
        const auto byte = uchar(bytes[(*pos)++]);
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

int storedBytes(const QString &text, bool utf16)
{
    return text.size() * (utf16 ? int(sizeof(QChar)) : 1);
}

// Writes a text as storedBytes() counts it.
void putText(char *out, const QString &text, bool utf16)
{
    if (utf16) {
        memcpy(out, text.utf16(), size_t(text.size()) * sizeof(QChar));
        return;
    }
    for (int i = 0; i < text.size(); ++i)
        out[i] = char(text.at(i).unicode());
}

// What the readers of a row get back for a stored text: the same string as was stored, as the
// ASCII bytes themselves (QVariant converts) or as a string.
QVariant storedText(const char *bytes, int size, bool utf16)
{
    if (utf16)
        return QString(reinterpret_cast<const QChar *>(bytes), size / int(sizeof(QChar)));
    return QByteArray(bytes, size);
}

// What a row holds in the list item's own tables while nothing but its check mark was set: an
// unchecked or checked mark in the path column, the flags of a row without children. Every such
// row shares the tables of one of these (they are implicitly shared) instead of holding two
// blocks of its own, so that a long list's rows hold one block of Qt's besides their own.
const QTreeWidgetItem *sharedLook(int checkState)
{
    const auto look = [](Qt::CheckState state) {
        QTreeWidgetItem row;
        row.setCheckState(ResultColumn::Path, state);
        // Said so, the view's relayout of a long list need not ask each row for its children, a
        // read of the row's private part that waits on memory for every row.
        row.setFlags(row.flags() | Qt::ItemNeverHasChildren);
        return row;
    };
    static const QTreeWidgetItem unchecked = look(Qt::Unchecked);
    static const QTreeWidgetItem checked = look(Qt::Checked);
    if (checkState == Qt::Unchecked)
        return &unchecked;
    return checkState == Qt::Checked ? &checked : nullptr;
}

// A result row keeps its texts and keys in one compact record of its own and answers for them
// itself, instead of holding one boxed value per role and column: that way a row costs about a
// third of the memory, and a long list fills and empties faster. A text set on it later (a
// "Comment", a changed cell) is kept as any row keeps it, and shows instead.
class ResultRowItem final : public QTreeWidgetSortItem
{
public:
    explicit ResultRowItem(const CmpWalkFileInfo &record);
    ~ResultRowItem() override;

    // Rows come from a store of their own, so that a long list's rows lie next to each other.
    // Under AddressSanitizer they come from the heap, where it sees each one.
    static void *operator new(std::size_t size);
    static void operator delete(void *row);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;
    QTreeWidgetItem *clone() const override
    {
        awaitMove();
        return new ResultRowItem(*this);
    }

    Layout layout() const;
    // The record's start shares a line with its identities, and its address is in the row.
    void prefetchKeys() const
    {
        __builtin_prefetch(m_file);
        __builtin_prefetch(m_file + 64);
    }
    ResultRow::PathRef pathRef() const;
    QString fullPath() const;

    bool holdsOtherData() const { return m_holdsOtherData; }
    // What moves with the file's contents besides the record and keys: the check mark and the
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
    // What the row holds of its file besides the marks: its record of texts, path and
    // identities, and its sort keys.
    struct Contents
    {
        char *file;
        int fileBytes;
        int pathAt;
        SortKeys keys;
        bool hasCreate;
    };
    const SortKeys &sortKeys() const { return m_keys; }
    Contents contents() const { return {m_file, m_fileBytes, m_pathAt, m_keys, m_hasCreate}; }
    // Takes another row's file's contents, the row's own having gone to another row. Touches
    // nothing of the base class, so that it may run beside the GUI thread's reads of it.
    void placeContents(const Contents &contents);
    // Takes the marks of the file it now holds, its own marks being `own`; `comment` is read only
    // where the incoming file has one.
    void takeMarks(const Marks &own, const Marks &incoming, const QVariant &comment);

private:
    ResultRowItem(const ResultRowItem &other);
    QVariant ownData(int column, int role) const;
    uchar flags() const { return uchar(m_file[0]); }
    QVariant text(RecordText which) const;
    // Sets the check mark, sharing a look's tables where the row holds nothing else there.
    void setCheckMark(const QVariant &value);

    // The record, from the rows' arena, and its size; where its path starts.
    char *m_file = nullptr;
    int m_fileBytes = 0;
    int m_pathAt = 0;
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

char *takeRecord(std::size_t size)
{
    return static_cast<char *>(::operator new(size));
}

void giveRecord(char *record)
{
    ::operator delete(record);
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

// The records of the rows' files, in blocks of 64 KB (about 500 records), which the heap
// serves from its own memory rather than mapping each. Never destroyed, like the rows' store.
FileArena &fileArena()
{
    static FileArena *arena = new FileArena(64 * 1024);
    return *arena;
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

char *takeRecord(std::size_t size)
{
    return fileArena().take(size);
}

void giveRecord(char *record)
{
    fileArena().give(record);
}
#endif

ResultRowItem::ResultRowItem(const CmpWalkFileInfo &record)
    : QTreeWidgetSortItem(ResultRow::ITEM_TYPE)
{
    const QString sizeText = tranFileSize(record.fileSize);
    const QString *texts[3] = {&sizeText, &record.createTime, &record.modifyTime};
    const bool ownDirDevice = record.dir.device != record.entry.device;
    const bool pathUtf16 = !isAscii(record.filePath);
    uchar flags = (ownDirDevice ? OWN_DIR_DEVICE : 0) | (pathUtf16 ? PATH_UTF16 : 0);
    bool utf16[3];
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        utf16[i] = !isAscii(*texts[i]);
        flags |= utf16[i] ? TEXT_UTF16[i] : 0;
        bytes[i] = storedBytes(*texts[i], utf16[i]);
    }
    char head[1 + 7 * 10];
    head[0] = char(flags);
    int size = 1;
    size += putNumber(head + size, record.entry.device);
    size += putNumber(head + size, record.entry.inode);
    size += putNumber(head + size, record.dir.inode);
    if (ownDirDevice)
        size += putNumber(head + size, record.dir.device);
    for (int i = 0; i < 3; ++i)
        size += putNumber(head + size, quint64(bytes[i]));
    int textAt[3];
    int end = size;
    for (int i = 0; i < 3; ++i) {
        end += utf16[i] ? end % 2 : 0;
        textAt[i] = end;
        end += bytes[i];
    }
    m_pathAt = end + (pathUtf16 ? end % 2 : 0);
    m_fileBytes = m_pathAt + storedBytes(record.filePath, pathUtf16);
    m_file = takeRecord(size_t(m_fileBytes));
    // Padding included, so that a copy of the record copies nothing undefined.
    memset(m_file, 0, size_t(m_fileBytes));
    memcpy(m_file, head, size_t(size));
    for (int i = 0; i < 3; ++i)
        putText(m_file + textAt[i], *texts[i], utf16[i]);
    putText(m_file + m_pathAt, record.filePath, pathUtf16);

    m_hasCreate = !record.createTime.isEmpty();
    m_keys = {record.fileSize, m_hasCreate ? record.createMSecs : 0, record.modifyMSecs};
    // Unchecked, and without children: the look's tables and flags.
    QTreeWidgetItem::operator=(*sharedLook(Qt::Unchecked));
}

ResultRowItem::ResultRowItem(const ResultRowItem &other)
    : QTreeWidgetSortItem(other)
    , m_fileBytes(other.m_fileBytes)
    , m_pathAt(other.m_pathAt)
    , m_keys(other.m_keys)
    , m_hasCreate(other.m_hasCreate)
    , m_holdsOtherData(other.m_holdsOtherData)
    , m_checkState(other.m_checkState)
    , m_hasComment(other.m_hasComment)
{
    if (other.m_file) {
        m_file = takeRecord(size_t(m_fileBytes));
        memcpy(m_file, other.m_file, size_t(m_fileBytes));
    }
}

ResultRowItem::~ResultRowItem()
{
    awaitMove();
    giveRecord(m_file);
}

Layout ResultRowItem::layout() const
{
    Layout parts;
    const uchar flags = this->flags();
    int pos = 1;
    parts.entry.device = takeNumber(m_file, m_fileBytes, &pos);
    parts.entry.inode = takeNumber(m_file, m_fileBytes, &pos);
    parts.dir.inode = takeNumber(m_file, m_fileBytes, &pos);
    parts.dir.device = (flags & OWN_DIR_DEVICE) ? takeNumber(m_file, m_fileBytes, &pos) : parts.entry.device;
    for (int i = 0; i < 3; ++i)
        parts.textBytes[i] = int(takeNumber(m_file, m_fileBytes, &pos));
    for (int i = 0; i < 3; ++i) {
        pos += (flags & TEXT_UTF16[i]) ? pos % 2 : 0;
        parts.textAt[i] = pos;
        pos += parts.textBytes[i];
    }
    parts.pathAt = m_pathAt;
    return parts;
}

ResultRow::PathRef ResultRowItem::pathRef() const
{
    ResultRow::PathRef ref;
    if (flags() & PATH_UTF16) {
        ref.utf16 = reinterpret_cast<const QChar *>(m_file + m_pathAt);
        ref.size = (m_fileBytes - m_pathAt) / int(sizeof(QChar));
    } else {
        ref.latin1 = m_file + m_pathAt;
        ref.size = m_fileBytes - m_pathAt;
    }
    return ref;
}

QString ResultRowItem::fullPath() const
{
    const ResultRow::PathRef ref = pathRef();
    return ref.utf16 ? QString(ref.utf16, ref.size) : QString::fromLatin1(ref.latin1, ref.size);
}

QVariant ResultRowItem::text(RecordText which) const
{
    const Layout parts = layout();
    return storedText(m_file + parts.textAt[which], parts.textBytes[which], flags() & TEXT_UTF16[which]);
}

QVariant ResultRowItem::data(int column, int role) const
{
    awaitMove();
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
    awaitMove();
    const bool isCheckMark = column == ResultColumn::Path && role == Qt::CheckStateRole
        && value.userType() == QMetaType::Int;
    const bool isComment = column == ResultColumn::Comment && (role == Qt::DisplayRole || role == Qt::EditRole);
    if (!isCheckMark && !isComment)
        m_holdsOtherData = true;
    if (isComment)
        m_hasComment = true;
    if (isCheckMark)
        setCheckMark(value);
    else
        QTreeWidgetSortItem::setData(column, role, value);
}

void ResultRowItem::setCheckMark(const QVariant &value)
{
    m_checkState = quint8(value.toInt());
    const QTreeWidgetItem *look = sharedLook(value.toInt());
    // A look would take along the tables, the flags and the child indicator: only where they are
    // what a row has that never held anything but its check mark.
    const bool isShared = look && !m_holdsOtherData && !m_hasComment && columnCount() == look->columnCount()
        && QTreeWidgetItem::flags() == look->flags() && childIndicatorPolicy() == look->childIndicatorPolicy();
    const QTreeWidget *list = treeWidget();
    // Set through the base class, the change is announced as for any row; a silent model (a pass
    // over every row announces its changes once) or no list at all has nothing to hear it.
    if (!isShared || (list && !list->model()->signalsBlocked()))
        QTreeWidgetSortItem::setData(ResultColumn::Path, Qt::CheckStateRole, value);
    if (isShared)
        QTreeWidgetItem::operator=(*look);
}

void ResultRowItem::placeContents(const Contents &contents)
{
    m_file = contents.file;
    m_fileBytes = contents.fileBytes;
    m_pathAt = contents.pathAt;
    m_keys = contents.keys;
    m_hasCreate = contents.hasCreate;
}

void ResultRowItem::takeMarks(const Marks &own, const Marks &incoming, const QVariant &comment)
{
    // Set only where they differ: most rows of a long list share their check mark and flags and
    // have no "Comment", and each change is a search through the base class's values.
    if (incoming.checkState != own.checkState)
        setCheckMark(int(incoming.checkState));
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
            // Plain ASCII as its bytes, as the other texts (QVariant converts).
            if (isAscii(shortPath))
                return shortPath.toLatin1();
            return shortPath;
        }
        case ResultColumn::Size:
            return text(SizeText);
        case ResultColumn::Created:
            return text(CreateText);
        case ResultColumn::Modified:
            return text(ModifyText);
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
    awaitMove();
    // Exactly this class, which is final: cheaper than a dynamic cast, and a pass over a long
    // list asks for every row.
    return row && typeid(*row) == typeid(ResultRowItem) ? static_cast<const ResultRowItem *>(row) : nullptr;
}

Layout layoutOf(const QTreeWidgetItem *row)
{
    const ResultRowItem *item = resultRowItem(row);
    return item ? item->layout() : Layout();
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
    return layoutOf(row).entry;
}

FileIdentity ResultRow::dirIdentity(const QTreeWidgetItem *row)
{
    return layoutOf(row).dir;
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

namespace {

// Files' contents on their way between the rows of a list (see ResultRow::moveContents): each
// row's file is read into a table, then each row takes its new one from there; the rows whose
// marks change take them in the GUI thread once that is done. The rows lie in memory in list
// order and are read and written in that order, both lines of each; only the files on their
// way are visited at random, one line each, and their marks, in a table that fits the
// processor's caches. A "Comment" is rare.
class ContentsMove
{
public:
    ContentsMove(QTreeWidget *list, const std::vector<QTreeWidgetItem *> &rows, const std::vector<int> &from);

    // On threads of its own for a long list where another processor is allowed, here otherwise
    // or where no thread starts.
    void start();
    // Waits for the threads, then gives the rows whose marks differ from their new files' the
    // marks of their files, with the model's signals blocked. In the GUI thread.
    void finish();

private:
    struct alignas(64) File
    {
        ResultRowItem::Contents contents;
    };
    static_assert(sizeof(File) == 64, "a file on its way fills one line");

    // Rows first to last - 1 of `part` among m_parts.
    std::pair<size_t, size_t> rangeOf(int part) const;
    void gather(int part);
    void place(int part);
    void move();

    QPointer<QTreeWidget> m_list;
    std::vector<ResultRowItem *> m_items;
    std::vector<int> m_from;
    // Whether the files move on threads of their own, beside the GUI thread, and in how many parts.
    bool m_isBeside = false;
    int m_parts = 1;
    std::unique_ptr<File[]> m_files;
    std::unique_ptr<ResultRowItem::Marks[]> m_marks;
    // The rows, by part, whose marks change.
    std::vector<std::vector<int>> m_marked;
    std::thread m_thread;
};

ContentsMove::ContentsMove(QTreeWidget *list, const std::vector<QTreeWidgetItem *> &rows, const std::vector<int> &from)
    : m_list(list)
    , m_items(rows.size())
    , m_from(from)
{
    Q_ASSERT(rows.size() == from.size());
    for (size_t i = 0; i < rows.size(); ++i)
        m_items[i] = static_cast<ResultRowItem *>(rows[i]);
    if (rows.size() >= MOVE_ON_THREADS) {
        // The GUI thread keeps a processor of its own for what it does meanwhile.
        const int processors = PartThreads::toUse(MOVE_THREADS + 1);
        m_isBeside = processors > 1;
        m_parts = std::max(1, processors - 1);
    }
    m_marked.resize(size_t(m_parts));
}

std::pair<size_t, size_t> ContentsMove::rangeOf(int part) const
{
    const size_t rows = m_items.size();
    return {rows * size_t(part) / size_t(m_parts), rows * size_t(part + 1) / size_t(m_parts)};
}

void ContentsMove::gather(int part)
{
    const auto [first, last] = rangeOf(part);
    for (size_t i = first; i < last; ++i) {
        if (i + AHEAD < last) {
            const auto *ahead = reinterpret_cast<const char *>(m_items[i + AHEAD]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        m_marks[i] = m_items[i]->marks();
        m_files[i].contents = m_items[i]->contents();
    }
}

void ContentsMove::place(int part)
{
    const auto [first, last] = rangeOf(part);
    std::vector<int> &marked = m_marked[size_t(part)];
    for (size_t i = first; i < last; ++i) {
        if (i + AHEAD < last) {
            __builtin_prefetch(reinterpret_cast<const char *>(m_items[i + AHEAD]) + 64, 1);
            __builtin_prefetch(&m_files[size_t(m_from[i + AHEAD])]);
            __builtin_prefetch(&m_marks[size_t(m_from[i + AHEAD])]);
        }
        const size_t source = size_t(m_from[i]);
        m_items[i]->placeContents(m_files[source].contents);
        const ResultRowItem::Marks &own = m_marks[i];
        const ResultRowItem::Marks &incoming = m_marks[source];
        if (incoming.checkState != own.checkState || incoming.flags != own.flags || incoming.hasComment
            || own.hasComment)
            marked.push_back(int(i));
    }
}

void ContentsMove::move()
{
    // Default-initialised: each part writes its own share of the pages first.
    m_files.reset(new File[m_items.size()]);
    m_marks.reset(new ResultRowItem::Marks[m_items.size()]);
    PartThreads::run(m_parts, [this](int part) { gather(part); });
    PartThreads::run(m_parts, [this](int part) { place(part); });
}

void ContentsMove::start()
{
    if (m_isBeside) {
        try {
            m_thread = std::thread([this] { move(); });
            return;
        } catch (const std::system_error &) {
        }
    }
    move();
}

void ContentsMove::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    m_files.reset();
    const QSignalBlocker silent(m_list ? m_list->model() : nullptr);
    // Every comment that goes to another row is read before any row takes its new one.
    std::vector<std::pair<int, QVariant>> comments;
    for (const std::vector<int> &marked : m_marked) {
        for (const int row : marked) {
            const size_t source = size_t(m_from[size_t(row)]);
            if (m_marks[source].hasComment)
                comments.emplace_back(int(source), m_items[source]->comment());
        }
    }
    std::sort(comments.begin(), comments.end(),
              [](const std::pair<int, QVariant> &a, const std::pair<int, QVariant> &b) { return a.first < b.first; });
    const auto commentOf = [&comments](int row) {
        const auto found = std::lower_bound(comments.begin(), comments.end(), row,
                                            [](const std::pair<int, QVariant> &comment, int r) { return comment.first < r; });
        return found != comments.end() && found->first == row ? found->second : QVariant();
    };
    for (const std::vector<int> &marked : m_marked) {
        for (const int row : marked) {
            const int source = m_from[size_t(row)];
            const ResultRowItem::Marks &incoming = m_marks[size_t(source)];
            m_items[size_t(row)]->takeMarks(m_marks[size_t(row)], incoming,
                                            incoming.hasComment ? commentOf(source) : QVariant());
        }
    }
}

// The move under way, if any; the GUI thread's alone.
ContentsMove *pendingMove = nullptr;

} // namespace

void ResultRow::moveContents(QTreeWidget *list, const std::vector<QTreeWidgetItem *> &rows, const std::vector<int> &from)
{
    finishMove();
    auto move = std::make_unique<ContentsMove>(list, rows, from);
    pendingMove = move.get();
    isMoving.store(true, std::memory_order_relaxed);
    move->start();
    move.release();
}

void ResultRow::finishMove()
{
    const std::unique_ptr<ContentsMove> move(std::exchange(pendingMove, nullptr));
    if (!move)
        return;
    // The rows' marks are set through the rows themselves, which then need not wait.
    isMoving.store(false, std::memory_order_relaxed);
    move->finish();
}
