#include "enterkeyfilter.h"

#include <QKeyEvent>
#include <QWidget>

EnterKeyFilter::EnterKeyFilter(QObject *parent)
    : QObject(parent)
{
}

void EnterKeyFilter::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool EnterKeyFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A held key repeats its press: it asks once, not once per repeat.
    if (!key->isAutoRepeat())
        emit s_enterPressed();
    return true;
}
