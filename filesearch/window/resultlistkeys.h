#ifndef RESULTLISTKEYS_H
#define RESULTLISTKEYS_H

#include <QObject>
#include <QPoint>

class QTreeWidget;

// The result list's keys for what its context menu offers: the Menu key and Shift+F10 ask for
// the menu at the current row, the platform's Copy key for the current row's path, Delete for
// deleting the checked rows. The keys never reach the list: Qt's own view would copy the text
// its cell shows, which for a long path is the shortened form.
class ResultListKeys : public QObject
{
    Q_OBJECT
public:
    explicit ResultListKeys(QTreeWidget *list);

signals:
    // Where the menu goes: just below the current row, on the screen. Not emitted without a
    // current row.
    void s_menuRequested(const QPoint &globalPos);
    void s_copyRequested();
    void s_deleteRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestMenu();

    QTreeWidget *m_list;
};

#endif
