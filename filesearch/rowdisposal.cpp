#include "rowdisposal.h"

#include <QElapsedTimer>
#include <QTimerEvent>
#include <QTreeWidgetItem>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Short enough that input and painting go on; long enough that a long list goes within a second.
constexpr qint64 SLICE_NSECS = 4 * 1000 * 1000;
constexpr int ROWS_PER_CLOCK_READ = 256;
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
#ifdef __GLIBC__
    // glibc keeps small freed blocks apart until a large block is asked for or freed, and then
    // merges all of them in one go: tens of milliseconds after a long list. Merged here, each
    // slice pays for its own, and the memory goes back to the system.
    malloc_trim(0);
#endif
}
