#ifndef SIZEHINTCACHE_H
#define SIZEHINTCACHE_H

#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>
#include <QVector>

class QAbstractItemModel;

// The default delegate, except that each cell's size hint is measured once and then remembered
// until the cell, the rows around it or the view's options change. A view whose sections are
// sized to their contents asks for the same hints on every relayout, and measuring text is most
// of that cost. Made for a view whose model stays the one it has when the delegate is set.
class SizeHintCacheDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SizeHintCacheDelegate(QAbstractItemModel *model, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    struct Key
    {
        const void *cell;
        int row;
        int column;
        int optionSet;
    };

private:
    void forgetCells(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    int optionSet(const QStyleOptionViewItem &option) const;

    // Views ask with a few different options (row heights and column widths differ in the
    // rectangle); each gets its own set of remembered sizes.
    mutable QVector<QStyleOptionViewItem> m_options;
    mutable const QStyle *m_style = nullptr;
    mutable QHash<Key, QSize> m_sizes;
};

inline bool operator==(const SizeHintCacheDelegate::Key &a, const SizeHintCacheDelegate::Key &b)
{
    return a.cell == b.cell && a.row == b.row && a.column == b.column && a.optionSet == b.optionSet;
}

inline uint qHash(const SizeHintCacheDelegate::Key &key, uint seed = 0)
{
    return qHash(key.cell, seed) ^ uint(key.row * 37 + key.column * 5 + key.optionSet);
}

#endif
