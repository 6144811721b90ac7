#include "rowarrangement.h"

#include "resultrow.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Rows ahead of the one being read whose memory is asked for.
constexpr int AHEAD = 16;

bool isIdentity(const std::vector<int> &from)
{
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i] != int(i))
            return false;
    }
    return true;
}

// The selection as it stands once each selected row's file has gone to place to[row]: the new
// places of each range's rows, in runs of consecutive places.
QItemSelection movedSelection(const QAbstractItemModel *model, const QItemSelection &selection,
                              const std::vector<int> &to)
{
    QItemSelection moved;
    for (const QItemSelectionRange &range : selection) {
        std::vector<int> places;
        places.reserve(size_t(range.height()));
        for (int row = range.top(); row <= range.bottom(); ++row)
            places.push_back(to[size_t(row)]);
        std::sort(places.begin(), places.end());
        for (size_t first = 0; first < places.size();) {
            size_t last = first;
            while (last + 1 < places.size() && places[last + 1] == places[last] + 1)
                ++last;
            moved.append(QItemSelectionRange(model->index(places[first], range.left(), range.parent()),
                                             model->index(places[last], range.right(), range.parent())));
            first = last + 1;
        }
    }
    return moved;
}

} // namespace

std::vector<int> RowArrangement::sortedOrder(const std::vector<quint32> &ranks, Qt::SortOrder order)
{
    // A counting sort: ranks run from zero up, with no gaps.
    const quint32 maxRank = ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end());
    std::vector<int> start(size_t(maxRank) + 2, 0);
    const auto slotOf = [order, maxRank](quint32 rank) {
        return size_t(order == Qt::AscendingOrder ? maxRank - rank : rank);
    };
    for (const quint32 rank : ranks)
        ++start[slotOf(rank) + 1];
    for (size_t slot = 1; slot < start.size(); ++slot)
        start[slot] += start[slot - 1];
    std::vector<int> from(ranks.size());
    for (size_t row = 0; row < ranks.size(); ++row)
        from[size_t(start[slotOf(ranks[row])]++)] = int(row);
    return from;
}

bool RowArrangement::arrange(QTreeWidget *list, const std::vector<QTreeWidgetItem *> &rows,
                             const std::vector<int> &from)
{
    if (from.size() != rows.size() || int(rows.size()) != list->topLevelItemCount())
        return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + AHEAD < rows.size())
            __builtin_prefetch(rows[i + AHEAD]);
        // The view keeps hidden and spanning rows by their place, which a file leaving would not
        // change.
        if (!ResultRow::canMoveContents(rows[i]) || rows[i]->isHidden()
            || list->isFirstColumnSpanned(int(i), QModelIndex()))
            return false;
    }
    if (isIdentity(from))
        return true;

    QItemSelectionModel *selection = list->selectionModel();
    const QItemSelection selected = selection->selection();
    const QModelIndex current = selection->currentIndex();
    // The list's sort that follows announces the new layout, once, for every row; it reads no
    // row's file, and the files of a long list move beside it.
    ResultRow::moveContents(list, rows, from);
    if (selected.isEmpty() && !current.isValid())
        return true;
    std::vector<int> to(from.size());
    for (size_t i = 0; i < from.size(); ++i)
        to[size_t(from[i])] = int(i);
    QAbstractItemModel *model = list->model();
    selection->select(movedSelection(model, selected, to), QItemSelectionModel::ClearAndSelect);
    if (current.isValid()) {
        // Qt's own sort moves the current row without scrolling to it.
        const bool autoScroll = list->hasAutoScroll();
        list->setAutoScroll(false);
        selection->setCurrentIndex(model->index(to[size_t(current.row())], current.column(), current.parent()),
                                   QItemSelectionModel::NoUpdate);
        list->setAutoScroll(autoScroll);
    }
    return true;
}
