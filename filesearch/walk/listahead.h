#ifndef LISTAHEAD_H
#define LISTAHEAD_H

#include "brieflock.h"
#include "dirhandle.h"
#include "entereddirs.h"
#include "helpersizing.h"
#include "walkdir.h"
#include "walkfilter.h"
#include "walkrequest.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Lists the directories that the walk will enter next on helper threads while it works on
// the ones before them. Helpers take the known directories that the walk reaches first; the
// walk still goes through them one by one in its own order, so nothing it reports changes,
// and lists a directory itself when no helper has got to it. Without a core to spare for
// them there are no helpers: the walk lists everything itself.
class ListAhead : private OpenedDirCheck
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
    // Takes a directory that the walk has gone through, and frees it. Where a helper made any
    // of it (the directory itself, or its listing), that helper frees it later, where the
    // sizing says so (HelperSizing::helpersFree): freed here, each block would go back to the
    // helper's heap under the heap's lock, which the helper holds for its own allocations
    // meanwhile, and the walk would wait for it. Freed by the helper, its listing's buffers
    // serve that helper's next listings.
    void leave(std::shared_ptr<WalkDir> dir);
    // Stops the helpers and waits for them: after it no helper touches the disk, and
    // nothing is entered any more.
    void finish();
    // Directories listed ahead and not yet entered, each holding its listing.
    int listedAhead();
    // Helper threads listing now.
    int helperCount();
    // The cores this process may run on, which the number of helpers follows.
    static int usableCores();

    // Directories held open for their subdirectories to be opened relative to (DirHandles):
    // keep the host's process well below its limit.
    static constexpr int MAX_OPEN_DIRS = 64;
    // Directories listed ahead and not yet entered, each holding its listing.
    static constexpr int MAX_AHEAD = 256;
    static constexpr int MAX_HELPERS = HelperSizing::MAX_HELPERS;
    // Directories left for the helpers to free, at most: beyond that the walk frees them itself.
    static constexpr int MAX_LEFT = MAX_AHEAD;

private:
    // What the helpers and the walk share. The one rule: every member is read and written with
    // m_lock held, by the walk and by the helpers alike, whether there are helpers or not.
    struct Shared
    {
        explicit Shared(HelperSizing::Waits waits)
            : diskWaits(waits)
        {
        }
        // Known directories that nobody has claimed yet (and some that the walk has claimed
        // since), as a heap with the one entered first on top.
        std::vector<std::shared_ptr<WalkDir>> known;
        // Directories the walk has gone through, for each helper to free; how many in all.
        std::vector<std::vector<std::shared_ptr<WalkDir>>> left;
        size_t leftCount = 0;
        EnteredDirs entered;
        DiskWaitWatch diskWaits;
        int ahead = 0; // listed ahead and not yet entered, against MAX_AHEAD
        int idle = 0;  // helpers asleep on m_work
        bool roomWanted = false; // a helper found work but no room under MAX_AHEAD
        bool stopping = false;
        const WalkDir *waitingFor = nullptr; // by the walk, on m_listed
        std::vector<std::thread> helpers;
        std::vector<std::unique_ptr<WalkFilter>> helperFilters; // a pattern per thread
    };
    using Lock = std::unique_lock<BriefLock>;

    // helper: its number, from 0.
    void help(int helper, const WalkFilter *filter);
    // A helper frees what the walk has left it, with the lock let go meanwhile.
    void freeLeft(int helper, Lock &lock);
    static void freeAll(std::vector<std::shared_ptr<WalkDir>> &dirs);
    void addHelpers(int count, const Lock &);
    void waitForOffer(int offersSeen) const;
    void waitForListing(WalkDir &dir) const;
    // Claims the first known directory that nobody has claimed; false if there is none, or
    // no room to hold its listing.
    bool claimNext(std::shared_ptr<WalkDir> *claimed, const Lock &);
    // keepsOne: the helper that offers goes on with the first known directory itself.
    void offer(WalkDir &dir, bool keepsOne, const Lock &);
    // Notes that the walk enters dir, or skips it when it is reached through a link to a
    // directory entered before; true if the walk goes into it.
    bool decideEntry(WalkDir &dir, const Lock &);
    // Whether the walk, once it gets to dir, will skip it: then nothing below it is offered.
    bool isSkippedLater(const WalkDir &dir, const Lock &);
    // The walk does not go into dir: it is left with no files and no subdirectories, what
    // helpers have listed below it is freed, and no helper lists further below it.
    void skip(WalkDir &dir, const Lock &);
    // Directories listed ahead that are entered, or will never be, make room for others.
    void giveBack(int count, const Lock &);
    // A helper passes next, and gets the directory it goes on with, claimed, if there is one.
    void listHere(WalkDir &dir, const ListingRules &rules, bool watched,
                  std::shared_ptr<WalkDir> *next);
    // A directory reached through a link that the walk will skip is left unread as soon as
    // it is opened: a mesh of links then costs links plus entries, not links times entries.
    bool skipsOpened(dev_t device, ino_t inode) override;
    // What becomes of a listing once it is made.
    void settle(WalkDir &dir, bool keepsOne, const Lock &);

    const WalkRequest m_request;
    const WalkFilter m_filter;
    const int m_cores;
    const HelperSizing m_sizing;
    const bool m_hasHelpers;
    const bool m_helpersFree;
    ListingRules m_rules;
    // The atomics guard no other data.
    std::atomic<bool> m_drop{false};
    std::atomic<qint64> m_spinNsecs{0};
    std::atomic<int> m_offers{0}; // counts the offers, for helpers watching for the next
    // Left by the walk, and handed to the helpers a batch at a time: the walk's thread alone
    // touches it.
    std::vector<std::shared_ptr<WalkDir>> m_leaving;

    // The standard library's underneath, not Qt's: ThreadSanitizer sees these, and not the
    // contended path of Qt's lock, which makes the checked build report races that are none.
    BriefLock m_lock;
    std::condition_variable_any m_work;   // helpers: something to list, or room to list it
    std::condition_variable_any m_listed; // the walk: the directory it waits for is listed
    // Before the directories in m_shared, which give their parents' descriptors back as they go.
    DirHandles m_handles{MAX_OPEN_DIRS};
    Shared m_shared;
};

#endif
