#ifndef PLAINTOOLTIP_H
#define PLAINTOOLTIP_H

#include <QObject>

class QAbstractItemView;

// Shows an item view's tool tips as plain text. Qt takes a tool tip that looks like markup for
// rich text: a file named "<b>x.txt" would show in bold, "a&lt;b" as "a<b", and an image tag
// would make the view load the file it names. A name shows as visibleText() makes it.
// The items' tool-tip data stays as it is; only what is shown differs.
class PlainToolTip : public QObject
{
public:
    // Watches the view's viewport, where tool-tip requests arrive; lives as long as the view.
    explicit PlainToolTip(QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
};

#endif
