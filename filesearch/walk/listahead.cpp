#include "listahead.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <iterator>

#include <sched.h>
#include <sys/resource.h>

// A directory opened again takes the place of one that no listing uses: each thread that
// lists uses one at a time.
static_assert(ListAhead::MAX_OPEN_DIRS > ListAhead::MAX_HELPERS + 1, "room for every listing");

namespace {

// How long a helper without work watches for more before it sleeps.
const qint64 SPIN_NSECS = 50 * 1000;
// Threads that stat the files of one huge directory: like helpers that list from the page
// cache, more than about this many lose to each other.
const int MAX_STAT_THREADS = 8;
// Room freed below the bound of directories listed ahead before helpers stopped by it go on.
const int ROOM_BATCH = ListAhead::MAX_AHEAD / 4;
// Listings ahead that one woken helper is given room for.
const int ROOM_PER_WAKE = 16;
// How long the walk watches a directory that a helper lists before it sleeps until it is done.
const qint64 WALK_SPIN_NSECS = 100 * 1000;
// Directories the walk has gone through that are handed to the helpers in one hold of the lock.
const size_t LEAVE_BATCH = 16;

// The number of the helper running on this thread; -1 on any other.
thread_local int ownHelper = -1;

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

FileIdentity identityOf(const WalkDir &dir)
{
    return {quint64(dir.device()), quint64(dir.inode())};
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
    , m_sizing(HelperSizing::forCores(m_cores))
    , m_hasHelpers(enabled && m_sizing.helpers > 0)
    , m_helpersFree(m_hasHelpers && m_sizing.helpersFree)
    , m_shared(m_sizing.waits)
{
    m_rules.noSymlinks = request.isNoSymlink;
    m_rules.filter = &m_filter;
    m_rules.stop.cancel = cancel;
    if (!m_hasHelpers)
        return;
    m_rules.statThreads = std::min(m_sizing.helpers + 1, MAX_STAT_THREADS);
    // A helper watching for work keeps its core busy: only where cores are left over.
    m_spinNsecs.store(m_cores > m_sizing.helpers + 1 ? SPIN_NSECS : 0, std::memory_order_relaxed);
}

ListAhead::~ListAhead()
{
    finish();
}

void ListAhead::addHelpers(int count, const Lock &)
{
    for (int i = 0; i < count; ++i) {
        m_shared.helperFilters.push_back(std::make_unique<WalkFilter>(m_request));
        const WalkFilter *filter = m_shared.helperFilters.back().get();
        const int helper = int(m_shared.helpers.size());
        m_shared.helpers.emplace_back([this, helper, filter] { help(helper, filter); });
    }
    m_shared.left.resize(m_shared.helpers.size());
}

std::shared_ptr<WalkDir> ListAhead::startAt(const QString &path)
{
    return std::make_shared<WalkDir>(path, QFile::encodeName(path), &m_handles);
}

void ListAhead::finish()
{
    std::vector<std::thread> helpers;
    {
        const Lock lock(m_lock);
        m_shared.stopping = true;
        // Listings under way are no longer wanted.
        m_drop.store(true, std::memory_order_relaxed);
        m_shared.known.clear();
        helpers.swap(m_shared.helpers);
        m_work.notify_all();
    }
    for (std::thread &helper : helpers)
        helper.join();
    // No helper is left to contend for the heaps.
    std::vector<std::vector<std::shared_ptr<WalkDir>>> left;
    {
        const Lock lock(m_lock);
        left.swap(m_shared.left);
        m_shared.leftCount = 0;
    }
    for (std::vector<std::shared_ptr<WalkDir>> &dirs : left)
        freeAll(dirs);
    freeAll(m_leaving);
}

void ListAhead::leave(std::shared_ptr<WalkDir> dir)
{
    if (!m_helpersFree || dir->heapOwner() < 0) {
        dir->release();
        return;
    }
    m_leaving.push_back(std::move(dir));
    if (m_leaving.size() < LEAVE_BATCH)
        return;
    {
        const Lock lock(m_lock);
        if (!m_shared.stopping && m_shared.leftCount + m_leaving.size() <= size_t(MAX_LEFT)) {
            for (std::shared_ptr<WalkDir> &left : m_leaving)
                m_shared.left[size_t(left->heapOwner())].push_back(std::move(left));
            m_shared.leftCount += m_leaving.size();
            m_leaving.clear();
            // Helpers asleep for want of listings would otherwise leave it to grow to the cap;
            // only the owners free their own.
            if (m_shared.leftCount >= size_t(MAX_LEFT) / 2 && m_shared.idle > 0
                && !m_shared.roomWanted)
                m_work.notify_all();
            return;
        }
    }
    freeAll(m_leaving);
}

void ListAhead::freeLeft(int helper, Lock &lock)
{
    std::vector<std::shared_ptr<WalkDir>> left;
    left.swap(m_shared.left[size_t(helper)]);
    m_shared.leftCount -= left.size();
    lock.unlock();
    freeAll(left);
    lock.lock();
}

void ListAhead::freeAll(std::vector<std::shared_ptr<WalkDir>> &dirs)
{
    // A directory still known to the helpers goes later, but its listing goes now.
    for (const std::shared_ptr<WalkDir> &dir : dirs)
        dir->release();
    dirs.clear();
}

int ListAhead::listedAhead()
{
    const Lock lock(m_lock);
    return m_shared.ahead;
}

int ListAhead::helperCount()
{
    const Lock lock(m_lock);
    return int(m_shared.helpers.size());
}

void ListAhead::offer(WalkDir &dir, bool keepsOne, const Lock &lock)
{
    if (!m_hasHelpers || m_shared.stopping)
        return;
    // A lone subdirectory with nothing else known is where the walk goes next: handed to a
    // helper, it would only be waited for. Down a chain of folders the walk lists alone.
    if (dir.subdirs().empty() || (dir.subdirs().size() == 1 && m_shared.known.empty()))
        return;
    // Started with the first offer: a walk of a chain, or of one folder, needs none.
    if (m_shared.helpers.empty())
        addHelpers(m_sizing.helpers, lock);
    for (const std::shared_ptr<WalkDir> &subdir : dir.subdirs()) {
        m_shared.known.push_back(subdir);
        std::push_heap(m_shared.known.begin(), m_shared.known.end(), entersLater);
    }
    // A helper that goes on with one of them itself calls nobody for that one: down a narrow
    // tree one helper lists level after level, and the others are not woken for nothing.
    const int others = int(dir.subdirs().size()) - (keepsOne ? 1 : 0);
    if (others <= 0)
        return;
    m_offers.fetch_add(1, std::memory_order_relaxed);
    // Helpers stopped by the bound are woken once room is given back, not for offers.
    if (m_shared.roomWanted)
        return;
    const int wake = std::min(m_shared.idle, others);
    for (int i = 0; i < wake; ++i)
        m_work.notify_one();
}

void ListAhead::listHere(WalkDir &dir, const ListingRules &rules, bool watched,
                         std::shared_ptr<WalkDir> *next)
{
    const long switches = watched ? voluntarySwitches() : 0;
    if (dir.isThroughLink()) {
        ListingRules throughLink = rules;
        throughLink.openedCheck = this;
        dir.list(throughLink);
    } else {
        dir.list(rules);
    }
    const bool waited = watched && voluntarySwitches() != switches;
    const Lock lock(m_lock);
    if (watched && !m_shared.diskWaits.isDecided() && m_shared.diskWaits.note(waited)
        && !m_shared.stopping) {
        m_spinNsecs.store(0, std::memory_order_relaxed);
        addHelpers(m_sizing.helpersWhenWaiting - int(m_shared.helpers.size()), lock);
    }
    settle(dir, next != nullptr, lock);
    // Under the lock, so the walk cannot miss the wake-up between its look and its wait.
    dir.state().store(WalkDir::Listed, std::memory_order_release);
    if (m_shared.waitingFor == &dir)
        m_listed.notify_all();
    // In the same hold of the lock, so that no other helper comes between.
    if (next && !m_shared.stopping)
        claimNext(next, lock);
}

void ListAhead::settle(WalkDir &dir, bool keepsOne, const Lock &lock)
{
    if (!dir.isListedAhead()) {
        // The walk's own listing is decided on in the same hold of the lock.
        if (decideEntry(dir, lock))
            offer(dir, keepsOne, lock);
    } else if (dir.isSkipped()) {
        // The walk skipped a directory above it while it was listed.
        giveBack(1, lock);
        dir.release();
    } else if (!isSkippedLater(dir, lock)) {
        offer(dir, keepsOne, lock);
    }
}

void ListAhead::enter(WalkDir &dir)
{
    int state = WalkDir::Unclaimed;
    if (dir.state().compare_exchange_strong(state, WalkDir::Claimed, std::memory_order_acquire)) {
        listHere(dir, m_rules, false, nullptr);
        return;
    }
    // A helper has it; the failed exchange above has already seen a finished listing. A
    // small directory's listing ends within microseconds: watched for a moment, it spares
    // the walk a sleep and a wake-up for each directory of a narrow tree.
    if (state == WalkDir::Claimed && m_spinNsecs.load(std::memory_order_relaxed) > 0)
        waitForListing(dir);
    Lock lock(m_lock);
    if (state == WalkDir::Claimed) {
        m_shared.waitingFor = &dir;
        while (dir.state().load(std::memory_order_acquire) != WalkDir::Listed)
            m_listed.wait(lock);
        m_shared.waitingFor = nullptr;
    }
    if (dir.isListedAhead())
        giveBack(1, lock);
    decideEntry(dir, lock);
}

bool ListAhead::decideEntry(WalkDir &dir, const Lock &lock)
{
    if (!dir.isEntered() || m_shared.entered.enter(identityOf(dir), dir.isThroughLink()))
        return true;
    skip(dir, lock);
    return false;
}

bool ListAhead::skipsOpened(dev_t device, ino_t inode)
{
    // The walk decides later, when the set holds at least what it holds now; unread, the
    // directory is not entered, and the walk's decision is the same: no files, no
    // subdirectories.
    const Lock lock(m_lock);
    return m_shared.entered.skipsLater({quint64(device), quint64(inode)}, true);
}

bool ListAhead::isSkippedLater(const WalkDir &dir, const Lock &)
{
    // The walk decides later, when the set holds at least what it holds now.
    return dir.isEntered() && m_shared.entered.skipsLater(identityOf(dir), dir.isThroughLink());
}

void ListAhead::skip(WalkDir &dir, const Lock &lock)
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
    giveBack(listedBelow, lock);
}

void ListAhead::giveBack(int count, const Lock &)
{
    m_shared.ahead -= count;
    // Helpers stopped by the bound are woken once a batch of room is free, not for each
    // directory entered: down a narrow tree each wake-up would list one directory.
    if (!m_shared.roomWanted || m_shared.ahead > MAX_AHEAD - ROOM_BATCH)
        return;
    m_shared.roomWanted = false;
    // Each woken helper goes on from listing to listing in one hold of the lock: a few of
    // them fill the room, and the rest would only be woken to find it full again.
    const int wake = std::min(m_shared.idle, (MAX_AHEAD - m_shared.ahead) / ROOM_PER_WAKE);
    for (int i = 0; i < wake; ++i)
        m_work.notify_one();
}

void ListAhead::waitForOffer(int offersSeen) const
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 1;; ++i) {
        if (m_offers.load(std::memory_order_relaxed) != offersSeen
            || (i % 64 == 0 && timer.nsecsElapsed() > m_spinNsecs.load(std::memory_order_relaxed)))
            return;
        std::this_thread::yield();
    }
}

