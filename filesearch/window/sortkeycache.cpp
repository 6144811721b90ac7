#include "sortkeycache.h"

#include "asciicase.h"
#include "partthreads.h"
#include "rankmemory.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"
#include "resultrow.h"
#include "rowarrangement.h"

#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

const SortKeyCache *SortKeyCache::s_current = nullptr;

namespace {

using PathRef = ResultRow::PathRef;

constexpr quint64 SIGN_BIT = quint64(1) << 63;
// Paths of ASCII bytes are put in order seven case-folded bytes at a time, as one number.
constexpr int DIGIT_BYTES = 7;
// Rows, or paths, ahead of the one being read whose memory is asked for: a pass over a long
// list then waits for memory once, not once per row.
constexpr int AHEAD = 32;
// Paths that are put in order on several threads, at most this many, from this many paths on.
constexpr int MAX_THREADS = 4;
constexpr std::ptrdiff_t PARALLEL_PATHS = 16384;
// The runs split before the threads start, at most: each split is a pass over its run.
constexpr int MAX_SPLITS = 16;

// A path held as a QVariant, read in place where it holds one of the two forms rows keep.
PathRef refOf(const QVariant &path, std::vector<QString> *converted)
{
    PathRef ref;
    if (path.userType() == QMetaType::QByteArray) {
        const auto *bytes = static_cast<const QByteArray *>(path.constData());
        ref.latin1 = bytes->constData();
        ref.size = bytes->size();
        return ref;
    }
    const QString *text = static_cast<const QString *>(path.constData());
    if (path.userType() != QMetaType::QString) {
        converted->push_back(path.toString());
        text = &converted->back();
    }
    ref.utf16 = text->constData();
    ref.size = text->size();
    return ref;
}

// QString::compare with Qt::CaseInsensitive for two paths. The run of equal units that paths in
// one folder share is skipped first, since units that are equal are equal after case folding too.
int compareRefs(const PathRef &a, const PathRef &b)
{
    if (a.latin1 && b.latin1) {
        const int common = std::min(a.size, b.size);
        const int same = int(std::mismatch(a.latin1, a.latin1 + common, b.latin1).first - a.latin1);
        return QLatin1String(a.latin1 + same, a.size - same)
            .compare(QLatin1String(b.latin1 + same, b.size - same), Qt::CaseInsensitive);
    }
    if (a.utf16 && b.utf16) {
        const int common = std::min(a.size, b.size);
        int same = int(std::mismatch(a.utf16, a.utf16 + common, b.utf16).first - a.utf16);
        // Case folding reads a surrogate pair as one character: never start between its halves.
        if (same > 0 && a.utf16[same - 1].isHighSurrogate())
            --same;
        return QStringView(a.utf16 + same, a.size - same)
            .compare(QStringView(b.utf16 + same, b.size - same), Qt::CaseInsensitive);
    }
    if (a.latin1)
        return QLatin1String(a.latin1, a.size).compare(QStringView(b.utf16, b.size), Qt::CaseInsensitive);
    return -QLatin1String(b.latin1, b.size).compare(QStringView(a.utf16, a.size), Qt::CaseInsensitive);
}

// An ASCII path, case-folded into one table of all of them: every pass after the first reads
// that table instead of the rows' memory.
struct AsciiEntry
{
    quint64 digit;
    const char *bytes;
    int size;
    // The row's place in the list.
    int row;
    // Whether this path equals the one before it in the finished order.
    bool isSameAsPrevious;
};

// Any other path, compared as it is.
struct OtherEntry
{
    PathRef ref;
    int row;
};

// The seven bytes of a case-folded path from `at` on, as a number that orders as they do; a
// path that ends sooner orders first, since its missing bytes count as zero.
quint64 digitAt(const AsciiEntry &entry, int at)
{
    quint64 digit = 0;
    for (int i = at; i < at + DIGIT_BYTES; ++i)
        digit = (digit << 8) | (i < entry.size ? uchar(entry.bytes[i]) : 0);
    return digit;
}

// How many bytes all paths of a run share, given that they share `from`.
int sharedBytes(const AsciiEntry *begin, const AsciiEntry *end, int from)
{
    int shared = begin->size;
    for (const AsciiEntry *entry = begin + 1; entry != end && shared > from; ++entry) {
        if (end - entry > AHEAD)
            __builtin_prefetch(entry[AHEAD].bytes + from);
        const int common = std::min(shared, entry->size);
        shared = int(std::mismatch(begin->bytes + from, begin->bytes + common, entry->bytes + from).first
                     - begin->bytes);
    }
    return std::max(shared, from);
}

// One step of putting case-folded ASCII paths in order seven bytes at a time past what a run
// shares: most comparisons settle on one number, each path's bytes are read once per step, and
// runs soon fit in the processor's caches. Runs of paths equal so far that go on are handed to
// `goOn` with the byte they go on from; equal paths end up next to each other, marked.
template<typename GoOn>
void orderByDigit(AsciiEntry *begin, AsciiEntry *end, int from, GoOn goOn)
{
    if (end - begin < 2)
        return;
    const int at = sharedBytes(begin, end, from);
    for (AsciiEntry *entry = begin; entry != end; ++entry) {
        if (end - entry > AHEAD)
            __builtin_prefetch(entry[AHEAD].bytes + at);
        entry->digit = digitAt(*entry, at);
    }
    std::sort(begin, end, [](const AsciiEntry &a, const AsciiEntry &b) { return a.digit < b.digit; });
    for (AsciiEntry *run = begin; run != end;) {
        AsciiEntry *runEnd = run + 1;
        while (runEnd != end && runEnd->digit == run->digit)
            ++runEnd;
        if (runEnd - run > 1) {
            // Paths that all end within an equal digit are equal: no path holds a zero byte.
            const bool goesOn = std::any_of(run, runEnd, [at](const AsciiEntry &entry) {
                return entry.size > at + DIGIT_BYTES;
            });
            if (goesOn) {
                goOn(run, runEnd, at + DIGIT_BYTES);
            } else {
                for (AsciiEntry *same = run + 1; same != runEnd; ++same)
                    same->isSameAsPrevious = true;
            }
        }
        run = runEnd;
    }
}

void sortAsciiPaths(AsciiEntry *begin, AsciiEntry *end, int from)
{
    orderByDigit(begin, end, from, sortAsciiPaths);
}

// As sortAsciiPaths, on several threads where there are many paths. The largest runs are split
// here first, until none holds more than a small part of the paths (or enough splits were
// made); the threads then take the runs, the largest first. Each thread reorders the entries of
// its own runs only, and the folded paths are only read.
void sortAsciiPathsInParallel(AsciiEntry *begin, AsciiEntry *end)
{
    const std::ptrdiff_t paths = end - begin;
    const int threads = paths >= PARALLEL_PATHS ? PartThreads::toUse(MAX_THREADS) : 1;
    if (threads < 2) {
        sortAsciiPaths(begin, end, 0);
        return;
    }
    struct Run
    {
        AsciiEntry *begin;
        AsciiEntry *end;
        int from;
        std::ptrdiff_t size() const { return end - begin; }
    };
    std::vector<Run> runs{{begin, end, 0}};
    const auto isLarger = [](const Run &a, const Run &b) { return a.size() > b.size(); };
    for (int split = 0; split < MAX_SPLITS && !runs.empty(); ++split) {
        const auto largest = std::min_element(runs.begin(), runs.end(), isLarger);
        if (largest->size() * threads * 4 <= paths)
            break;
        const Run run = *largest;
        *largest = runs.back();
        runs.pop_back();
        orderByDigit(run.begin, run.end, run.from,
                     [&runs](AsciiEntry *first, AsciiEntry *last, int from) { runs.push_back({first, last, from}); });
    }
    std::sort(runs.begin(), runs.end(), isLarger);
    std::atomic<size_t> next{0};
    PartThreads::run(threads, [&runs, &next](int) {
        for (size_t i = next++; i < runs.size(); i = next++)
            sortAsciiPaths(runs[i].begin, runs[i].end, runs[i].from);
    });
}

// Ranks a list that holds other paths besides ASCII ones: those are put in order as they
// are, and the two orders merged.
void rankMerged(const std::vector<AsciiEntry> &ascii, std::vector<OtherEntry> *other, std::vector<quint32> *ranks)
{
    std::sort(other->begin(), other->end(),
              [](const OtherEntry &a, const OtherEntry &b) { return compareRefs(a.ref, b.ref) < 0; });
    const auto asciiRef = [](const AsciiEntry &entry) {
        PathRef ref;
        ref.latin1 = entry.bytes;
        ref.size = entry.size;
        return ref;
    };
    size_t a = 0;
    size_t o = 0;
    quint32 rank = 0;
    PathRef previous;
    bool isFirst = true;
    while (a < ascii.size() || o < other->size()) {
        const bool takeAscii = o == other->size()
            || (a < ascii.size() && compareRefs(asciiRef(ascii[a]), (*other)[o].ref) <= 0);
        const PathRef ref = takeAscii ? asciiRef(ascii[a]) : (*other)[o].ref;
        const int row = takeAscii ? ascii[a].row : (*other)[o].row;
        if (!isFirst && compareRefs(previous, ref) != 0)
            ++rank;
        (*ranks)[size_t(row)] = rank;
        previous = ref;
        isFirst = false;
        takeAscii ? ++a : ++o;
    }
}

struct NumberEntry
{
    quint64 key;
    int row;
};

// Puts entries in the order of their keys by a stable counting sort on each byte, the lowest
// first; a byte that every key shares takes no pass. Keys of one column mostly differ in a few
// bytes only (times a few years apart, sizes with their low bits clear), and a pass costs less
// than a tenth of what a sort by comparisons took.
void sortByKey(std::vector<NumberEntry> *entries)
{
    constexpr int BYTES = 8;
    const size_t size = entries->size();
    if (size < 2)
        return;
    std::vector<std::array<quint32, 256>> counts(BYTES);
    for (const NumberEntry &entry : *entries) {
        for (int byte = 0; byte < BYTES; ++byte)
            ++counts[size_t(byte)][(entry.key >> (8 * byte)) & 255];
    }
    std::vector<NumberEntry> sorted(size);
    for (int byte = 0; byte < BYTES; ++byte) {
        std::array<quint32, 256> &next = counts[size_t(byte)];
        const int shift = 8 * byte;
        if (next[(entries->front().key >> shift) & 255] == size)
            continue;
        quint32 start = 0;
        for (quint32 &slot : next) {
            const quint32 count = slot;
            slot = start;
            start += count;
        }
        for (const NumberEntry &entry : *entries)
            sorted[next[(entry.key >> shift) & 255]++] = entry;
        entries->swap(sorted);
    }
}

// Rows made here are sort items for sure; any other row is looked at.
bool isSortItem(const QTreeWidgetItem *row)
{
    return ResultRow::isResultRow(row) || dynamic_cast<const QTreeWidgetSortItem *>(row);
}

quint64 orderedBits(double number)
{
    // Both zeros are one key.
    if (number == 0)
        number = 0;
    quint64 bits;
    memcpy(&bits, &number, sizeof bits);
    return (bits & SIGN_BIT) ? ~bits : bits | SIGN_BIT;
}
} // namespace

