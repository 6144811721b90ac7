#ifndef RANKMEMORY_H
#define RANKMEMORY_H

#include "resultcolumn.h"

#include <QObject>

#include <array>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The ranks of the columns a list was sorted by, kept while its rows hold the same files: a
// click on one of them again (the other way round, or back after another column) ranks no key.
// A row's keys never change while it holds its file, so what can make the ranks wrong is a row
// added, removed or replaced, the list emptied, or a row's files put elsewhere than by
// followArrangement(); the model's signals forget them, and the rows, compared one by one, must
// be the ones ranked.
class RankMemory : public QObject
{
public:
    explicit RankMemory(QTreeWidget *list);

    // The ranks of `column` for `rows` (all the list's rows, in list order), one per row, where
    // they are known; null otherwise.
    const std::vector<quint32> *ranks(int column, const std::vector<QTreeWidgetItem *> &rows) const;
    // Keeps the ranks of `column`, taken for `rows`; the ranks of other columns stay only where
    // they were taken for the same rows.
    void keep(int column, const std::vector<QTreeWidgetItem *> &rows, const std::vector<quint32> &ranks);
    // The files moved between the rows: row i now holds what row from[i] held.
    void followArrangement(const std::vector<int> &from);
    void forget();

private:
    static constexpr int COLUMNS = ResultColumn::Modified + 1;
    std::vector<QTreeWidgetItem *> m_rows;
    std::array<std::vector<quint32>, COLUMNS> m_ranks;
};

#endif
