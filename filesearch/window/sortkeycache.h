#ifndef SORTKEYCACHE_H
#define SORTKEYCACHE_H

#include <Qt>
#include <QVariant>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class RankMemory;

// Ranks every row of a list by one column's key before the list sorts: rows with equal keys
// get one rank, and the rows' ordering relation then compares ranks, which the rows hold
// themselves. Reading and comparing the keys themselves inside the list's own sort took
// several dependent memory loads per comparison, and a long list sorted at the speed of those
// loads; here the keys are read once and sorted in a table that is contiguous. While one
// exists it is the current cache, which the rows' ordering relation consults.
class SortKeyCache
{
public:
    // With `memory`, ranks kept there for the same rows are taken instead of ranking again, and
    // the ranks made here are kept there.
    SortKeyCache(const QTreeWidget *list, int column, RankMemory *memory = nullptr);
    ~SortKeyCache();
    SortKeyCache(const SortKeyCache &) = delete;
    SortKeyCache &operator=(const SortKeyCache &) = delete;

    // Inline: the rows' relation asks for it in every comparison.
    static const SortKeyCache *current() { return s_current; }
    int column() const { return m_column; }
    // Readies the list's sort in `order`. Where `mayMoveContents`, the rows are given their files
    // in the order that sort will put them (see RowArrangement), and the sort then finds every
    // row in place, a long list's files still moving beside it until this cache goes; otherwise,
    // or where the rows cannot be arranged, each row holds its rank.
    void prepare(QTreeWidget *list, Qt::SortOrder order, bool mayMoveContents);
    // Whether every row of the list holds its rank for this column.
    bool isRanked() const { return m_isRanked; }
    // Whether the list stands in the order its sort gives. A stable sort keeps rows that compare
    // equal where they are, so the rows then compare equal and the sort need not read them.
    bool isArranged() const { return m_isArranged; }

    // The key of the size or a time column as the row itself holds it, as a number that orders as the
    // keys do: the byte count as a double, an instant (the least value standing for "no time").
    static quint64 keyOf(const QTreeWidgetItem &row, int column);
    // A negative, zero or positive number, as QString::compare with Qt::CaseInsensitive gives
    // for the two paths.
    static int comparePaths(const QVariant &a, const QVariant &b);

private:
    // False, changing nothing, where the rows cannot be arranged.
    bool arrange(QTreeWidget *list, Qt::SortOrder order);
    // False, ranking nothing, when a row of the list is not a sort item.
    bool rankNumbers();
    bool rankPaths();
    struct GatheredPaths;
    // Reads the paths of rows first to last - 1, case-folding the ASCII ones. False for a row
    // that is no sort item, and without `mayHold`, for a row that does not keep its path in
    // place, whose path is a value to hold.
    bool gatherPaths(int first, int last, bool mayHold, GatheredPaths *out) const;
    // Row i with the rows ahead of it asked for, and with `blocks`, the blocks that keep their
    // paths; null for a row that is no sort item.
    const QTreeWidgetItem *sortItemAt(int i, bool blocks) const;
    void setRanks() const;

    // The list's rows, in list order, read once: each look-up through the list costs a cast.
    std::vector<QTreeWidgetItem *> m_rows;
    // Each row's rank, in list order.
    std::vector<quint32> m_ranks;
    int m_column;
    RankMemory *m_memory;
    // Whether m_ranks holds every row's rank.
    bool m_hasRanks = false;
    bool m_isRanked = false;
    bool m_isArranged = false;
    const SortKeyCache *m_previous;
    static const SortKeyCache *s_current;
};

#endif
