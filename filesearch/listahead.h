#ifndef LISTAHEAD_H
#define LISTAHEAD_H

#include "dirlisting.h"

#include <QMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

// One directory to list on a helper thread. The walk's thread reads the listing only after
// done has been released, or after listing it itself, so the two never touch it at the same
// time. The helper's runnable shares the job, so the job outlives the helper's release of done.
struct ListingJob
{
    ListingJob(const QByteArray &path, bool noSymlinks, bool allMeta, const ListingStop &stop);
    void list() { listing.list(path, noSymlinks, allMeta, stop); }

    const QByteArray path;
    const bool noSymlinks;
    const bool allMeta;
    const ListingStop stop;
    DirListing listing;
    QSemaphore done;
    // The runnable while it waits in the pool's queue. It clears this, under the lock, as it
    // starts: a runnable seen here has not started, so it can't have been freed either.
    QMutex queuedLock;
    QRunnable *queued = nullptr;
};

// Lists the directories that the walk will enter next on other threads while it works on the
// current one. The walk still consumes them one by one in its own order, so nothing it reports
// changes; only the waiting for the file system overlaps.
class ListAhead
{
public:
    using Ticket = std::shared_ptr<ListingJob>;
    // Each listing ahead holds a descriptor until the walk gets to it: keep the host's
    // process well below its limit.
    static constexpr int MAX_OUTSTANDING = 64;

    // Helpers are only worth their hand-over when every file's metadata is read (allMeta):
    // a directory's names alone are listed faster than a helper is woken and waited for.
    // Disabled, it lists nothing ahead. Every listing, ahead or not, is abandoned once cancel
    // is set.
    ListAhead(bool noSymlinks, bool allMeta, bool enabled, const std::atomic<bool> *cancel);
    ~ListAhead();
    ListAhead(const ListAhead &) = delete;
    ListAhead &operator=(const ListAhead &) = delete;

    // Whether another directory may be listed ahead now.
    bool hasRoom() const;
    Ticket start(const QByteArray &path);
    // The listing of the directory: from its ticket if it has one, otherwise read here. It
    // stays valid until the next call.
    DirListing &take(Ticket ticket, const QByteArray &path);
    // Drops what is queued and waits for what runs: after it no helper touches the disk, and
    // no ticket is taken any more.
    void finish();

private:
    bool m_noSymlinks;
    bool m_allMeta;
    // Set by finish(): listings still under way are no longer wanted.
    std::atomic<bool> m_drop{false};
    ListingStop m_stop;
    int m_outstanding = 0;
    DirListing m_local;
    Ticket m_current;
    QThreadPool m_pool;
};

#endif
