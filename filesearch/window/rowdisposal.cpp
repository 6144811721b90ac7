#include "rowdisposal.h"

#include "guislices.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimerEvent>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>

namespace {
using GuiSlices::SLICE_NSECS;
constexpr int ROWS_PER_CLOCK_READ = 256;
constexpr int LARGE_BLOCK = 4096;
// The first slice waits a moment, and a search holds it back for as long again at each of its
// passes: the first rows of its walk go in and show before the old ones are freed.
constexpr int FIRST_SLICE_DELAY_MS = 50;
// A long search holds the old rows back no longer than this after they left their list: their
// memory is not kept for the whole of a slow walk.
constexpr qint64 LONGEST_HOLD_MS = 1000;
// Rows whose order breaks at more than one place in this many are put in order before they go.
constexpr int SCATTERED_SHARE = 64;

// Whether rows lie out of the order of their addresses at more than a few places: the blocks of
// their store, in whatever order they lie, each put one there.
bool isScattered(const QList<QTreeWidgetItem *> &rows)
{
    int descents = 0;
    for (int i = 1; i < rows.size(); ++i)
        descents += std::less<const QTreeWidgetItem *>()(rows.at(i), rows.at(i - 1)) ? 1 : 0;
    return descents > rows.size() / SCATTERED_SHARE;
}
} // namespace

RowDisposal::RowDisposal(QObject *parent)
    : QObject(parent)
{
}

RowDisposal::~RowDisposal()
{
    qDeleteAll(m_rows);
}

void RowDisposal::dispose(const QList<QTreeWidgetItem *> &rows)
{
    if (rows.isEmpty())
        return;
    m_rows.append(rows);
    m_isSorted = false;
    m_sinceDisposed.start();
    if (!m_timer.isActive())
        m_timer.start(FIRST_SLICE_DELAY_MS, this);
}

void RowDisposal::holdBack()
{
    if (!m_rows.isEmpty() && m_sinceDisposed.isValid() && m_sinceDisposed.elapsed() < LONGEST_HOLD_MS)
        m_timer.start(FIRST_SLICE_DELAY_MS, this);
}

void RowDisposal::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    freeSlice(SLICE_NSECS);
    if (!m_rows.isEmpty())
        m_timer.start(0, this);
}

void RowDisposal::freeSlice(qint64 nsecs)
{
    QElapsedTimer slice;
    slice.start();
    // Freed in the order the rows lie in memory. A list's rows stay where they were made, in its
    // order within each block of their store, while their files move between them with a sort;
    // only rows that moved themselves (a sort while a deletion ran) lie at random, and freeing
    // those in the list's order waited on memory for every row.
    if (!m_isSorted) {
        if (isScattered(m_rows))
            std::sort(m_rows.begin(), m_rows.end());
        m_isSorted = true;
        if (slice.nsecsElapsed() >= nsecs)
            return;
    }
    // Freed from the back, so the list never moves what is left.
    while (!m_rows.isEmpty()) {
        for (int i = 0; i < ROWS_PER_CLOCK_READ && !m_rows.isEmpty(); ++i)
            delete m_rows.takeLast();
        if (slice.nsecsElapsed() >= nsecs)
            break;
    }
    if (m_rows.isEmpty()) {
        m_timer.stop();
        m_rows = QList<QTreeWidgetItem *>();
    }
    // glibc keeps small freed blocks apart until the next request for a large block, and then
    // merges all of them at once: tens of milliseconds after a long list, in whatever comes
    // next. One large block asked for here makes each slice merge what it freed.
    const QByteArray large(LARGE_BLOCK, Qt::Uninitialized);
    Q_UNUSED(large)
}
