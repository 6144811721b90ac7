#ifndef SORTKEYCACHE_H
#define SORTKEYCACHE_H

#include <QVariant>
#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;

// The sort keys of every row of a list for one column, read once before the list sorts. A row
// that reads its own key takes several dependent memory loads (the row, its columns, the value),
// and a long list sorts at the speed of those loads; here each key is one load away. While one
// exists it is the current cache, which the rows' ordering relation consults.
class SortKeyCache
{
public:
    SortKeyCache(const QTreeWidget *list, int column);
    ~SortKeyCache();
    SortKeyCache(const SortKeyCache &) = delete;
    SortKeyCache &operator=(const SortKeyCache &) = delete;

    static const SortKeyCache *current();

    // A key as the relation compares it: the byte count's double bits, an instant (the least
    // value standing for "no time"), or for a path its index in the cache with a prefix (below).
    struct Key
    {
        quint64 bits = 0;
        int path = -1;
    };
    // The key of a row of the cached column; false for a row the cache does not hold.
    bool find(const QTreeWidgetItem *row, Key *key) const;
    // The key of the size or a time column as the row itself holds it, and the relation on such
    // keys: true when `key` is strictly greater than `other`.
    static Key keyOf(const QTreeWidgetItem &row, int column);
    static bool greater(int column, Key key, Key other);
    int column() const { return m_column; }
    const QVariant &path(const Key &key) const { return m_paths.at(key.path); }
    // For two paths: a negative, zero or positive number as QString::compare with
    // Qt::CaseInsensitive would give, or 0 when the prefixes cannot tell and the paths must be
    // compared. A prefix is the eight units that follow the part all cached paths share, case
    // folded, for a path of plain ASCII; other paths have none.
    static int comparePrefixes(Key key, Key other);

private:
    struct Slot
    {
        const QTreeWidgetItem *row;
        Key key;
    };
    void addPrefixes();
    int slotOf(const QTreeWidgetItem *row) const;

    int m_column;
    QVector<Slot> m_slots;
    QVector<QVariant> m_paths;
    const SortKeyCache *m_previous;
};

#endif
