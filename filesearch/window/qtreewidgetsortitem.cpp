#include "qtreewidgetsortitem.h"

#include "resultcolumn.h"
#include "sortkeycache.h"

#include <algorithm>

int QTreeWidgetSortItem::s_sortType = 0;

namespace {

// What QString::compare with Qt::CaseInsensitive gives, for the paths of two rows. Sorting a long
// list is bound by this: the run of equal units that paths in one folder share is skipped first,
// since units that are equal are equal after case folding too.
int comparePaths(const QString &left, const QString &right)
{
    const int common = std::min(left.size(), right.size());
    const auto stop = std::mismatch(left.utf16(), left.utf16() + common, right.utf16()).first;
    int same = int(stop - left.utf16());
    // Case folding reads a surrogate pair as one character: never start between its halves.
    if (same > 0 && left.at(same - 1).isHighSurrogate())
        --same;
    return QStringView(left).mid(same).compare(QStringView(right).mid(same), Qt::CaseInsensitive);
}

// The same for paths that rows keep as ASCII bytes, where case folding is A-Z to a-z.
int comparePaths(const QByteArray &left, const QByteArray &right)
{
    const int common = std::min(left.size(), right.size());
    const int same = int(std::mismatch(left.constData(), left.constData() + common, right.constData()).first
                         - left.constData());
    return QLatin1String(left.constData() + same, left.size() - same)
        .compare(QLatin1String(right.constData() + same, right.size() - same), Qt::CaseInsensitive);
}

// Both paths are read in place: copies would cost two atomic counts each per comparison.
int comparePaths(const QVariant &a, const QVariant &b)
{
    if (a.userType() == QMetaType::QByteArray && b.userType() == QMetaType::QByteArray)
        return comparePaths(*static_cast<const QByteArray *>(a.constData()),
                            *static_cast<const QByteArray *>(b.constData()));
    if (a.userType() == QMetaType::QString && b.userType() == QMetaType::QString)
        return comparePaths(*static_cast<const QString *>(a.constData()), *static_cast<const QString *>(b.constData()));
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

} // namespace

QTreeWidgetSortItem::QTreeWidgetSortItem(const QStringList &strings, int type)
    : QTreeWidgetItem(strings, type)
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
    SortKeyCache::Key key;
    SortKeyCache::Key otherKey;
    if (cache && cache->column() == column && cache->find(this, &key) && cache->find(&other, &otherKey)) {
        if (column != ResultColumn::Path)
            return SortKeyCache::greater(column, key, otherKey);
        const int byPrefix = SortKeyCache::comparePrefixes(key, otherKey);
        return (byPrefix != 0 ? byPrefix : comparePaths(cache->path(key), cache->path(otherKey))) > 0;
    }
    if (column == ResultColumn::Path)
        return comparePaths(data(ResultColumn::Path, Qt::ToolTipRole), other.data(ResultColumn::Path, Qt::ToolTipRole)) > 0;
    return SortKeyCache::greater(column, SortKeyCache::keyOf(*this, column), SortKeyCache::keyOf(other, column));
}
