#include "qtreewidgetsortitem.h"

#include "resultrow.h"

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

double sizeKey(const QVariant &key)
{
    return key.userType() == QMetaType::LongLong ? double(*static_cast<const qlonglong *>(key.constData()))
                                                 : key.toDouble();
}

} // namespace

QTreeWidgetSortItem::QTreeWidgetSortItem(const QStringList &strings, int type)
    : QTreeWidgetItem(strings, type)
{
}

QTreeWidgetSortItem::~QTreeWidgetSortItem() = default;

// Inverted on purpose: a header showing "ascending" lists the greatest key first.
bool QTreeWidgetSortItem::operator<(const QTreeWidgetItem &other) const
{
    switch (s_sortType) {
    case 0: // the full path (column 0's tool tip), not the shortened display text
        return comparePaths(data(0, Qt::ToolTipRole), other.data(0, Qt::ToolTipRole)) > 0;
    case 1: // the stored byte count, not "1.07 KB"
        return sizeKey(data(1, SORT_KEY_ROLE)) > sizeKey(other.data(1, SORT_KEY_ROLE));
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
