#ifndef ROWARRANGEMENT_H
#define ROWARRANGEMENT_H

#include <Qt>
#include <QtGlobal>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Puts a long list in the order its own stable sort would give it by moving the files' contents
// between the rows instead of moving the rows. The list's sort then finds every row in place
// and moves nothing. Moved rows would lie in memory in an order unrelated to the list's, and
// every later pass over the list (the next sort, the view's relayout, emptying it) would wait on
// memory for each row; rows that stay keep the order in which they were made. Each row's texts,
// keys, identities, check mark, "Comment" and flags go with its file, and so do the selection and
// the current row.
namespace RowArrangement {
// The order in which the list's sort by `ranks` (one per row, in list order) puts the rows: the
// greater rank first for Qt::AscendingOrder, since rows compare in inverted order, the lesser
// first for Qt::DescendingOrder, and rows of equal rank in the order they had. from[i] is the row
// that goes to place i.
std::vector<int> sortedOrder(const std::vector<quint32> &ranks, Qt::SortOrder order);

// Gives row i of the list (`rows`, all of them in list order) what row from[i] held. False,
// changing nothing, when a row holds something that cannot move with its file (see
// ResultRow::canMoveContents). The files may still be on their way when this returns, until
// ResultRow::finishMove() or anything that reads a row.
bool arrange(QTreeWidget *list, const std::vector<QTreeWidgetItem *> &rows, const std::vector<int> &from);
} // namespace RowArrangement

#endif
