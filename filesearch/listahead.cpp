#include "listahead.h"

#include <QFile>
#include <QThread>

#include <algorithm>

#include <sched.h>

namespace {

const int MAX_HELPERS = 7;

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
    const int helpers = enabled ? std::min(usableCores() - 1, MAX_HELPERS) : 0;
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

void ListAhead::help(int index)
{
    ListingRules rules = m_rules;
    rules.filter = m_helperFilters[size_t(index)].get();
    rules.stop.drop = &m_drop;
    QMutexLocker locker(&m_lock);
    while (!m_stopping) {
        if (m_known.empty() || m_ahead >= MAX_AHEAD) {
            ++m_idle;
            m_work.wait(&m_lock);
            --m_idle;
            continue;
        }
        std::pop_heap(m_known.begin(), m_known.end(), entersLater);
        const std::shared_ptr<WalkDir> dir = std::move(m_known.back());
        m_known.pop_back();
        int state = WalkDir::Unclaimed;
        // The walk may have got to it first.
        if (!dir->state().compare_exchange_strong(state, WalkDir::Claimed,
                                                  std::memory_order_acquire))
            continue;
        ++m_ahead;
        dir->setListedAhead();
        locker.unlock();
        listHere(*dir, rules);
        locker.relock();
    }
}
