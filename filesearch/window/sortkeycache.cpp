#include "sortkeycache.h"

#include "asciicase.h"
#include "qtreewidgetsortitem.h"
#include "resultcolumn.h"
#include "resultrow.h"

#include <QTreeWidget>

#include <cstring>
#include <limits>

namespace {
const SortKeyCache *s_current = nullptr;

// The top bit marks a key that holds a prefix; the prefix is 7 bytes below it, so that two
// prefixes compare as numbers in the order of their bytes.
constexpr quint64 HAS_PREFIX = quint64(1) << 63;
constexpr int PREFIX_BYTES = 7;

int tableBits(int rows)
{
    int bits = 4;
    while ((1 << bits) < 2 * rows)
        ++bits;
    return bits;
}
} // namespace

SortKeyCache::SortKeyCache(const QTreeWidget *list, int column)
    : m_column(column)
    , m_previous(s_current)
{
    s_current = this;
    // "Comment" and beyond have no key: every row compares equal there.
    if (column < ResultColumn::Path || column > ResultColumn::Modified)
        return;
    const int rows = list->topLevelItemCount();
    m_slots.fill(Slot{nullptr, Key()}, 1 << tableBits(rows));
    if (column == ResultColumn::Path)
        m_paths.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        Slot &slot = m_slots[slotOf(row)];
        slot.row = row;
        if (column == ResultColumn::Path) {
            slot.key.path = m_paths.size();
            m_paths.append(row->data(ResultColumn::Path, Qt::ToolTipRole));
        } else {
            slot.key = keyOf(*row, column);
        }
    }
    if (column == ResultColumn::Path)
        addPrefixes();
}

SortKeyCache::~SortKeyCache()
{
    s_current = m_previous;
}

const SortKeyCache *SortKeyCache::current()
{
    return s_current;
}

int SortKeyCache::slotOf(const QTreeWidgetItem *row) const
{
    const int mask = m_slots.size() - 1;
    // Rows are heap blocks 16 bytes apart at least; a multiplicative hash spreads them.
    int slot = int((quintptr(row) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) & mask;
    while (m_slots.at(slot).row && m_slots.at(slot).row != row)
        slot = (slot + 1) & mask;
    return slot;
}

bool SortKeyCache::find(const QTreeWidgetItem *row, Key *key) const
{
    if (m_slots.isEmpty())
        return false;
    const Slot &slot = m_slots.at(slotOf(row));
    if (slot.row != row)
        return false;
    *key = slot.key;
    return true;
}

SortKeyCache::Key SortKeyCache::keyOf(const QTreeWidgetItem &row, int column)
{
    Key key;
    if (column == ResultColumn::Size) {
        const QVariant size = row.data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE);
        const double number = size.userType() == QMetaType::LongLong
            ? double(*static_cast<const qlonglong *>(size.constData()))
            : size.toDouble();
        memcpy(&key.bits, &number, sizeof number);
    } else {
        // No time at all is the least key.
        qint64 msecs = 0;
        if (!ResultRow::timeKey(&row, column, &msecs))
            msecs = std::numeric_limits<qint64>::min();
        key.bits = quint64(msecs);
    }
    return key;
}

bool SortKeyCache::greater(int column, Key key, Key other)
{
    if (column == ResultColumn::Size) {
        double number = 0;
        double otherNumber = 0;
        memcpy(&number, &key.bits, sizeof number);
        memcpy(&otherNumber, &other.bits, sizeof otherNumber);
        return number > otherNumber;
    }
    return qint64(key.bits) > qint64(other.bits);
}

void SortKeyCache::addPrefixes()
{
    // Only paths kept as ASCII bytes get a prefix: their case folding is A-Z to a-z alone.
    int shared = -1;
    const QByteArray *first = nullptr;
    for (const QVariant &path : qAsConst(m_paths)) {
        if (path.userType() != QMetaType::QByteArray)
            continue;
        const auto *bytes = static_cast<const QByteArray *>(path.constData());
        if (!first) {
            first = bytes;
            shared = bytes->size();
            continue;
        }
        int same = 0;
        const int common = std::min(shared, bytes->size());
        const char *a = first->constData();
        const char *b = bytes->constData();
        while (same < common && lowerAscii(a[same]) == lowerAscii(b[same]))
            ++same;
        shared = same;
    }
    for (Slot &slot : m_slots) {
        if (!slot.row)
            continue;
        const QVariant &path = m_paths.at(slot.key.path);
        if (path.userType() != QMetaType::QByteArray)
            continue;
        const auto *bytes = static_cast<const QByteArray *>(path.constData());
        quint64 prefix = 0;
        for (int i = 0; i < PREFIX_BYTES; ++i) {
            const int at = shared + i;
            // A path that ends sooner orders first: its missing units count as zero.
            const uint unit = at < bytes->size() ? uchar(lowerAscii(bytes->constData()[at])) : 0;
            prefix = (prefix << 8) | unit;
        }
        slot.key.bits = HAS_PREFIX | prefix;
    }
}

int SortKeyCache::comparePrefixes(Key key, Key other)
{
    if (!(key.bits & HAS_PREFIX) || !(other.bits & HAS_PREFIX) || key.bits == other.bits)
        return 0;
    return key.bits < other.bits ? -1 : 1;
}
