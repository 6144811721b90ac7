#ifndef ROWDISPOSAL_H
#define ROWDISPOSAL_H

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <utility>
#include <vector>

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
    // Holds back the next slice for a while: a search is streaming rows in or finishing, and its
    // rows and outcome come first. Each call starts the wait again, up to about a second after
    // the last rows were taken in.
    void holdBack();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Frees files, then rows, for about `nsecs`.
    void freeSlice(qint64 nsecs);
    // Frees the blocks of the rows' files, in the order of their addresses, until the slice
    // has run for `nsecs`; true once all are freed.
    bool releaseFiles(const QElapsedTimer &slice, qint64 nsecs);

    QList<QTreeWidgetItem *> m_rows;
    // Whether m_rows is in the order of the rows' addresses.
    bool m_isSorted = true;
    // The rows in the order of their files' blocks (with those blocks' addresses), and how many
    // of those are freed.
    std::vector<std::pair<quintptr, QTreeWidgetItem *>> m_byFile;
    size_t m_filesReleased = 0;
    QBasicTimer m_timer;
    // Since rows were last taken in.
    QElapsedTimer m_sinceDisposed;
};

#endif
