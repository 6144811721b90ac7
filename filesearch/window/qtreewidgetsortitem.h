#ifndef QTREEWIDGETSORTITEM_H
#define QTREEWIDGETSORTITEM_H

#include <QStringList>
#include <QTreeWidgetItem>

// A result row. Rows compare on the column in s_sortType, by raw keys, in inverted order.
class QTreeWidgetSortItem : public QTreeWidgetItem
{
public:
    QTreeWidgetSortItem(const QStringList &strings, int type);
    explicit QTreeWidgetSortItem(int type);
    ~QTreeWidgetSortItem() override;

    bool operator<(const QTreeWidgetItem &other) const override;

    static int s_sortType;
    // The byte count of the size column, the raw key that column sorts on.
    static constexpr int SORT_KEY_ROLE = Qt::UserRole + 1;

private:
    friend class SortKeyCache;
    // The row's place among the keys of the column being sorted, set for every row of the list
    // before it sorts: rows of equal keys share one. Kept in the row, since comparing reads the
    // row anyway; one more look-up per comparison is what made a long list sort slowly.
    quint32 m_sortRank = 0;
};

#endif
