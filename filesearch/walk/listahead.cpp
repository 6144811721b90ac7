#include "listahead.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

#include <sched.h>
#include <sys/resource.h>

// A directory opened again takes the place of one that no listing uses: each thread that
// lists uses one at a time.
static_assert(ListAhead::MAX_OPEN_DIRS > ListAhead::MAX_HELPERS + 1, "room for every listing");

namespace {

// Measured on a tree of 100,000 files. On two cores a single helper and the walk take turns,
// each turn a sleep and a wake-up: (a) 84 ms, against 72 with three helpers and 92 with none.
// Helpers that list from the page cache gain up to about seven, then lose to each other;
// helpers that wait for the disk keep more reads in flight: cold, (a) took 340 ms with seven,
// about 250 with fifteen and 180 with 23 (ListAhead::MAX_HELPERS) or 31.
const int MIN_HELPERS = 3;
const int MAX_BUSY_HELPERS = 7;
// Listings watched by the helpers before it is decided whether they wait for the disk.
const int LISTINGS_TO_DECIDE = 16;
// How long a helper without work watches for more before it sleeps.
const qint64 SPIN_NSECS = 50 * 1000;

// How often this thread has given up the processor of its own accord: to wait for the disk,
// in a listing, which takes no lock. Being preempted on a busy machine does not count.
long voluntarySwitches()
{
    struct rusage usage;
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// The heap's order: the directory that the walk enters first is on top.
bool entersLater(const std::shared_ptr<WalkDir> &a, const std::shared_ptr<WalkDir> &b)
{
    return b->comesBefore(*a);
}

} // namespace

// QThread::idealThreadCount counts the machine's cores, also those the process may not run on
// (taskset, container limits): one core has no room for a helper at all.
int ListAhead::usableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return QThread::idealThreadCount();
}

ListAhead::ListAhead(const WalkRequest &request, bool enabled, const std::atomic<bool> *cancel)
    : m_request(request)
    , m_filter(request)
    , m_cores(usableCores())
    // The walk's own thread takes one core.
    , m_hasHelpers(enabled && m_cores > 1)
{
    m_rules.noSymlinks = request.isNoSymlink;
    m_rules.filter = &m_filter;
    m_rules.stop.cancel = cancel;
    if (!m_hasHelpers)
        return;
    const int helpers = std::min(std::max(m_cores - 1, MIN_HELPERS), MAX_BUSY_HELPERS);
    // A helper watching for work keeps its core busy: only where cores are left over.
    m_spinNsecs.store(m_cores > helpers + 1 ? SPIN_NSECS : 0, std::memory_order_relaxed);
    QMutexLocker locker(&m_lock);
    addHelpers(helpers);
}

void ListAhead::addHelpers(int count)
{
    for (int i = 0; i < count; ++i) {
        m_helperFilters.push_back(std::make_unique<WalkFilter>(m_request));
        const WalkFilter *filter = m_helperFilters.back().get();
        m_helpers.push_back(QThread::create([this, filter] { help(filter); }));
        m_helpers.back()->start();
    }
}

void ListAhead::noteWait(bool waited)
{
    ++m_watchedListings;
    if (waited)
        ++m_waitedListings;
    if (m_watchedListings < LISTINGS_TO_DECIDE)
        return;
    // Helpers that wait for the disk hardly use a core: more of them keep more reads in
    // flight. Decided once per walk.
    m_decided = true;
    if (m_waitedListings * 4 >= m_watchedListings && !m_stopping) {
        m_spinNsecs.store(0, std::memory_order_relaxed);
        addHelpers(std::min(2 * m_cores, MAX_HELPERS) - int(m_helpers.size()));
    }
}

ListAhead::~ListAhead()
{
    finish();
}

