#ifndef RESULTDRAG_H
#define RESULTDRAG_H

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>

class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

// Drags found files out of the result list to other programs: a left press on a row that moves
// past the platform's drag distance offers the row's file, or every checked file when the row
// is checked, for copying only, so that no drop can move or delete a file. The press itself
// reaches the list as before; the moves of a press that may become a drag do not, so a drag
// neither moves the current row nor selects along its way.
class ResultDrag : public QObject
{
public:
    explicit ResultDrag(QTreeWidget *list);

    // The full paths a drag of `row` offers, in list order.
    static QStringList draggedPaths(const QTreeWidget *list, const QTreeWidgetItem *row);
    // The files as "text/uri-list" (file URLs made from the names' bytes, so that a name the
    // locale cannot show as text still names its file) and as "text/plain" (the paths, one a
    // line). The caller owns the result.
    static QMimeData *mimeData(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start(QTreeWidgetItem *row);

    QTreeWidget *m_list;
    // The row pressed and where: valid from a left press on a row until its drag or release.
    QPersistentModelIndex m_pressed;
    QPoint m_pressPos;
};

#endif
