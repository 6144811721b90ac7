#include "resultfeed.h"

#include "guislices.h"
#include "resultrow.h"
#include "searchfiledata.h"
#include "sizehintcache.h"

#include <QHeaderView>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {
using GuiSlices::SLICE_NSECS;
// A slice while the list does not fill its view yet: a screenful of rows, made and shown at once.
constexpr qint64 FIRST_SLICE_NSECS = 500 * 1000;
// More rows than any screen shows: the list is taken to fill its view from this length on,
// without asking the view.
constexpr int MAX_ROWS_IN_VIEW = 256;
// Time per hand-over, beyond the rests, for measuring the first rows ahead of the sizing at the
// end: text is slow to measure, and rests alone do not always get through a thousand rows.
constexpr qint64 MEASURE_NSECS = 3 * 1000 * 1000;
// Rows made between two looks at the clock: a row takes about a microsecond.
constexpr int ROWS_PER_CLOCK_READ = 64;
// After a hand-over to a short list the next slice waits this long, so that the view's
// relayout mostly gets a pass of its own.
constexpr int SLICE_GAP_MS = 2;
// From this length on, a relayout takes several milliseconds, and the pass after a hand-over is
// left to it alone; a shorter list saves the pass.
constexpr int OWN_PASS_RELAYOUT_ROWS = 20000;
// The GUI thread's rest after a pass that took in records: short enough that the window still
// answers at once and takes the walk's end marker soon after it comes, long enough to gather a
// few hundred records from a fast walk.
constexpr qint64 STREAM_REST_NSECS = 1000 * 1000;
// Records whose rows are made but which are freed only once the walk has ended: a few MB.
constexpr int SPENT_RECORDS_HELD = 16384;
using GuiSlices::FLUSH_INTERVAL_MS;
// Records left at a walk's end that are made rows at once, in the pass after its end marker or
// in finish(): about two milliseconds. More are first made in slices.
constexpr int FLUSH_BATCH_ROWS = 2000;
// Once the list holds the rows that the sizing measures, rows land out of sight: a hand-over
// then shows only the scroll bar's change, for a repaint of the whole view (3-5 ms of text
// drawing). Batches this large, or a share of the list, keep that to a few repaints a search,
// and handing over the last batch, after the end marker, takes about a millisecond more.
constexpr int STREAM_BATCH_ROWS = 5000;
// Each hand-over makes the view lay out the whole list again (about 0.1 us per row). Handing
// over a share of the list at least, and no more often than once per this many rows in
// milliseconds, keeps that to a fraction of the GUI thread however long the list grows.
constexpr int FLUSH_BATCH_SHARE = 4;
constexpr int FLUSH_ROWS_PER_MS = 1000;
} // namespace

ResultFeed::ResultFeed(QTreeWidget *list, QTimer &flushTimer)
    : m_list(list)
    , m_flushTimer(flushTimer)
{
}

ResultFeed::~ResultFeed()
{
    qDeleteAll(m_pendingRecords);
    qDeleteAll(m_spentRecords);
    qDeleteAll(m_pendingRows);
}

void ResultFeed::start()
{
    m_isWalkEnded = false;
    m_isRelayoutDue = false;
    m_isOutcomeReported = false;
    m_sinceHandOver.invalidate();
}

bool ResultFeed::take(CmpWalkFileInfo *record)
{
    if (record->fileSize == -1) {
        delete record;
        m_isWalkEnded = true;
        return true;
    }
    // Records after an end marker, with no start() between, are a new walk's.
    if (m_isWalkEnded)
        start();
    ++m_recordsTaken;
    // Taken in only: a pass of the event loop delivers every record queued before it began,
    // and a fast walk queues thousands, so rows are made in slices between passes instead.
    m_pendingRecords.append(record);
    // The walk's first record goes in and is painted at once, ahead of the paints and records
    // that this pass still holds; the rest of the first screenful goes in at the next pass.
    // After that, rows are gathered for the hand-overs that follow.
    if (!m_sinceHandOver.isValid()) {
        makePendingRows(-1);
        handOverRows();
    }
    if (m_pendingRecords.size() + m_pendingRows.size() >= batchRows() || isEager()) {
        if (!m_flushTimer.isActive() || m_flushTimer.interval() > 0)
            m_flushTimer.start(0);
    } else if (!m_flushTimer.isActive()) {
        m_flushTimer.start(handOverInterval());
    }
    return false;
}