std::shared_ptr<WalkDir> ListAhead::startAt(const QString &path)
{
    return std::make_shared<WalkDir>(path, QFile::encodeName(path), &m_handles);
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

int ListAhead::listedAhead()
{
    QMutexLocker locker(&m_lock);
    return m_ahead;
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

void ListAhead::listHere(WalkDir &dir, const ListingRules &rules, bool watched)
{
    const long switches = watched ? voluntarySwitches() : 0;
    dir.list(rules);
    if (!m_hasHelpers) {
        decideEntry(dir);
        dir.state().store(WalkDir::Listed, std::memory_order_relaxed);
        return;
    }
    const bool waited = watched && voluntarySwitches() != switches;
    QMutexLocker locker(&m_lock);
    if (watched && !m_decided)
        noteWait(waited);
    if (!dir.isListedAhead()) {
        // The walk's own listing is decided on in the same hold of the lock.
        if (decideEntry(dir) && !m_stopping)
            offer(dir);
    } else if (dir.isSkipped()) {
        // The walk skipped a directory above it while it was listed.
        giveBack(1);
        dir.release();
    } else if (!m_stopping && !isSkippedLater(dir)) {
        offer(dir);
    }
    // Under the lock, so the walk cannot miss the wake-up between its look and its wait.
    dir.state().store(WalkDir::Listed, std::memory_order_release);
    if (m_waitingFor == &dir)
        m_listed.wakeAll();
}

void ListAhead::enter(WalkDir &dir)
{
    int state = WalkDir::Unclaimed;
    if (dir.state().compare_exchange_strong(state, WalkDir::Claimed, std::memory_order_acquire)) {
        listHere(dir, m_rules, false);
        return;
    }
    QMutexLocker locker(&m_lock);
    // A helper has it; the failed exchange above has already seen a finished listing.
    if (state == WalkDir::Claimed) {
        m_waitingFor = &dir;
        while (dir.state().load(std::memory_order_acquire) != WalkDir::Listed)
            m_listed.wait(&m_lock);
        m_waitingFor = nullptr;
    }
    if (dir.isListedAhead())
        giveBack(1);
    decideEntry(dir);
}

namespace {

EnteredDir identityOf(const WalkDir &dir)
{
    return {quint64(dir.device()), quint64(dir.inode())};
}

} // namespace

bool ListAhead::decideEntry(WalkDir &dir)
{
    if (!dir.isEntered())
        return true;
    if (!dir.isThroughLink() && !m_enteredHashed) {
        m_enteredList.push_back(identityOf(dir));
        return true;
    }
    QSet<EnteredDir> &entered = enteredSet();
    const int known = entered.size();
    entered.insert(identityOf(dir));
    if (entered.size() != known || !dir.isThroughLink())
        return true;
    skip(dir);
    return false;
}

bool ListAhead::isSkippedLater(const WalkDir &dir)
{
    // The walk decides later, when the set holds at least what it holds now.
    return dir.isThroughLink() && dir.isEntered() && enteredSet().contains(identityOf(dir));
}

QSet<EnteredDir> &ListAhead::enteredSet()
{
    if (!m_enteredHashed) {
        m_entered.reserve(int(m_enteredList.size()));
        for (const EnteredDir &entered : m_enteredList)
            m_entered.insert(entered);
        m_enteredList = std::vector<EnteredDir>();
        m_enteredHashed = true;
    }
    return m_entered;
}

void ListAhead::skip(WalkDir &dir)
{
    std::vector<std::shared_ptr<WalkDir>> below = std::move(dir.subdirs());
    dir.release();
    int listedBelow = 0;
    while (!below.empty()) {
        const std::shared_ptr<WalkDir> at = std::move(below.back());
        below.pop_back();
        at->markSkipped();
        // One still unclaimed is passed over when a helper comes to it; one being listed is
        // freed by its helper, under this lock.
        if (at->state().load(std::memory_order_acquire) != WalkDir::Listed)
            continue;
        ++listedBelow;
        for (std::shared_ptr<WalkDir> &subdir : at->subdirs())
            below.push_back(std::move(subdir));
        at->release();
    }
    giveBack(listedBelow);
}

void ListAhead::giveBack(int count)
{
    const bool wasFull = m_ahead >= MAX_AHEAD;
    m_ahead -= count;
    if (!wasFull || m_ahead >= MAX_AHEAD)
        return;
    const int wake = std::min(m_idle, MAX_AHEAD - m_ahead);
    for (int i = 0; i < wake; ++i)
        m_work.wakeOne();
}

void ListAhead::waitForOffer(int offersSeen) const
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 1;; ++i) {
        if (m_offers.load(std::memory_order_relaxed) != offersSeen
            || (i % 64 == 0 && timer.nsecsElapsed() > m_spinNsecs.load(std::memory_order_relaxed)))
            return;
        QThread::yieldCurrentThread();
    }
}

bool ListAhead::claimNext(std::shared_ptr<WalkDir> *claimed)
{
    while (!m_known.empty() && m_ahead < MAX_AHEAD) {
        std::pop_heap(m_known.begin(), m_known.end(), entersLater);
        std::shared_ptr<WalkDir> dir = std::move(m_known.back());
        m_known.pop_back();
        if (dir->isSkipped())
            continue;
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

void ListAhead::help(const WalkFilter *filter)
{
    ListingRules rules = m_rules;
    rules.filter = filter;
    rules.stop.drop = &m_drop;
    QMutexLocker locker(&m_lock);
    while (!m_stopping) {
        std::shared_ptr<WalkDir> dir;
        if (!claimNext(&dir)) {
            // Directories come in bursts a few microseconds apart, and a sleeper costs a
            // wake-up call per directory: watch for the next offer for a moment first.
            const int offers = m_offers.load(std::memory_order_relaxed);
            if (m_spinNsecs.load(std::memory_order_relaxed) > 0) {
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
        const bool watched = !m_decided;
        locker.unlock();
        listHere(*dir, rules, watched);
        locker.relock();
    }
}
