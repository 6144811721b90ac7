#include "sizehintcache.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QStyle>

namespace {
// Options differing in more ways than this are not worth remembering apart.
constexpr int MAX_OPTION_SETS = 4;
// Looks hold their texts (full paths among them): about the first rows of the last two lists.
constexpr int MAX_LOOKS = 10000;

bool sameLook(const QStyleOptionViewItem &a, const QStyleOptionViewItem &b)
{
    // Whether the window is active changes colours, never sizes.
    const QStyle::State ignored = QStyle::State_Active;
    return a.rect == b.rect && (a.state & ~ignored) == (b.state & ~ignored)
        && a.direction == b.direction && a.font == b.font && a.features == b.features
        && a.decorationSize == b.decorationSize && a.decorationPosition == b.decorationPosition
        && a.decorationAlignment == b.decorationAlignment
        && a.displayAlignment == b.displayAlignment && a.textElideMode == b.textElideMode
        && a.showDecorationSelected == b.showDecorationSelected
        && a.viewItemPosition == b.viewItemPosition && a.locale == b.locale;
}
} // namespace

SizeHintCacheDelegate::SizeHintCacheDelegate(QAbstractItemModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
{
    connect(model, &QAbstractItemModel::dataChanged, this, &SizeHintCacheDelegate::forgetCells);
    // Anything that moves or removes cells can free or reuse what the keys point to.
    const auto forgetAll = [this] { m_sizes.clear(); };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, model](const QModelIndex &under, int first) {
                // Rows appended move no others; rows put in between do.
                if (first < model->rowCount(under))
                    m_sizes.clear();
            });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, forgetAll);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, forgetAll);
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, forgetAll);
    connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, forgetAll);
    connect(model, &QAbstractItemModel::columnsInserted, this, forgetAll);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, forgetAll);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, forgetAll);
    connect(model, &QAbstractItemModel::headerDataChanged, this, forgetAll);
    // A style sheet set again keeps the style object but changes what cells measure.
    if (parent && parent->isWidgetType())
        parent->installEventFilter(this);
}

bool SizeHintCacheDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The base class takes every widget it filters for an editor; the view itself is none.
    if (watched != parent())
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::StyleChange)
        forgetEverything();
    return false;
}

void SizeHintCacheDelegate::forgetEverything() const
{
    m_options.clear();
    m_lastOptionSet = -1;
    m_sizes.clear();
    m_looks.clear();
    m_seenOnce.clear();
}

QSize SizeHintCacheDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (style != m_style) {
        m_style = style;
        forgetEverything();
    }
    const int set = optionSet(option);
    m_lastOptionSet = set;
    return cachedSize(option, index, set, style);
}

QSize SizeHintCacheDelegate::sizeHintWithLastOptions(const QModelIndex &index) const
{
    if (m_lastOptionSet < 0)
        return QSize();
    return cachedSize(m_options.at(m_lastOptionSet), index, m_lastOptionSet, m_style);
}

QSize SizeHintCacheDelegate::cachedSize(const QStyleOptionViewItem &option, const QModelIndex &index,
                                        int set, const QStyle *style) const
{
    const QSize found = m_sizes.find(index, set);
    if (found.isValid())
        return found;
    const QSize size = measure(option, index, set, style);
    m_sizes.insert(index, set, size);
    return size;
}

// What the base delegate does, with the style's answer remembered per look.
QSize SizeHintCacheDelegate::measure(const QStyleOptionViewItem &option, const QModelIndex &index,
                                     int set, const QStyle *style) const
{
    const QVariant value = index.data(Qt::SizeHintRole);
    if (value.isValid())
        return qvariant_cast<QSize>(value);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Look look{opt.text, opt.font, set, int(opt.features), int(opt.checkState),
                    opt.icon.cacheKey(), opt.decorationSize, int(opt.displayAlignment)};
    const auto found = m_looks.constFind(look);
    if (found != m_looks.constEnd())
        return *found;
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), option.widget);
    // Most cells look like no other (a path, a size to the byte): a look is kept from the second
    // time it is seen, and the first sighting costs only its hash.
    const uint hash = qHash(look);
    if (!m_seenOnce.contains(hash)) {
        if (m_seenOnce.size() >= MAX_LOOKS)
            m_seenOnce.clear();
        m_seenOnce.insert(hash);
        return size;
    }
    if (m_looks.size() >= MAX_LOOKS)
        m_looks.clear();
    m_looks.insert(look, size);
    return size;
}

int SizeHintCacheDelegate::optionSet(const QStyleOptionViewItem &option) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (sameLook(m_options.at(i), option))
            return i;
    }
    if (m_options.size() >= MAX_OPTION_SETS)
        forgetEverything();
    m_options.append(option);
    return m_options.size() - 1;
}

void SizeHintCacheDelegate::forgetCells(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || topLeft.row() != bottomRight.row() || topLeft.parent() != bottomRight.parent()) {
        m_sizes.clear();
        return;
    }
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
        const QModelIndex cell = topLeft.siblingAtColumn(column);
        for (int set = 0; set < m_options.size(); ++set)
            m_sizes.remove(cell, set);
    }
}
