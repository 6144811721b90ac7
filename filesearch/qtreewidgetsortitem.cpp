#include "qtreewidgetsortitem.h"

int QTreeWidgetSortItem::s_sortType = 0;

QTreeWidgetSortItem::QTreeWidgetSortItem(const QStringList &strings, int type)
    : QTreeWidgetItem(strings, type)
{
}

QTreeWidgetSortItem::~QTreeWidgetSortItem() = default;

bool QTreeWidgetSortItem::operator<(const QTreeWidgetItem &other) const
{
    return QTreeWidgetItem::operator<(other);
}