SortKeyCache::SortKeyCache(const QTreeWidget *list, int column, RankMemory *memory)
    : m_column(column)
    , m_memory(memory)
    , m_previous(s_current)
{
    s_current = this;
    // The ranking reads rows on other threads, which must find their files in place.
    ResultRow::finishMove();
    // "Comment" and beyond have no key: every row compares equal there.
    if (column < ResultColumn::Path || column > ResultColumn::Modified)
        return;
    m_rows.resize(size_t(list->topLevelItemCount()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = list->topLevelItem(int(i));
    if (const std::vector<quint32> *kept = m_memory ? m_memory->ranks(column, m_rows) : nullptr) {
        m_ranks = *kept;
        m_hasRanks = true;
        return;
    }
    m_hasRanks = column == ResultColumn::Path ? rankPaths() : rankNumbers();
    if (m_hasRanks && m_memory)
        m_memory->keep(column, m_rows, m_ranks);
}

SortKeyCache::~SortKeyCache()
{
    // The list's sort is done: the rows take their files' marks, and the view reads them after.
    if (m_isArranged)
        ResultRow::finishMove();
    s_current = m_previous;
}

// Row i + AHEAD is fetched, and the block of the row half as far ahead, which was fetched by now.
const QTreeWidgetItem *SortKeyCache::sortItemAt(int i, bool blocks) const
{
    const auto rows = m_rows.size();
    if (size_t(i + AHEAD) < rows) {
        // A row spans two cache lines; its keys' address is in the second.
        const auto *row = reinterpret_cast<const char *>(m_rows[size_t(i + AHEAD)]);
        __builtin_prefetch(row);
        __builtin_prefetch(row + 64);
    }
    if (blocks && size_t(i + AHEAD / 2) < rows)
        ResultRow::prefetchKeys(m_rows[size_t(i + AHEAD / 2)]);
    const QTreeWidgetItem *row = m_rows[size_t(i)];
    return isSortItem(row) ? row : nullptr;
}

bool SortKeyCache::rankNumbers()
{
    const int rows = int(m_rows.size());
    std::vector<NumberEntry> entries;
    entries.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        // The number keys are kept in the row itself.
        const QTreeWidgetItem *row = sortItemAt(i, false);
        if (!row)
            return false;
        entries.push_back({keyOf(*row, m_column), i});
    }
    sortByKey(&entries);
    m_ranks.resize(static_cast<size_t>(rows));
    quint32 rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].key != entries[i - 1].key)
            ++rank;
        m_ranks[size_t(entries[i].row)] = rank;
    }
    return true;
}