void ListAhead::waitForListing(WalkDir &dir) const
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; dir.state().load(std::memory_order_acquire) != WalkDir::Listed; ++i) {
        if (i % 64 == 0 && timer.nsecsElapsed() > WALK_SPIN_NSECS)
            return;
        std::this_thread::yield();
    }
}

bool ListAhead::claimNext(std::shared_ptr<WalkDir> *claimed, const Lock &)
{
    std::vector<std::shared_ptr<WalkDir>> &known = m_shared.known;
    if (!known.empty() && m_shared.ahead >= MAX_AHEAD)
        m_shared.roomWanted = true;
    while (!known.empty() && m_shared.ahead < MAX_AHEAD) {
        std::pop_heap(known.begin(), known.end(), entersLater);
        std::shared_ptr<WalkDir> dir = std::move(known.back());
        known.pop_back();
        if (dir->isSkipped())
            continue;
        int state = WalkDir::Unclaimed;
        // The walk may have got to it first.
        if (dir->state().compare_exchange_strong(state, WalkDir::Claimed,
                                                 std::memory_order_acquire)) {
            ++m_shared.ahead;
            dir->setListedAhead(ownHelper);
            *claimed = std::move(dir);
            return true;
        }
    }
    return false;
}

void ListAhead::help(int helper, const WalkFilter *filter)
{
    ownHelper = helper;
    ListingRules rules = m_rules;
    rules.filter = filter;
    rules.stop.drop = &m_drop;
    Lock lock(m_lock);
    std::shared_ptr<WalkDir> dir; // claimed by the last listing, for this helper to go on with
    while (!m_shared.stopping) {
        if (!m_shared.left[size_t(helper)].empty()) {
            freeLeft(helper, lock);
            continue;
        }
        if (!dir && !claimNext(&dir, lock)) {
            // Stopped by the bound of listings ahead, it sleeps until room is given back:
            // offers made meanwhile are of no use to it.
            if (m_shared.roomWanted) {
                ++m_shared.idle;
                m_work.wait(lock);
                --m_shared.idle;
                continue;
            }
            // Directories come in bursts a few microseconds apart, and a sleeper costs a
            // wake-up call per directory: watch for the next offer for a moment first.
            const int offers = m_offers.load(std::memory_order_relaxed);
            if (m_spinNsecs.load(std::memory_order_relaxed) > 0) {
                lock.unlock();
                waitForOffer(offers);
                lock.lock();
            }
            // Offers are counted under the lock: one made since it looked, or a stop, would
            // wake nobody once it sleeps; nor would directories left meanwhile.
            if (m_shared.stopping || m_offers.load(std::memory_order_relaxed) != offers
                || !m_shared.left[size_t(helper)].empty())
                continue;
            ++m_shared.idle;
            m_work.wait(lock);
            --m_shared.idle;
            continue;
        }
        const bool watched = !m_shared.diskWaits.isDecided();
        lock.unlock();
        std::shared_ptr<WalkDir> next;
        listHere(*dir, rules, watched, &next);
        dir = std::move(next);
        lock.lock();
    }
}
