#include "listahead.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

#include <sched.h>

namespace {

const int MAX_HELPERS = 7;
// How long a helper without work watches for more before it sleeps.
const qint64 SPIN_NSECS = 50 * 1000;

// QThread::idealThreadCount counts the machine's cores, also those the process may not run on
// (taskset, container limits); helpers squeezed onto too few cores slow the walk down.
int usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return QThread::idealThreadCount();
}

// The heap's order: the directory that the walk enters first is on top.
bool entersLater(const std::shared_ptr<WalkDir> &a, const std::shared_ptr<WalkDir> &b)
{
    return b->comesBefore(*a);
}

} // namespace

ListAhead::ListAhead(const WalkRequest &request, bool enabled, const std::atomic<bool> *cancel)
    : m_filter(request)
{
    m_rules.noSymlinks = request.isNoSymlink;
    m_rules.filter = &m_filter;
    m_rules.stop.cancel = cancel;
    // The walk's own thread takes one core.
    const int cores = usableCores();
    const int helpers = enabled ? std::min(cores - 1, MAX_HELPERS) : 0;
    // A helper watching for work keeps its core busy: only where cores are left over.
    m_spinNsecs = cores > helpers + 1 ? SPIN_NSECS : 0;
    for (int i = 0; i < helpers; ++i) {
        m_helperFilters.push_back(std::make_unique<WalkFilter>(request));
        m_helpers.push_back(QThread::create([this, i] { help(i); }));
    }
    for (QThread *helper : m_helpers)
        helper->start();
}

ListAhead::~ListAhead()
{
    finish();
}

std::shared_ptr<WalkDir> ListAhead::startAt(const QString &path)
{
    return std::make_shared<WalkDir>(path, QFile::encodeName(path));
}

void ListAhead::finish()
{
    {
        QMutexLocker locker(&m_lock);
        m_stopping = true;
        // Listings under way are no longer wanted.
        m_drop.store(true, std::memory_order_relaxed);
        m_known.clear();
        m_work.wakeAll();
    }
    for (QThread *helper : m_helpers) {
        helper->wait();
        delete helper;
    }
    m_helpers.clear();
}

void ListAhead::offer(WalkDir &dir)
{
    for (const std::shared_ptr<WalkDir> &subdir : dir.subdirs()) {
        m_known.push_back(subdir);
        std::push_heap(m_known.begin(), m_known.end(), entersLater);
    }
    m_offers.fetch_add(1, std::memory_order_relaxed);
    const int wake = std::min(m_idle, int(dir.subdirs().size()));
    for (int i = 0; i < wake; ++i)
        m_work.wakeOne();
}

void ListAhead::listHere(WalkDir &dir, const ListingRules &rules)
{
    dir.list(rules, &m_openDirs, MAX_OPEN_DIRS);
    if (m_helpers.empty()) {
        dir.state().store(WalkDir::Listed, std::memory_order_relaxed);
        return;
    }
    QMutexLocker locker(&m_lock);
    if (!m_stopping)
        offer(dir);
    // Under the lock, so the walk cannot miss the wake-up between its look and its wait.
    dir.state().store(WalkDir::Listed, std::memory_order_release);
    if (m_waitingFor == &dir)
        m_listed.wakeAll();
}

void ListAhead::enter(WalkDir &dir)
{
    int state = WalkDir::Unclaimed;
    if (dir.state().compare_exchange_strong(state, WalkDir::Claimed, std::memory_order_acquire)) {
        listHere(dir, m_rules);
        return;
    }
    // A helper has it; the failed exchange above has already seen a finished listing.
    if (state == WalkDir::Claimed) {
        // Meanwhile this thread lists what comes after it, rather than sleep and be woken.
        while (dir.state().load(std::memory_order_acquire) != WalkDir::Listed && listAheadHere())
            ;
    }
    if (dir.state().load(std::memory_order_acquire) != WalkDir::Listed) {
        QMutexLocker locker(&m_lock);
        m_waitingFor = &dir;
        while (dir.state().load(std::memory_order_acquire) != WalkDir::Listed)
            m_listed.wait(&m_lock);
        m_waitingFor = nullptr;
    }
    if (dir.isListedAhead()) {
        QMutexLocker locker(&m_lock);
        if (m_ahead-- == MAX_AHEAD && m_idle > 0)
            m_work.wakeOne();
    }
}

void ListAhead::waitForOffer(int offersSeen) const
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 1;; ++i) {
        if (m_offers.load(std::memory_order_relaxed) != offersSeen
            || (i % 64 == 0 && timer.nsecsElapsed() > m_spinNsecs))
            return;
        QThread::yieldCurrentThread();
    }
}

bool ListAhead::listAheadHere()
{
    std::shared_ptr<WalkDir> next;
    {
        QMutexLocker locker(&m_lock);
        if (!claimNext(&next))
            return false;
    }
    listHere(*next, m_rules);
    return true;
}

bool ListAhead::claimNext(std::shared_ptr<WalkDir> *claimed)
{
    while (!m_known.empty() && m_ahead < MAX_AHEAD) {
        std::pop_heap(m_known.begin(), m_known.end(), entersLater);
        std::shared_ptr<WalkDir> dir = std::move(m_known.back());
        m_known.pop_back();
        int state = WalkDir::Unclaimed;
        // The walk may have got to it first.
        if (dir->state().compare_exchange_strong(state, WalkDir::Claimed,
                                                 std::memory_order_acquire)) {
            ++m_ahead;
            dir->setListedAhead();
            *claimed = std::move(dir);
            return true;
        }
    }
    return false;
}

void ListAhead::help(int index)
{
    ListingRules rules = m_rules;
    rules.filter = m_helperFilters[size_t(index)].get();
    rules.stop.drop = &m_drop;
    QMutexLocker locker(&m_lock);
    while (!m_stopping) {
        std::shared_ptr<WalkDir> dir;
        if (!claimNext(&dir)) {
            // Directories come in bursts a few microseconds apart, and a sleeper costs a
            // wake-up call per directory: watch for the next offer for a moment first.
            const int offers = m_offers.load(std::memory_order_relaxed);
            if (m_spinNsecs > 0) {
                locker.unlock();
                waitForOffer(offers);
                locker.relock();
            }
            // Offers are counted under the lock: one made since it looked, or a stop, would
            // wake nobody once it sleeps.
            if (m_stopping || m_offers.load(std::memory_order_relaxed) != offers)
                continue;
            ++m_idle;
            m_work.wait(&m_lock);
            --m_idle;
            continue;
        }
        locker.unlock();
        listHere(*dir, rules);
        locker.relock();
    }
}