// What a pass over some of the rows gathered of their paths.
struct SortKeyCache::GatheredPaths
{
    // The case-folded ASCII paths, one after the other; entries hold offsets until it is full.
    std::vector<char> folded;
    std::vector<AsciiEntry> ascii;
    std::vector<OtherEntry> other;
    // Paths that rows do not keep in place; reserved so that references into them stay valid.
    std::vector<QVariant> held;
    std::vector<QString> converted;
};

bool SortKeyCache::gatherPaths(int first, int last, bool mayHold, GatheredPaths *out) const
{
    out->ascii.reserve(size_t(last - first));
    for (int i = first; i < last; ++i) {
        if (i == first + 1) {
            // Grown as it fills, the table was copied to new memory several times over.
            out->folded.reserve((out->folded.size() + 8) * size_t(last - first));
        }
        const QTreeWidgetItem *row = sortItemAt(i, true);
        if (!row)
            return false;
        PathRef ref;
        if (!ResultRow::pathRef(row, &ref)) {
            if (!mayHold)
                return false;
            if (out->held.empty()) {
                out->held.reserve(size_t(last - first));
                out->converted.reserve(size_t(last - first));
            }
            out->held.push_back(row->data(ResultColumn::Path, Qt::ToolTipRole));
            ref = refOf(out->held.back(), &out->converted);
        }
        const bool isAscii = ref.latin1 && std::all_of(ref.latin1, ref.latin1 + ref.size, [](char c) {
            return uchar(c) < 0x80;
        });
        if (!isAscii) {
            out->other.push_back({ref, i});
            continue;
        }
        const auto at = std::ptrdiff_t(out->folded.size());
        out->folded.resize(out->folded.size() + size_t(ref.size));
        std::transform(ref.latin1, ref.latin1 + ref.size, out->folded.begin() + at, [](char c) {
            return lowerAscii(c);
        });
        out->ascii.push_back({0, reinterpret_cast<const char *>(at), ref.size, i, false});
    }
    for (AsciiEntry &entry : out->ascii)
        entry.bytes = out->folded.data() + reinterpret_cast<std::ptrdiff_t>(entry.bytes);
    return true;
}

