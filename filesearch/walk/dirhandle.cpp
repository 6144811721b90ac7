#include "dirhandle.h"

#include "dirnode.h"

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int OPEN_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The descriptor is of the directory that the walk listed as dir.
bool isSameDir(int fd, const DirNode &dir)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == dir.device() && st.st_ino == dir.inode();
}

} // namespace

DirHandles::DirHandles(int kept)
    : m_kept(size_t(kept))
{
    m_holders.reserve(m_kept);
}

DirHandles::~DirHandles()
{
    // Every directory gives its place back as its last subdirectory goes; this is for a walk
    // that ended with directories still alive elsewhere.
    for (DirNode *holder : m_holders)
        ::close(holder->m_fd.exchange(-1));
}

// A listing announces itself before it reads the descriptor, and an eviction takes the
// descriptor away before it looks for listings (both in one total order): either the
// listing sees it gone and asks under the lock, or the eviction sees the listing and
// spares it. Most listings so take no lock at all.
int DirHandles::borrow(DirNode &dir)
{
    dir.m_borrowers.fetch_add(1);
    const int fd = dir.m_fd.load();
    if (fd >= 0)
        return fd;
    dir.m_borrowers.fetch_sub(1);
    const std::lock_guard<std::mutex> locker(m_lock);
    if (dir.m_fd.load() < 0 && reopen(dir) < 0)
        return -1;
    dir.m_borrowers.fetch_add(1);
    return dir.m_fd.load();
}

void DirHandles::listed(DirNode *parent, bool borrowed, DirNode &dir, int fd, int waiting)
{
    // Before any subdirectory of dir exists elsewhere.
    dir.m_waiting.store(waiting);
    if (fd >= 0 && waiting > 0) {
        const std::lock_guard<std::mutex> locker(m_lock);
        if (takePlace(dir))
            dir.m_fd.store(fd);
        else
            ::close(fd);
    } else if (fd >= 0) {
        ::close(fd);
    }
    // After dir's own descriptor has found its place: a hand-up below opens one more.
    if (parent)
        finishOne(*parent, borrowed, true);
}

void DirHandles::abandoned(DirNode &parent)
{
    // The walk is ending or leaving this part: no point in opening a parent for it.
    finishOne(parent, false, false);
}

void DirHandles::finishOne(DirNode &parent, bool borrowed, bool handUp)
{
    if (borrowed)
        parent.m_borrowers.fetch_sub(1);
    // Only the last subdirectory's goes on: nobody borrows from parent any more.
    if (parent.m_waiting.fetch_sub(1) != 1)
        return;
    const std::lock_guard<std::mutex> locker(m_lock);
    if (parent.m_fd.load() >= 0)
        release(parent, handUp);
}

bool DirHandles::takePlace(DirNode &dir)
{
    if (m_holders.size() < m_kept || evictShallowest(nullptr, dir.depth())) {
        m_holders.push_back(&dir);
        return true;
    }
    return false;
}

bool DirHandles::makeRoom(const DirNode *keep)
{
    return m_holders.size() < m_kept || evictShallowest(keep, std::numeric_limits<int>::max());
}

bool DirHandles::evictShallowest(const DirNode *keep, int shallowerThan)
{
    // A listing can start on the one chosen meanwhile: then the next one goes.
    for (size_t tries = m_holders.size(); tries > 0; --tries) {
        size_t shallowest = m_holders.size();
        for (size_t i = 0; i < m_holders.size(); ++i) {
            const DirNode *holder = m_holders[i];
            if (holder != keep && holder->depth() < shallowerThan && holder->m_borrowers.load() == 0
                && (shallowest == m_holders.size() || holder->depth() < m_holders[shallowest]->depth()))
                shallowest = i;
        }
        if (shallowest == m_holders.size())
            return false;
        if (evict(shallowest))
            return true;
    }
    return false;
}

bool DirHandles::evict(size_t holder)
{
    DirNode *dir = m_holders[holder];
    const int fd = dir->m_fd.exchange(-1);
    if (dir->m_borrowers.load() > 0) {
        dir->m_fd.store(fd);
        return false;
    }
    ::close(fd);
    m_holders[holder] = m_holders.back();
    m_holders.pop_back();
    return true;
}

int DirHandles::reopen(DirNode &dir)
{
    // The directories from dir up to the nearest one still held, which is not among them.
    std::vector<DirNode *> down;
    DirNode *base = &dir;
    while (base && base->m_fd.load() < 0) {
        down.push_back(base);
        base = base->m_parent.get();
    }
    if (!makeRoom(base))
        return -1;
    // Without a held ancestor, down ends at the start, whose name is its whole path.
    int at = base ? base->m_fd.load() : AT_FDCWD;
    int opened = -1;
    for (auto next = down.rbegin(); next != down.rend(); ++next) {
        const int fd = openat(at, (*next)->nativeName().constData(), OPEN_FLAGS);
        if (opened >= 0)
            ::close(opened);
        opened = fd;
        // Renamed, removed or replaced since it was listed: its subdirectories are not there.
        if (fd < 0 || !isSameDir(fd, **next)) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        at = fd;
    }
    dir.m_fd.store(opened);
    m_holders.push_back(&dir);
    return opened;
}

void DirHandles::release(DirNode &dir, bool handUp)
{
    const int fd = dir.m_fd.exchange(-1);
    m_holders.erase(std::find(m_holders.begin(), m_holders.end(), &dir));
    // Going back up a deep tree, the walk next opens the remaining subdirectories of the
    // nearest ancestor that still has some: its descriptor would otherwise be opened again
    // from far above. Ancestors in between are done, and hold none.
    DirNode *waiting = handUp ? nearestWaiting(dir) : nullptr;
    if (waiting && waiting->m_fd.load() < 0)
        climb(dir, waiting, fd);
    else
        ::close(fd);
}

DirNode *DirHandles::nearestWaiting(DirNode &dir)
{
    // Each look halves the way that the next one takes: a chain thousands deep with nothing
    // waiting costs no walk to its top per directory.
    DirNode *at = &dir;
    while (at->m_waitingUp && at->m_waitingUp->m_waiting.load() == 0) {
        at->m_waitingUp = at->m_waitingUp->m_waitingUp;
        if (!at->m_waitingUp)
            return nullptr;
        at = at->m_waitingUp;
    }
    return at->m_waitingUp;
}

void DirHandles::climb(const DirNode &from, DirNode *to, int fd)
{
    // ".." is the parent only while it is the same directory: not after a link, nor after a
    // move.
    for (const DirNode *at = &from; at != to; at = at->parent()) {
        const int up = at->isLink() ? -1 : openat(fd, "..", OPEN_FLAGS);
        ::close(fd);
        fd = up;
        if (fd < 0)
            return;
        if (!isSameDir(fd, *at->parent())) {
            ::close(fd);
            return;
        }
    }
    to->m_fd.store(fd);
    m_holders.push_back(to);
}
