#include "listahead.h"

#include <QThread>

#include <sched.h>

namespace {

// Measured on a tree of 100,000 files: one helper is slower than none (the hand-over costs
// more than it overlaps), two gain, four gain most, eight no more than four.
const int MIN_HELPERS = 2;
const int MAX_HELPERS = 4;

// QThread::idealThreadCount counts the machine's cores, also those the process may not run on
// (taskset, container limits); helpers squeezed onto too few cores slow the walk down.
int usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return QThread::idealThreadCount();
}

} // namespace

ListingTask::ListingTask(const QByteArray &path, bool noSymlinks, bool allMeta)
    : m_path(path)
    , m_noSymlinks(noSymlinks)
    , m_allMeta(allMeta)
{
    setAutoDelete(false);
}

void ListingTask::run()
{
    listing.list(m_path, m_noSymlinks, m_allMeta);
    done.release();
}

ListAhead::ListAhead(bool noSymlinks, bool allMeta)
    : m_noSymlinks(noSymlinks)
    , m_allMeta(allMeta)
{
    // The walk's own thread takes one core; without enough to spare, it lists everything itself.
    const int helpers = qMin(usableCores() - 1, MAX_HELPERS);
    m_pool.setMaxThreadCount(allMeta && helpers >= MIN_HELPERS ? helpers : 0);
}

ListAhead::~ListAhead()
{
    finish();
}

void ListAhead::finish()
{
    // Tasks not yet taken belong to the walk's pending list; none may still run once it goes.
    m_pool.clear();
    m_pool.waitForDone();
}

bool ListAhead::hasRoom() const
{
    return m_pool.maxThreadCount() > 0 && m_outstanding < MAX_OUTSTANDING;
}

ListAhead::Ticket ListAhead::start(const QByteArray &path)
{
    Ticket ticket(new ListingTask(path, m_noSymlinks, m_allMeta));
    m_pool.start(ticket.get());
    ++m_outstanding;
    return ticket;
}

DirListing &ListAhead::take(Ticket ticket, const QByteArray &path)
{
    if (!ticket) {
        m_local.list(path, m_noSymlinks, m_allMeta);
        return m_local;
    }
    --m_outstanding;
    // Not started yet: this thread would only wait for it, so it lists it itself.
    if (m_pool.tryTake(ticket.get()))
        ticket->run();
    ticket->done.acquire();
    m_current = std::move(ticket);
    return m_current->listing;
}
