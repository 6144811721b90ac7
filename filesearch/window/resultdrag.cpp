#include "resultdrag.h"

#include "resultcolumn.h"
#include "resultrow.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

ResultDrag::ResultDrag(QTreeWidget *list)
    : QObject(list)
    , m_list(list)
{
    list->viewport()->installEventFilter(this);
}

QStringList ResultDrag::draggedPaths(const QTreeWidget *list, const QTreeWidgetItem *row)
{
    if (row->checkState(ResultColumn::Path) != Qt::Checked)
        return {ResultRow::fullPath(row)};
    QStringList paths;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(list)); *it; ++it) {
        if ((*it)->checkState(ResultColumn::Path) == Qt::Checked)
            paths << ResultRow::fullPath(*it);
    }
    return paths;
}

QMimeData *ResultDrag::mimeData(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        // A folder typed as relative gives relative paths; a URL names its file from the root.
        // Not cleaned: ".." after a link to a folder leads elsewhere than the text says.
        const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
        // QUrl::fromLocalFile() would encode the text as UTF-8, which names another file when
        // the locale's encoding is not UTF-8; the bytes of the name go in instead.
        const QByteArray bytes = QFile::encodeName(absolute).toPercentEncoding("/");
        urls << QUrl::fromEncoded("file://" + bytes, QUrl::StrictMode);
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

bool ResultDrag::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        m_pressed = QPersistentModelIndex();
        if (press->button() == Qt::LeftButton && press->buttons() == Qt::LeftButton) {
            m_pressPos = press->pos();
            m_pressed = m_list->indexAt(m_pressPos);
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressed.isValid())
            return false;
        const auto *move = static_cast<QMouseEvent *>(event);
        if (!(move->buttons() & Qt::LeftButton)) {
            m_pressed = QPersistentModelIndex();
            return false;
        }
        if ((move->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // The row under the press must still be the one pressed: rows may have gone since.
            QTreeWidgetItem *row = m_list->indexAt(m_pressPos) == m_pressed ? m_list->itemAt(m_pressPos) : nullptr;
            m_pressed = QPersistentModelIndex();
            if (row)
                start(row);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_pressed = QPersistentModelIndex();
        return false;
    default:
        return false;
    }
}

void ResultDrag::start(QTreeWidgetItem *row)
{
    auto *drag = new QDrag(m_list);
    drag->setMimeData(mimeData(draggedPaths(m_list, row)));
    // Offered for copying only: a target that asks for a move gets a copy or nothing.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
