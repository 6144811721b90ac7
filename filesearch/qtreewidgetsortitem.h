#ifndef QTREEWIDGETSORTITEM_H
#define QTREEWIDGETSORTITEM_H

#include <QStringList>
#include <QTreeWidgetItem>

// A result row. Rows compare on the column in s_sortType, by raw keys, in inverted order.
class QTreeWidgetSortItem : public QTreeWidgetItem
{
public:
    QTreeWidgetSortItem(const QStringList &strings, int type);
    ~QTreeWidgetSortItem() override;

    bool operator<(const QTreeWidgetItem &other) const override;

    static int s_sortType;
};

#endif