bool SortKeyCache::rankPaths()
{
    const int rows = int(m_rows.size());
    // Reading each row's path waits on memory: several threads wait at once. They read the
    // rows and their blocks only, and only rows that keep their paths in place; a list that
    // holds other rows is read here.
    const int threads = rows >= PARALLEL_PATHS ? PartThreads::toUse(MAX_THREADS) : 1;
    std::vector<GatheredPaths> parts(static_cast<size_t>(threads));
    bool isGathered = false;
    if (threads > 1) {
        std::vector<char> isComplete(static_cast<size_t>(threads));
        PartThreads::run(threads, [&](int part) {
            isComplete[size_t(part)] = gatherPaths(int(qint64(rows) * part / threads),
                                                   int(qint64(rows) * (part + 1) / threads), false, &parts[size_t(part)]);
        });
        isGathered = std::all_of(isComplete.begin(), isComplete.end(), [](char complete) { return complete; });
    }
    if (!isGathered) {
        parts.assign(1, GatheredPaths());
        if (!gatherPaths(0, rows, true, &parts[0]))
            return false;
    }
    std::vector<AsciiEntry> ascii;
    std::vector<OtherEntry> other;
    if (parts.size() == 1) {
        ascii.swap(parts[0].ascii);
        other.swap(parts[0].other);
    } else {
        ascii.reserve(size_t(rows));
        for (GatheredPaths &part : parts) {
            ascii.insert(ascii.end(), part.ascii.begin(), part.ascii.end());
            other.insert(other.end(), part.other.begin(), part.other.end());
            part.ascii = {};
        }
    }
    sortAsciiPathsInParallel(ascii.data(), ascii.data() + ascii.size());

    m_ranks.resize(static_cast<size_t>(rows));
    if (other.empty()) {
        quint32 rank = 0;
        for (size_t i = 0; i < ascii.size(); ++i) {
            if (i > 0 && !ascii[i].isSameAsPrevious)
                ++rank;
            m_ranks[size_t(ascii[i].row)] = rank;
        }
    } else {
        rankMerged(ascii, &other, &m_ranks);
    }
    return true;
}

