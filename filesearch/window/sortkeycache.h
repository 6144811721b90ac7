#ifndef SORTKEYCACHE_H
#define SORTKEYCACHE_H

#include <Qt>
#include <QVariant>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Ranks every row of a list by one column's key before the list sorts: rows with equal keys
// get one rank, and the rows' ordering relation then compares ranks, which the rows hold
// themselves. Reading and comparing the keys themselves inside the list's own sort took
// several dependent memory loads per comparison, and a long list sorted at the speed of those
// loads; here the keys are read once and sorted in a table that is contiguous. While one
// exists it is the current cache, which the rows' ordering relation consults.
class SortKeyCache
{
public:
    SortKeyCache(const QTreeWidget *list, int column);
    ~SortKeyCache();
    SortKeyCache(const SortKeyCache &) = delete;
    SortKeyCache &operator=(const SortKeyCache &) = delete;

    static const SortKeyCache *current();
    int column() const { return m_column; }
    // Whether every row of the list holds its rank for this column.
    bool isRanked() const { return m_isRanked; }
    // Gives the rows their files in the order that the list's sort in `order` will put them (see
    // RowArrangement), each row then holding its file's rank. False, changing nothing, where the
    // rows are not ranked or cannot be arranged.
    bool arrange(QTreeWidget *list, Qt::SortOrder order);

    // The key of the size or a time column as the row itself holds it, as a number that orders as the
    // keys do: the byte count as a double, an instant (the least value standing for "no time").
    static quint64 keyOf(const QTreeWidgetItem &row, int column);
    // A negative, zero or positive number, as QString::compare with Qt::CaseInsensitive gives
    // for the two paths.
    static int comparePaths(const QVariant &a, const QVariant &b);

private:
    // False, ranking nothing, when a row of the list is not a sort item.
    bool rankNumbers();
    bool rankPaths();
    // Row i with the rows ahead of it asked for; null for a row that is no sort item.
    const QTreeWidgetItem *sortItemAt(int i) const;
    void setRanks() const;

    // The list's rows, in list order, read once: each look-up through the list costs a cast.
    std::vector<QTreeWidgetItem *> m_rows;
    // Each row's rank, in list order.
    std::vector<quint32> m_ranks;
    int m_column;
    bool m_isRanked = false;
    const SortKeyCache *m_previous;
};

#endif
