#ifndef SIZEHINTCACHE_H
#define SIZEHINTCACHE_H

#include "cellsizes.h"

#include <QFont>
#include <QHash>
#include <QSet>
#include <QString>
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
    // The size hint with the options of the last sizeHint() call, or an invalid size before one.
    // A caller that measures many cells of one view in a row, with no event between them, gets
    // what the view's own calls would get without the view building its options for each cell.
    QSize sizeHintWithLastOptions(const QModelIndex &index) const;

    // What the style's measure of a cell depends on, beyond the view's own options.
    struct Look
    {
        // The text the style measures, shared with the cell rather than copied.
        QString text;
        QFont font;
        int optionSet;
        int features;
        int checkState;
        qint64 icon;
        QSize decorationSize;
        int displayAlignment;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forgetCells(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void forgetEverything() const;
    int optionSet(const QStyleOptionViewItem &option) const;
    QSize cachedSize(const QStyleOptionViewItem &option, const QModelIndex &index, int set,
                     const QStyle *style) const;
    QSize measure(const QStyleOptionViewItem &option, const QModelIndex &index, int set,
                  const QStyle *style) const;

    // Views ask with a few different options (row heights and column widths differ in the
    // rectangle); each gets its own set of remembered sizes.
    mutable QVector<QStyleOptionViewItem> m_options;
    mutable const QStyle *m_style = nullptr;
    mutable int m_lastOptionSet = -1;
    mutable CellSizes m_sizes;
    // Cells that look alike (a size text, a time) measure alike, wherever they are.
    mutable QHash<Look, QSize> m_looks;
    mutable QSet<uint> m_seenOnce;
};

inline bool operator==(const SizeHintCacheDelegate::Look &a, const SizeHintCacheDelegate::Look &b)
{
    return a.text == b.text && a.optionSet == b.optionSet && a.features == b.features
        && a.checkState == b.checkState && a.icon == b.icon && a.decorationSize == b.decorationSize
        && a.displayAlignment == b.displayAlignment && a.font == b.font;
}

inline uint qHash(const SizeHintCacheDelegate::Look &look, uint seed = 0)
{
    return qHash(look.text, seed) ^ uint(look.optionSet * 37 + look.features * 5 + look.checkState);
}

#endif
