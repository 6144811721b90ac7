#include "rankmemory.h"

#include <QAbstractItemModel>
#include <QTreeWidget>

RankMemory::RankMemory(QTreeWidget *list)
    : QObject(list)
{
    QAbstractItemModel *model = list->model();
    const auto forgetAll = [this] { forget(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, forgetAll);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forgetAll);
    connect(model, &QAbstractItemModel::rowsMoved, this, forgetAll);
    connect(model, &QAbstractItemModel::modelReset, this, forgetAll);
    // A result row answers for its keys itself; a row of any other kind, whose keys a text set
    // on it could change, is never arranged, and its list's ranks are not kept. Check marks and
    // comments change often and are no key.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &, const QVector<int> &roles) {
                if (topLeft.column() <= ResultColumn::Modified
                    && (roles.isEmpty() || roles != QVector<int>{Qt::CheckStateRole}))
                    forget();
            });
}

const std::vector<quint32> *RankMemory::ranks(int column, const std::vector<QTreeWidgetItem *> &rows) const
{
    if (column < 0 || column >= COLUMNS || m_ranks[size_t(column)].empty() || rows != m_rows)
        return nullptr;
    return &m_ranks[size_t(column)];
}

void RankMemory::keep(int column, const std::vector<QTreeWidgetItem *> &rows, const std::vector<quint32> &ranks)
{
    if (column < 0 || column >= COLUMNS || ranks.size() != rows.size())
        return;
    if (rows != m_rows) {
        forget();
        m_rows = rows;
    }
    m_ranks[size_t(column)] = ranks;
}

void RankMemory::followArrangement(const std::vector<int> &from)
{
    if (from.size() != m_rows.size()) {
        forget();
        return;
    }
    std::vector<quint32> arranged(from.size());
    for (std::vector<quint32> &ranks : m_ranks) {
        if (ranks.empty())
            continue;
        for (size_t i = 0; i < from.size(); ++i)
            arranged[i] = ranks[size_t(from[i])];
        ranks.swap(arranged);
    }
}

void RankMemory::forget()
{
    m_rows = {};
    for (std::vector<quint32> &ranks : m_ranks)
        ranks = {};
}
