/*
 * Lets URI-list drags in and, on a drop, replaces the field's text with the first item's local
 * path if that exists.
 */
#include "draglineedit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

DragLineEdit::DragLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAcceptDrops(true);
}

DragLineEdit::~DragLineEdit() = default;

void DragLineEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->accept();
    else
        event->ignore();
}

// The decision of drag enter holds; the line edit's own handling would judge plain text.
void DragLineEdit::dragMoveEvent(QDragMoveEvent *)
{
}

void DragLineEdit::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // A URL that is not a local file gives an empty path, so a dropped web link changes nothing.
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    setText(path);
    event->accept();
    // Emitted after setText(), so that directly connected slots already read the new path.
    emit returnPressed();
}