void ResultFeed::restIfStreaming(quint64 takenBefore)
{
    // While records stream in, the GUI thread rests a moment after each pass and takes in
    // what has gathered meanwhile. Waiting for events instead, it is woken for every record,
    // and each wake-up costs the walk a system call and a hand-over of the event queue's lock.
    if (m_recordsTaken == takenBefore)
        return;
    m_discardedRows.holdBack();
    // The rest goes first to the work that would otherwise hold the GUI thread for milliseconds
    // at a stretch, so that it is never long away from the walk's end marker: the rows of what
    // has come, the first rows' measures.
    QElapsedTimer rest;
    rest.start();
    if (!m_isWalkEnded) {
        makePendingRows(STREAM_REST_NSECS);
        measureAhead(STREAM_REST_NSECS - rest.nsecsElapsed());
    }
    const qint64 left = STREAM_REST_NSECS - rest.nsecsElapsed();
    if (left > 0)
        QThread::usleep((unsigned long)(left / 1000));
}

bool ResultFeed::isEager() const
{
    // Until the list fills its view, rows go in at every pass: they are seen at once.
    return !m_isViewFilled;
}

int ResultFeed::batchRows() const
{
    // Every hand-over makes the view lay out and repaint all it shows, a few milliseconds of
    // text drawing, even when the rows land out of sight. The rows that the sizing at the end
    // measures go in as one batch, as soon as they are there, so that they have the rest of
    // the walk to be measured in; then come batches of a share of the list.
    const int listed = m_list->topLevelItemCount();
    const int sized = m_list->header()->resizeContentsPrecision();
    if (listed < sized)
        return sized - listed;
    return std::max(STREAM_BATCH_ROWS, listed / FLUSH_BATCH_SHARE);
}

int ResultFeed::handOverInterval() const
{
    return std::max(FLUSH_INTERVAL_MS, m_list->topLevelItemCount() / FLUSH_ROWS_PER_MS);
}

void ResultFeed::makePendingRows(qint64 budgetNsecs)
{
    QElapsedTimer slice;
    slice.start();
    while (!m_pendingRecords.isEmpty()) {
        for (int i = 0; i < ROWS_PER_CLOCK_READ && !m_pendingRecords.isEmpty(); ++i) {
            CmpWalkFileInfo *record = m_pendingRecords.takeFirst();
            m_pendingRows.append(ResultRow::make(*record));
            // The record's blocks belong to the walk thread's heap arena, and freeing them here
            // takes that arena's lock, which the walk needs for its own allocations: a bounded
            // number of records wait to be freed once the search has reported its outcome.
            if (!m_isOutcomeReported && m_spentRecords.size() < SPENT_RECORDS_HELD)
                m_spentRecords.append(record);
            else
                delete record;
        }
        if (budgetNsecs >= 0 && slice.nsecsElapsed() >= budgetNsecs)
            break;
    }
}

void ResultFeed::freeSpentRecords()
{
    // Thousands of records freed at once hold the GUI thread for several milliseconds: a slice
    // at a time, as the rows are made.
    QElapsedTimer slice;
    slice.start();
    while (!m_spentRecords.isEmpty() && slice.nsecsElapsed() < SLICE_NSECS) {
        const int from = std::max(0, m_spentRecords.size() - ROWS_PER_CLOCK_READ);
        for (int i = from; i < m_spentRecords.size(); ++i)
            delete m_spentRecords.at(i);
        m_spentRecords.resize(from);
    }
}

void ResultFeed::handOverRows()
{
    const int listed = m_list->topLevelItemCount();
    if (listed == 0) {
        m_measuredRows = 0;
        m_isViewFilled = false;
    }
    const bool isShown = !m_isViewFilled;
    m_list->addTopLevelItems(m_pendingRows);
    m_pendingRows.clear();
    m_sinceHandOver.start();
    if (!isShown)
        return;
    // Painted now: the paint a hand-over asks for is queued at low priority, behind the walk's
    // records, which keep coming; it would wait for a pass that finds none queued. Rows that
    // land in view are few, and laying them out is quick. The last rows are painted with the
    // outcome.
    if (!m_isWalkEnded)
        m_list->viewport()->repaint();
    const int count = m_list->topLevelItemCount();
    m_isViewFilled = count >= MAX_ROWS_IN_VIEW
        || m_list->visualItemRect(m_list->topLevelItem(count - 1)).bottom() >= m_list->viewport()->height();
}

void ResultFeed::measureAhead(qint64 budgetNsecs)
{
    // Sizing the sections to their contents measures the first rows of the list; measured
    // while the walk still runs, the sizing at its end finds them remembered.
    const int toMeasure = std::min(m_list->topLevelItemCount(), m_list->header()->resizeContentsPrecision());
    if (m_measuredRows >= toMeasure)
        return;
    const QVector<int> columns = sizedColumns();
    if (columns.isEmpty())
        return;
    const QAbstractItemModel *model = m_list->model();
    const auto *cache = qobject_cast<const SizeHintCacheDelegate *>(m_list->itemDelegate());
    // A section with a delegate of its own is measured by that one.
    for (int column : columns) {
        if (m_list->itemDelegateForColumn(column))
            cache = nullptr;
    }
    QElapsedTimer budget;
    budget.start();
    // The view builds its options anew for every cell it is asked about, a tenth of the time
    // spent here; with no event between the cells they stay the same, and the cache measures
    // the rest of the slice with the options of its first row.
    const int firstRow = m_measuredRows;
    for (; m_measuredRows < toMeasure && budget.nsecsElapsed() < budgetNsecs; ++m_measuredRows) {
        for (int column : columns) {
            const QModelIndex cell = model->index(m_measuredRows, column);
            if (!cache || m_measuredRows == firstRow)
                m_list->sizeHintForIndex(cell);
            else
                cache->sizeHintWithLastOptions(cell);
        }
    }
}

