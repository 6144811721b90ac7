#include "cellsizes.h"

namespace {
// Beyond this many cells outside the table the memory is not worth it; a view shows at most a
// screenful of them at a time anyway.
constexpr int MAX_OTHER_CELLS = 50000;
// Option sets beyond this many are rare: their first rows go to the hash.
constexpr int TABLE_OPTION_SETS = 4;
} // namespace

bool CellSizes::isInTable(const QModelIndex &cell, int optionSet)
{
    return cell.row() < TABLE_ROWS && cell.column() < TABLE_COLUMNS && optionSet < TABLE_OPTION_SETS;
}

QSize CellSizes::find(const QModelIndex &cell, int optionSet) const
{
    if (!isInTable(cell, optionSet))
        return m_others.value(keyOf(cell, optionSet));
    if (optionSet >= m_table.size() || cell.row() >= m_table.at(optionSet).size())
        return QSize();
    const Row &row = m_table.at(optionSet).at(cell.row());
    return row.cell == cell.internalPointer() ? row.sizes[cell.column()] : QSize();
}

void CellSizes::insert(const QModelIndex &cell, int optionSet, const QSize &size)
{
    if (!isInTable(cell, optionSet)) {
        if (m_others.size() >= MAX_OTHER_CELLS)
            m_others.clear();
        m_others.insert(keyOf(cell, optionSet), size);
        return;
    }
    if (optionSet >= m_table.size())
        m_table.resize(optionSet + 1);
    QVector<Row> &rows = m_table[optionSet];
    if (cell.row() >= rows.size())
        rows.resize(cell.row() + 1);
    Row &row = rows[cell.row()];
    // Another cell in this place: what was remembered for the one before is void.
    if (row.cell != cell.internalPointer())
        row = Row{cell.internalPointer(), {}};
    row.sizes[cell.column()] = size;
}

void CellSizes::remove(const QModelIndex &cell, int optionSet)
{
    if (!isInTable(cell, optionSet)) {
        m_others.remove(keyOf(cell, optionSet));
        return;
    }
    if (optionSet >= m_table.size() || cell.row() >= m_table.at(optionSet).size())
        return;
    Row &row = m_table[optionSet][cell.row()];
    if (row.cell == cell.internalPointer())
        row.sizes[cell.column()] = QSize();
}

void CellSizes::clear()
{
    m_table.clear();
    m_others.clear();
}

CellSizes::Key CellSizes::keyOf(const QModelIndex &cell, int optionSet)
{
    return {cell.internalPointer(), quint64(quint32(cell.row())) << 32 | quint64(quint16(cell.column())) << 16
                                        | quint64(quint16(optionSet))};
}
