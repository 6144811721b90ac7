#ifndef RESULTFEED_H
#define RESULTFEED_H

#include "rowdisposal.h"

#include <QElapsedTimer>
#include <QList>
#include <QVector>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
struct CmpWalkFileInfo;

// Streams a walk's records into the result list: takes them in as they arrive, makes rows from
// them in slices between event-loop passes, and hands the rows to the list in batches, so that
// a long list is laid out a few times per second instead of once per record. The owner's flush
// timer calls flush(); this class starts it when records are waiting.
class ResultFeed
{
public:
    ResultFeed(QTreeWidget *list, QTimer &flushTimer);
    ~ResultFeed();

    // A new walk runs: its end marker has not arrived yet.
    void start();
    // Takes ownership of a record. Returns true for the walk's end marker, after which the
    // owner flushes at once.
    bool take(CmpWalkFileInfo *record);
    // Makes a slice of rows and hands them over when due. Returns true once the walk has ended
    // and what is left of its rows is short enough for finish().
    bool flush();
    // Puts the walk's last rows in the list, once flush() has said so: the search then reports
    // its outcome, and the relayout and paint that these rows cause come after it.
    void finish();
    // The search has reported its outcome: the spent records are freed from now on.
    void outcomeReported();
    // Drops what is waiting and empties the list.
    void clear();
    // Called after each pass of the owner's wait, with recordsTaken() from before the pass.
    void restIfStreaming(quint64 takenBefore);
    quint64 recordsTaken() const { return m_recordsTaken; }

private:
    // Makes rows for about `budgetNsecs`, or for all waiting records when it is negative.
    void makePendingRows(qint64 budgetNsecs);
    void handOverRows();
    // Measures cells of the first rows for about `budgetNsecs`, ahead of the sizing at the end.
    void measureAhead(qint64 budgetNsecs);
    // Frees a slice of the spent records.
    void freeSpentRecords();
    // Whether the walk has ended and what is left of its rows is short enough for finish().
    bool isReadyToFinish() const;
    // Whether rows go in at every pass instead of in batches.
    bool isEager() const;
    // How many rows waiting make a hand-over due.
    int batchRows() const;
    int handOverInterval() const;

    QTreeWidget *m_list;
    QTimer &m_flushTimer;
    // Records taken in but not yet made rows, and rows made but not yet in the list: handing
    // them over in batches keeps relayouts from running once per record.
    QList<CmpWalkFileInfo *> m_pendingRecords;
    QList<QTreeWidgetItem *> m_pendingRows;
    // Records already made into rows, freed once the walk has ended.
    QVector<CmpWalkFileInfo *> m_spentRecords;
    QElapsedTimer m_sinceHandOver;
    // The first rows of the list whose sizes have been measured ahead of the sizing at the end.
    int m_measuredRows = 0;
    // The list's rows reach the bottom of its view: rows handed over from now on land out of
    // sight and are painted with the view's own updates.
    bool m_isViewFilled = false;
    // A hand-over has just started the view's relayout: the next pass is left to it.
    bool m_isRelayoutDue = false;
    // The search has reported its outcome; spent records are freed after that.
    bool m_isOutcomeReported = false;
    // The walk's end marker has arrived; the wait ends once its rows are all in the list.
    bool m_isWalkEnded = false;
    // Records taken in so far: the wait sees from it whether records are streaming in.
    quint64 m_recordsTaken = 0;
    // Rows that have left the list, freed a slice at a time so that "Clear" returns at once.
    RowDisposal m_discardedRows;
};

#endif