QVector<int> ResultFeed::sizedColumns() const
{
    // The sizing measures the sections that show, except the one that stretches to the list's
    // width.
    const QHeaderView *header = m_list->header();
    int stretched = -1;
    if (header->stretchLastSection()) {
        for (int visual = header->count() - 1; visual >= 0 && stretched < 0; --visual) {
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                stretched = header->logicalIndex(visual);
        }
    }
    QVector<int> columns;
    for (int column = 0; column < m_list->columnCount(); ++column) {
        if (column != stretched && !header->isSectionHidden(column))
            columns.append(column);
    }
    return columns;
}

bool ResultFeed::flush()
{
    // The previous list's rows are freed once the outcome is reported: freed beside the walk,
    // they took CPU time from it wherever the two share cores, and freed after its end they
    // delayed the outcome.
    if (!m_isOutcomeReported)
        m_discardedRows.holdBack();
    // The hand-over started the view's relayout of the whole list, which is due at once: this
    // call comes in the same pass, right after it, and leaves the next slice, or the end of the
    // search with its sizing of the sections, to a pass of its own.
    if (m_isRelayoutDue) {
        m_isRelayoutDue = false;
        m_flushTimer.start(0);
        return false;
    }
    if (m_isOutcomeReported) {
        freeSpentRecords();
        if (!m_spentRecords.isEmpty())
            m_flushTimer.start(0);
        return false;
    }
    if (isReadyToFinish())
        return true;
    if (m_isWalkEnded && m_pendingRecords.size() <= FLUSH_BATCH_ROWS)
        makePendingRows(-1);
    else
        makePendingRows(m_isViewFilled ? SLICE_NSECS : FIRST_SLICE_NSECS);
    const bool due = m_pendingRecords.isEmpty() || isEager()
        || m_sinceHandOver.elapsed() >= handOverInterval()
        || m_pendingRows.size() >= batchRows();
    const bool handOver = !m_pendingRows.isEmpty() && due;
    if (handOver) {
        handOverRows();
        if (!m_isWalkEnded)
            measureAhead(MEASURE_NSECS);
    }
    // Started after the view's relayout timer, the flush timer fires after it in the same pass.
    // With nothing waiting, the next records start it at the hand-over interval instead.
    m_isRelayoutDue = handOver && m_list->topLevelItemCount() >= OWN_PASS_RELAYOUT_ROWS
        && (m_isWalkEnded || !m_pendingRecords.isEmpty());
    if (m_isRelayoutDue)
        m_flushTimer.start(0);
    else if (!m_pendingRecords.isEmpty())
        m_flushTimer.start(handOver ? SLICE_GAP_MS : 0);
    return !m_isRelayoutDue && isReadyToFinish();
}

bool ResultFeed::isReadyToFinish() const
{
    // A short list's last rows are left to finish(), right after this pass; a long one's last
    // hand-over still gets a pass of its own and its relayout another.
    if (!m_isWalkEnded || m_pendingRecords.size() > FLUSH_BATCH_ROWS)
        return false;
    return m_list->topLevelItemCount() < OWN_PASS_RELAYOUT_ROWS
        || (m_pendingRecords.isEmpty() && m_pendingRows.isEmpty());
}

void ResultFeed::finish()
{
    makePendingRows(-1);
    if (!m_pendingRows.isEmpty())
        handOverRows();
}

void ResultFeed::outcomeReported()
{
    // Freed only now: the records' blocks belong to the walk thread's heap arena (see
    // makePendingRows()), and freeing them before the outcome would hold it up.
    m_isOutcomeReported = true;
    if (!m_spentRecords.isEmpty())
        m_flushTimer.start(0);
}

void ResultFeed::clear()
{
    qDeleteAll(m_pendingRecords);
    m_pendingRecords.clear();
    qDeleteAll(m_spentRecords);
    m_spentRecords.clear();
    m_discardedRows.dispose(m_pendingRows);
    m_pendingRows.clear();
    // The rows leave the list in one step; they are freed afterwards, between event-loop passes.
    m_discardedRows.dispose(m_list->invisibleRootItem()->takeChildren());
}
