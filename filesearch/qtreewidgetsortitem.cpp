#include "qtreewidgetsortitem.h"

#include "resultrow.h"

int QTreeWidgetSortItem::s_sortType = 0;

QTreeWidgetSortItem::QTreeWidgetSortItem(const QStringList &strings, int type)
    : QTreeWidgetItem(strings, type)
{
}

QTreeWidgetSortItem::~QTreeWidgetSortItem() = default;

// Inverted on purpose: a header showing "ascending" lists the greatest key first.
bool QTreeWidgetSortItem::operator<(const QTreeWidgetItem &other) const
{
    switch (s_sortType) {
    case 0: // the full path, not the shortened display text
        return QString::compare(ResultRow::fullPath(this), ResultRow::fullPath(&other), Qt::CaseInsensitive) > 0;
    case 1: // the stored byte count, not "1.07 KB"
        return data(1, SORT_KEY_ROLE).toDouble() > other.data(1, SORT_KEY_ROLE).toDouble();
    case 2:
    case 3: { // the instant: "99/..." is 1999 and must not sort after "23/..."
        qint64 key = 0;
        qint64 otherKey = 0;
        const bool hasKey = ResultRow::timeKey(this, s_sortType, &key);
        const bool otherHasKey = ResultRow::timeKey(&other, s_sortType, &otherKey);
        if (!hasKey || !otherHasKey) // no time at all is the least key
            return hasKey && !otherHasKey;
        return key > otherKey;
    }
    default: // "Comment": every row is equal, so a stable sort keeps the order
        return false;
    }
}
