#ifndef LISTAHEAD_H
#define LISTAHEAD_H

#include "dirhandle.h"
#include "walkdir.h"
#include "walkfilter.h"
#include "walkrequest.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class QThread;

// A directory's device and inode, as the set of entered directories keeps them.
struct EnteredDir
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const EnteredDir &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// Over all sixteen bytes: Qt's hash of a pair of numbers leaves the inode numbers of one file
// system in a few of the set's buckets, in chains a dozen long, each link a cache miss.
inline uint qHash(const EnteredDir &dir, uint seed)
{
    return qHashBits(&dir, sizeof dir, seed);
}

// Lists the directories that the walk will enter next on helper threads while it works on
// the ones before them. Helpers take the known directories that the walk reaches first; the
// walk still goes through them one by one in its own order, so nothing it reports changes,
// and lists a directory itself when no helper has got to it. Without a core to spare for
// them there are no helpers and no locking: the walk lists everything itself.
class ListAhead
{
public:
    // Disabled, it lists nothing ahead. Every listing, ahead or not, gives up once cancel is
    // set.
    ListAhead(const WalkRequest &request, bool enabled, const std::atomic<bool> *cancel);
    ~ListAhead();
    ListAhead(const ListAhead &) = delete;
    ListAhead &operator=(const ListAhead &) = delete;

    // The walk's own thread's filter chain.
    const WalkFilter &filter() const { return m_filter; }
    std::shared_ptr<WalkDir> startAt(const QString &path);
    // Makes sure that dir is listed, by this thread or by a helper, and offers its
    // subdirectories to the helpers. Called in the walk's order, which alone knows what was
    // entered before: a directory reached through a link that this walk has entered before,
    // by any path, is not gone into again, and comes back with no files and no subdirectories.
    void enter(WalkDir &dir);
    // Stops the helpers and waits for them: after it no helper touches the disk, and
    // nothing is entered any more.
    void finish();
    // Directories listed ahead and not yet entered, each holding its listing.
    int listedAhead();
    // The cores this process may run on, which the number of helpers follows.
    static int usableCores();

    // Directories held open for their subdirectories to be opened relative to (DirHandles):
    // keep the host's process well below its limit.
    static constexpr int MAX_OPEN_DIRS = 64;
    // Directories listed ahead and not yet entered, each holding its listing.
    static constexpr int MAX_AHEAD = 256;
    // Helpers at once, when listings wait for the disk; each holds one more descriptor while
    // it lists.
    static constexpr int MAX_HELPERS = 23;

private:
    void help(const WalkFilter *filter);
    // With m_lock held.
    void addHelpers(int count);
    // Whether listings wait for the disk, from the first ones that helpers make; with
    // m_lock held.
    void noteWait(bool waited);
    void waitForOffer(int offersSeen) const;
    // Claims the first known directory that nobody has claimed; false if there is none, or
    // no room to hold its listing. With m_lock held.
    bool claimNext(std::shared_ptr<WalkDir> *claimed);
    // With m_lock held.
    void offer(WalkDir &dir);
    // The next four with m_lock held where there are helpers.
    // Notes that the walk enters dir, or skips it when it is reached through a link to a
    // directory entered before; true if the walk goes into it.
    bool decideEntry(WalkDir &dir);
    // Whether the walk, once it gets to dir, will skip it: then nothing below it is offered.
    bool isSkippedLater(const WalkDir &dir);
    // The entered directories as a set, made from the plain list the first time it is asked.
    QSet<EnteredDir> &enteredSet();
    // The walk does not go into dir: it is left with no files and no subdirectories, what
    // helpers have listed below it is freed, and no helper lists further below it.
    void skip(WalkDir &dir);
    // Directories listed ahead that are entered, or will never be, make room for others; with
    // m_lock held.
    void giveBack(int count);
    void listHere(WalkDir &dir, const ListingRules &rules, bool watched);

    const WalkRequest m_request;
    const WalkFilter m_filter;
    const int m_cores;
    const bool m_hasHelpers;
    std::vector<std::unique_ptr<WalkFilter>> m_helperFilters; // a pattern per thread
    // Device and inode of every directory the walk has entered. Links that lead sideways into
    // other linked trees multiply the paths to a directory without end (as in /sys): each is
    // gone into once through links, and once more by a path without any. Guarded by m_lock
    // where there are helpers. Kept as a plain list until a directory reached through a link
    // needs the look-up: a walk that meets no link to a directory never hashes one.
    std::vector<EnteredDir> m_enteredList;
    QSet<EnteredDir> m_entered;
    bool m_enteredHashed = false;
    ListingRules m_rules;
    std::atomic<bool> m_drop{false};
    // Before the directories below, which give their parents' descriptors back as they go.
    DirHandles m_handles{MAX_OPEN_DIRS};

    QMutex m_lock;
    QWaitCondition m_work;   // helpers: something to list, or room to list it
    QWaitCondition m_listed; // the walk: the directory it waits for is listed
    // Known directories that nobody has claimed yet (and some that the walk has claimed
    // since), as a heap with the one entered first on top.
    std::vector<std::shared_ptr<WalkDir>> m_known;
    std::atomic<qint64> m_spinNsecs{0}; // guards no other data
    bool m_decided = false;
    int m_watchedListings = 0;
    int m_waitedListings = 0;
    std::atomic<int> m_offers{0}; // counts the offers, for helpers watching for the next
    int m_ahead = 0;
    int m_idle = 0;
    bool m_stopping = false;
    const WalkDir *m_waitingFor = nullptr;
    std::vector<QThread *> m_helpers;
};

#endif
