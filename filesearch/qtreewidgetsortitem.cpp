#include "qtreewidgetsortitem.h"

int QTreeWidgetSortItem::s_sortType = 0;

namespace {
// Where on_foundFile keeps a row's byte count, so size sorts by number and not by "1.07 KB".
constexpr int SIZE_ROLE = Qt::UserRole + 1;
}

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
        return QString::compare(data(0, Qt::ToolTipRole).toString(),
                                other.data(0, Qt::ToolTipRole).toString(), Qt::CaseInsensitive)
            > 0;
    case 1:
        return data(1, SIZE_ROLE).toDouble() > other.data(1, SIZE_ROLE).toDouble();
    case 2:
    case 3:
        return QString::compare(text(s_sortType), other.text(s_sortType), Qt::CaseInsensitive) > 0;
    default: // "Comment": every row is equal, so a stable sort keeps the order
        return false;
    }
}
