#include "rowdisposal.h"

#include "guislices.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimerEvent>
#include <QTreeWidgetItem>

namespace {
using GuiSlices::SLICE_NSECS;
constexpr int ROWS_PER_CLOCK_READ = 256;
constexpr int LARGE_BLOCK = 4096;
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
    if (!m_timer.isActive())
        m_timer.start(0, this);
}

void RowDisposal::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    QElapsedTimer slice;
    slice.start();
    // Freed from the back, so the list never moves what is left.
    while (!m_rows.isEmpty()) {
        for (int i = 0; i < ROWS_PER_CLOCK_READ && !m_rows.isEmpty(); ++i)
            delete m_rows.takeLast();
        if (slice.nsecsElapsed() >= SLICE_NSECS)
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
