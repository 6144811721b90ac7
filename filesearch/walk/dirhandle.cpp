#include "dirhandle.h"

#include "dirnode.h"

#include <algorithm>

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
    for (DirNode *holder : m_holders) {
        ::close(holder->m_fd);
        holder->m_fd = -1;
    }
}

int DirHandles::borrow(DirNode &dir)
{
    const std::lock_guard<std::mutex> locker(m_lock);
    if (dir.m_fd < 0 && reopen(dir) < 0)
        return -1;
    ++dir.m_borrowers;
    return dir.m_fd;
}

void DirHandles::listed(DirNode *parent, bool borrowed, DirNode &dir, int fd, int waiting)
{
    const std::lock_guard<std::mutex> locker(m_lock);
    dir.m_waiting = waiting;
    if (fd >= 0) {
        if (waiting > 0 && takePlace(dir))
            dir.m_fd = fd;
        else
            ::close(fd);
    }
    // After dir's own descriptor has found its place: a hand-up below opens one more.
    if (parent)
        finishOne(*parent, borrowed, true);
}

void DirHandles::abandoned(DirNode &parent)
{
    const std::lock_guard<std::mutex> locker(m_lock);
    // The walk is ending or leaving this part: no point in opening a parent for it.
    finishOne(parent, false, false);
}

void DirHandles::finishOne(DirNode &parent, bool borrowed, bool handUp)
{
    if (borrowed)
        --parent.m_borrowers;
    if (--parent.m_waiting == 0 && parent.m_fd >= 0)
        release(parent, handUp);
}

bool DirHandles::takePlace(DirNode &dir)
{
    if (m_holders.size() < m_kept) {
        m_holders.push_back(&dir);
        return true;
    }
    size_t shallowest = m_holders.size();
    for (size_t i = 0; i < m_holders.size(); ++i) {
        const DirNode *holder = m_holders[i];
        if (holder->m_borrowers == 0 && holder->depth() < dir.depth()
            && (shallowest == m_holders.size() || holder->depth() < m_holders[shallowest]->depth()))
            shallowest = i;
    }
    if (shallowest == m_holders.size())
        return false;
    evict(shallowest);
    m_holders.push_back(&dir);
    return true;
}

bool DirHandles::makeRoom(const DirNode *keep)
{
    if (m_holders.size() < m_kept)
        return true;
    size_t shallowest = m_holders.size();
    for (size_t i = 0; i < m_holders.size(); ++i) {
        const DirNode *holder = m_holders[i];
        if (holder != keep && holder->m_borrowers == 0
            && (shallowest == m_holders.size() || holder->depth() < m_holders[shallowest]->depth()))
            shallowest = i;
    }
    if (shallowest == m_holders.size())
        return false;
    evict(shallowest);
    return true;
}

void DirHandles::evict(size_t holder)
{
    DirNode *dir = m_holders[holder];
    ::close(dir->m_fd);
    dir->m_fd = -1;
    m_holders[holder] = m_holders.back();
    m_holders.pop_back();
}

int DirHandles::reopen(DirNode &dir)
{
    // The directories from dir up to the nearest one still held, which is not among them.
    std::vector<DirNode *> down;
    DirNode *base = &dir;
    while (base && base->m_fd < 0) {
        down.push_back(base);
        base = base->m_parent.get();
    }
    if (!makeRoom(base))
        return -1;
    // Without a held ancestor, down ends at the start, whose name is its whole path.
    int at = base ? base->m_fd : AT_FDCWD;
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
    dir.m_fd = opened;
    m_holders.push_back(&dir);
    return opened;
}

void DirHandles::release(DirNode &dir, bool handUp)
{
    int fd = dir.m_fd;
    dir.m_fd = -1;
    m_holders.erase(std::find(m_holders.begin(), m_holders.end(), &dir));
    // Going back up a deep tree, the walk next opens the remaining subdirectories of the
    // nearest ancestor that still has some: its descriptor would otherwise be opened again
    // from far above. Ancestors in between are done, and hold none.
    DirNode *waiting = handUp ? nearestWaiting(dir) : nullptr;
    if (waiting && waiting->m_fd < 0)
        climb(dir, waiting, fd);
    else
        ::close(fd);
}

DirNode *DirHandles::nearestWaiting(DirNode &dir)
{
    // Each look halves the way that the next one takes: a chain thousands deep with nothing
    // waiting costs no walk to its top per directory.
    DirNode *at = &dir;
    while (at->m_waitingUp && at->m_waitingUp->m_waiting == 0) {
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
    to->m_fd = fd;
    m_holders.push_back(to);
}
