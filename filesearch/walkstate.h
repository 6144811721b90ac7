#ifndef WALKSTATE_H
#define WALKSTATE_H

#include "listahead.h"
#include "walkdir.h"
#include "walkfilter.h"
#include "walkrequest.h"

#include <QPair>
#include <QSet>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// What one walk keeps from its start to its end: the filter chain, the directories still to
// visit with their listings ahead, and the counts that its messages report.
class WalkState
{
public:
    WalkState(const WalkRequest &request, bool listAhead, const std::atomic<bool> *cancel);
    // Stops the listing ahead; what is still pending is dropped.
    ~WalkState();
    WalkState(const WalkState &) = delete;
    WalkState &operator=(const WalkState &) = delete;

    const WalkFilter &filter() const { return m_lister.filter(); }
    bool hasPending() const { return !m_pending.empty(); }
    // Takes the front of the pending list and makes sure that it is listed. A directory
    // reached through a link that this walk has entered before, by any path, is not entered
    // again: it comes back with no files and no subdirectories.
    std::shared_ptr<WalkDir> enterNext();
    // Puts a subdirectory at the front of the pending list and counts it; returns the count
    // of directories found so far.
    int addPending(std::shared_ptr<WalkDir> dir);
    int dirCount() const { return m_dirCount; }
    // One more file handed over and counted; returns the count.
    int countFound() { return ++m_foundCount; }
    int foundCount() const { return m_foundCount; }

    // The progress steps: true once for the start, and each time the pending list drops below
    // its lowest length, when a whole subtree of the start is done.
    bool isFirstDir() const { return m_isFirstDir; }
    void leaveFirstDir() { m_isFirstDir = false; }
    void setLowestPending(size_t length) { m_lowestPending = length; }
    bool takeStepDone();

private:
    // Whether this walk enters dir's directory for the first time, by any path.
    bool isFirstEntry(const WalkDir &dir);

    ListAhead m_lister;
    // Device and inode of every directory entered. Links that lead sideways into other linked
    // trees multiply the paths to a directory without end (as in /sys); each such directory
    // is gone through once, and once more by a path without links.
    QSet<QPair<quint64, quint64>> m_entered;
    // The back of the vector is the front of the pending list.
    std::vector<std::shared_ptr<WalkDir>> m_pending;
    int m_foundCount = 0;
    int m_dirCount = 0;
    size_t m_lowestPending = 0;
    bool m_isFirstDir = true;
};

#endif
