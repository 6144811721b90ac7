#ifndef WALKSTATE_H
#define WALKSTATE_H

#include "listahead.h"
#include "walkdir.h"
#include "walkfilter.h"
#include "walkrequest.h"

#include <QString>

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
    // Takes the front of the pending list and makes sure that it is listed. One that the walk
    // does not go into (a link's way back to a directory entered before) comes back with no
    // files and no subdirectories.
    std::shared_ptr<WalkDir> enterNext();
    // The walk is done with dir, its files handed over and its subdirectories taken: what is
    // left of it is freed.
    void leave(std::shared_ptr<WalkDir> dir) { m_lister.leave(std::move(dir)); }
    // The path of a file in the directory entered last.
    QString pathOf(const WalkDir &dir, const ListedEntry &file) const;
    // Puts a subdirectory at the front of the pending list and counts it; returns the count
    // of directories found so far.
    int addPending(std::shared_ptr<WalkDir> dir);
    int dirCount() const { return m_dirCount; }
    // Directories that helpers have listed ahead and the walk has not yet entered.
    int listedAhead() { return m_lister.listedAhead(); }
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
    ListAhead m_lister;
    // The back of the vector is the front of the pending list.
    std::vector<std::shared_ptr<WalkDir>> m_pending;
    // The whole path of the directory entered last, and so the path of every directory on
    // its way from the start as a prefix: each directory entered is a subdirectory of one of
    // them. Directories keep only their names.
    QString m_dirPath;
    int m_foundCount = 0;
    int m_dirCount = 0;
    size_t m_lowestPending = 0;
    bool m_isFirstDir = true;
};

#endif
