#ifndef ROWDISPOSAL_H
#define ROWDISPOSAL_H

#include <QBasicTimer>
#include <QList>
#include <QObject>

class QTreeWidgetItem;

// Frees rows that have left their list a few milliseconds' worth at a time, between passes of
// the event loop: freeing a long list at once holds the GUI thread for about as long as filling
// it took. Whatever is left when this object goes is freed then.
class RowDisposal : public QObject
{
public:
    explicit RowDisposal(QObject *parent = nullptr);
    ~RowDisposal() override;

    // Takes ownership of rows that belong to no list.
    void dispose(const QList<QTreeWidgetItem *> &rows);
    // Frees rows for about `nsecs` now, and holds back the next slice of its own: while a search
    // streams rows in, the rests between its passes free the old rows in short pieces.
    void freeFor(qint64 nsecs);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Frees rows for about `nsecs`.
    void freeSlice(qint64 nsecs);

    QList<QTreeWidgetItem *> m_rows;
    // Whether m_rows is in the order of the rows' addresses.
    bool m_isSorted = true;
    QBasicTimer m_timer;
};

#endif
