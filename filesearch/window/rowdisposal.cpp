#include "rowdisposal.h"

#include "guislices.h"
#include "resultrow.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimerEvent>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {
using GuiSlices::SLICE_NSECS;
constexpr int ROWS_PER_CLOCK_READ = 256;
// Rows ahead of the one being freed whose memory is asked for.
constexpr size_t AHEAD = 16;
constexpr int LARGE_BLOCK = 4096;
// The first slice waits a moment, and a search holds it back for as long again at each of its
// passes: the first rows of its walk go in and show before the old ones are freed.
constexpr int FIRST_SLICE_DELAY_MS = 50;
// A long search holds the old rows back no longer than this after they left their list: their
// memory is not kept for the whole of a slow walk.
constexpr qint64 LONGEST_HOLD_MS = 1000;
} // namespace

RowDisposal::RowDisposal(QObject *parent)
    : QObject(parent)
{
}

RowDisposal::~RowDisposal()
{
    qDeleteAll(m_rows);
}

bool RowDisposal::releaseFiles(const QElapsedTimer &slice, qint64 nsecs)
{
    if (m_byFile.empty() && m_filesReleased == 0) {
        // Read once in the rows' own order, then sorted as a table.
        m_byFile.reserve(size_t(m_rows.size()));
        for (QTreeWidgetItem *row : qAsConst(m_rows))
            m_byFile.emplace_back(ResultRow::fileAddress(row), row);
        std::sort(m_byFile.begin(), m_byFile.end());
        return false;
    }
    while (m_filesReleased < m_byFile.size()) {
        const size_t end = std::min(m_byFile.size(), m_filesReleased + size_t(ROWS_PER_CLOCK_READ));
        for (; m_filesReleased < end; ++m_filesReleased) {
            // The rows are visited out of their order in memory: each is asked for ahead.
            if (m_filesReleased + AHEAD < m_byFile.size()) {
                __builtin_prefetch(m_byFile[m_filesReleased + AHEAD].second);
                __builtin_prefetch(reinterpret_cast<const void *>(m_byFile[m_filesReleased + AHEAD].first));
            }
            ResultRow::releaseFile(m_byFile[m_filesReleased].second);
        }
        if (slice.nsecsElapsed() >= nsecs)
            return false;
    }
    return true;
}

void RowDisposal::dispose(const QList<QTreeWidgetItem *> &rows)
{
    if (rows.isEmpty())
        return;
    m_rows.append(rows);
    m_isSorted = false;
    // Rows taken in now have their files freed with the rows themselves.
    m_byFile.clear();
    m_filesReleased = 0;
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
    // The files' blocks first, then the rows, each in the order they lie in memory: after a sort
    // the list's order is about random there, and freeing in it waited on memory for every block.
    if (releaseFiles(slice, nsecs)) {
        if (!m_isSorted) {
            std::sort(m_rows.begin(), m_rows.end());
            m_isSorted = true;
        }
        // Freed from the back, so the list never moves what is left.
        while (!m_rows.isEmpty()) {
            for (int i = 0; i < ROWS_PER_CLOCK_READ && !m_rows.isEmpty(); ++i)
                delete m_rows.takeLast();
            if (slice.nsecsElapsed() >= nsecs)
                break;
        }
    }
    if (m_rows.isEmpty()) {
        m_timer.stop();
        m_rows = QList<QTreeWidgetItem *>();
        m_byFile = std::vector<std::pair<quintptr, QTreeWidgetItem *>>();
        m_filesReleased = 0;
    }
    // glibc keeps small freed blocks apart until the next request for a large block, and then
    // merges all of them at once: tens of milliseconds after a long list, in whatever comes
    // next. One large block asked for here makes each slice merge what it freed.
    const QByteArray large(LARGE_BLOCK, Qt::Uninitialized);
    Q_UNUSED(large)
}
