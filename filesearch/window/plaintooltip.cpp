#include "plaintooltip.h"

#include "filehelpers.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

PlainToolTip::PlainToolTip(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
{
    view->viewport()->installEventFilter(this);
}

bool PlainToolTip::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the viewport still sends events while the view around it is destroyed.
    if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = m_view->indexAt(help->pos());
    const QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Escaped into markup of its own, the text can no longer be taken for markup; kept on one
    // line with its spaces, as the path reads.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(visibleText(tip), Qt::WhiteSpacePre),
                       m_view->viewport(), m_view->visualRect(index));
    return true;
}
