#include "qtreewidgetsortitem.h"

#include "resultcolumn.h"
#include "sortkeycache.h"

int QTreeWidgetSortItem::s_sortType = 0;

QTreeWidgetSortItem::QTreeWidgetSortItem(const QStringList &strings, int type)
    : QTreeWidgetItem(strings, type)
{
}

QTreeWidgetSortItem::QTreeWidgetSortItem(int type)
    : QTreeWidgetItem(type)
{
}

QTreeWidgetSortItem::~QTreeWidgetSortItem() = default;

// Inverted on purpose: a header showing "ascending" lists the greatest key first. Keys are the
// full path (the path column's tool tip, not the shortened display text), the stored byte count (not
// "1.07 KB") and the instants of the times ("99/..." is 1999 and must not sort after "23/...").
// Sorting by "Comment" finds every row equal, so a stable sort keeps the order.
bool QTreeWidgetSortItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = s_sortType;
    if (column < ResultColumn::Path || column > ResultColumn::Modified)
        return false;
    const SortKeyCache *cache = SortKeyCache::current();
    // The cache has readied every row of the list being sorted, and only those meet here.
    if (cache && cache->column() == column && cache->isArranged())
        return false;
    if (cache && cache->column() == column && cache->isRanked())
        return m_sortRank > static_cast<const QTreeWidgetSortItem &>(other).m_sortRank;
    if (column == ResultColumn::Path)
        return SortKeyCache::comparePaths(data(ResultColumn::Path, Qt::ToolTipRole),
                                          other.data(ResultColumn::Path, Qt::ToolTipRole)) > 0;
    return SortKeyCache::keyOf(*this, column) > SortKeyCache::keyOf(other, column);
}
