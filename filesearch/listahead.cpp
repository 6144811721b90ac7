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

// Freed by the pool after run(); its share keeps the job, semaphore included, alive until then.
class ListingRunner : public QRunnable
{
public:
    explicit ListingRunner(std::shared_ptr<ListingJob> job)
        : m_job(std::move(job))
    {
    }

    void run() override
    {
        {
            QMutexLocker locker(&m_job->queuedLock);
            m_job->queued = nullptr;
        }
        m_job->list();
        m_job->done.release();
    }

private:
    const std::shared_ptr<ListingJob> m_job;
};

} // namespace

ListingJob::ListingJob(const QByteArray &dirPath, bool skipSymlinks, bool wantAllMeta)
    : path(dirPath)
    , noSymlinks(skipSymlinks)
    , allMeta(wantAllMeta)
{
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
    // Listings not yet taken are no longer wanted, and the walk is over only when no helper
    // works for it any more.
    m_pool.clear();
    m_pool.waitForDone();
}

bool ListAhead::hasRoom() const
{
    return m_pool.maxThreadCount() > 0 && m_outstanding < MAX_OUTSTANDING;
}

ListAhead::Ticket ListAhead::start(const QByteArray &path)
{
    auto ticket = std::make_shared<ListingJob>(path, m_noSymlinks, m_allMeta);
    auto *runner = new ListingRunner(ticket);
    ticket->queued = runner; // before the pool has it, so no lock is needed
    m_pool.start(runner);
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
    bool takenBack = false;
    {
        QMutexLocker locker(&ticket->queuedLock);
        // Taken back, the runnable is this thread's to free.
        takenBack = ticket->queued && m_pool.tryTake(ticket->queued);
        if (takenBack)
            delete ticket->queued;
        ticket->queued = nullptr;
    }
    // Not started yet: this thread would only wait for it, so it lists it itself.
    if (takenBack)
        ticket->list();
    else
        ticket->done.acquire();
    m_current = std::move(ticket);
    return m_current->listing;
}