void SortKeyCache::prepare(QTreeWidget *list, Qt::SortOrder order, bool mayMoveContents)
{
    if (!m_hasRanks)
        return;
    m_isArranged = mayMoveContents && arrange(list, order);
    if (m_isArranged)
        return;
    setRanks();
    m_isRanked = true;
    // The list's sort moves the rows themselves.
    if (m_memory)
        m_memory->forget();
}

bool SortKeyCache::arrange(QTreeWidget *list, Qt::SortOrder order)
{
    if (int(m_rows.size()) != list->topLevelItemCount())
        return false;
    const std::vector<int> from = RowArrangement::sortedOrder(m_ranks, order);
    if (!RowArrangement::arrange(list, m_rows, from))
        return false;
    if (m_memory)
        m_memory->followArrangement(from);
    return true;
}

// Written in the list's order, in which rows lie in memory as they were made.
void SortKeyCache::setRanks() const
{
    for (size_t i = 0; i < m_ranks.size(); ++i) {
        if (i + AHEAD < m_ranks.size())
            __builtin_prefetch(m_rows[i + AHEAD], 1);
        static_cast<QTreeWidgetSortItem *>(m_rows[i])->m_sortRank = m_ranks[i];
    }
}

quint64 SortKeyCache::keyOf(const QTreeWidgetItem &row, int column)
{
    if (column == ResultColumn::Size)
        return orderedBits(double(ResultRow::sizeKey(&row)));
    // No time at all is the least key.
    qint64 msecs = 0;
    if (!ResultRow::timeKey(&row, column, &msecs))
        msecs = std::numeric_limits<qint64>::min();
    return quint64(msecs) ^ SIGN_BIT;
}

int SortKeyCache::comparePaths(const QVariant &a, const QVariant &b)
{
    std::vector<QString> converted;
    converted.reserve(2);
    return compareRefs(refOf(a, &converted), refOf(b, &converted));
}
