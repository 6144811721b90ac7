#ifndef CELLSIZES_H
#define CELLSIZES_H

#include <QHash>
#include <QModelIndex>
#include <QSize>
#include <QVector>

// Remembered size hints of a view's cells, by cell and option set. A cell is its model's
// internal pointer with its row and column, so that a row moved or freed is never taken for
// another. The first rows are kept in a table by row: sizing a view's sections to their
// contents asks for a thousand rows' cells in row order on every relayout, and a table stays
// in the processor's caches where hash nodes spread over the heap do not. Other rows (a view
// scrolled far down) go to a hash.
class CellSizes
{
public:
    // An invalid size for a cell not remembered.
    QSize find(const QModelIndex &cell, int optionSet) const;
    void insert(const QModelIndex &cell, int optionSet, const QSize &size);
    void remove(const QModelIndex &cell, int optionSet);
    void clear();

    // A cell of the other rows: its model's internal pointer, and its row, column and option set
    // packed into one number (a key of 16 bytes keeps each remembered size in a block of 48).
    struct Key
    {
        const void *cell;
        quint64 place;
    };

private:
    static constexpr int TABLE_ROWS = 2048;
    static constexpr int TABLE_COLUMNS = 8;
    struct Row
    {
        const void *cell = nullptr;
        QSize sizes[TABLE_COLUMNS];
    };
    static bool isInTable(const QModelIndex &cell, int optionSet);
    static Key keyOf(const QModelIndex &cell, int optionSet);

    // By option set, then row.
    QVector<QVector<Row>> m_table;
    QHash<Key, QSize> m_others;
};

inline bool operator==(const CellSizes::Key &a, const CellSizes::Key &b)
{
    return a.cell == b.cell && a.place == b.place;
}

inline uint qHash(const CellSizes::Key &key, uint seed = 0)
{
    // The rows' pointers and numbers both step evenly, and their plain hashes XOR-ed together
    // fell on the same values for many cells; multiplied and folded, they spread.
    quint64 mixed = (quint64(quintptr(key.cell)) ^ key.place * 0x9e3779b97f4a7c15ULL) * 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 32;
    return uint(mixed) ^ seed;
}

#endif
