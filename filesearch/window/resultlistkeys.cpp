#include "resultlistkeys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTreeWidget>

ResultListKeys::ResultListKeys(QTreeWidget *list)
    : QObject(list)
    , m_list(list)
{
    list->installEventFilter(this);
}

bool ResultListKeys::eventFilter(QObject *, QEvent *event)
{
    // Some platforms (xcb) turn the Menu key into a context-menu event for the focus widget
    // before they deliver the key; others (offscreen) deliver the key alone. A menu opened by
    // the event takes the key that follows, so the two never open it twice.
    if (event->type() == QEvent::ContextMenu) {
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        requestMenu();
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool isMenu = key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    const bool isCopy = key->matches(QKeySequence::Copy);
    const bool isDelete = key->matches(QKeySequence::Delete);
    if (!isMenu && !isCopy && !isDelete)
        return false;
    // Claimed ahead of shortcuts: a host's application-wide Copy or Delete would take them.
    if (event->type() == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    // A held key repeats its press: it acts once, not once per repeat.
    if (key->isAutoRepeat())
        return true;
    if (isMenu)
        requestMenu();
    else if (isCopy)
        emit s_copyRequested();
    else
        emit s_deleteRequested();
    return true;
}

void ResultListKeys::requestMenu()
{
    QTreeWidgetItem *current = m_list->currentItem();
    if (!current)
        return;
    m_list->scrollToItem(current);
    // Below the row, at its left edge or the list's, whichever is in sight: the row stays
    // readable while the menu is open.
    const QRect row = m_list->visualItemRect(current);
    const QPoint at(qMax(row.left(), 0), row.bottom() + 1);
    emit s_menuRequested(m_list->viewport()->mapToGlobal(at));
}
