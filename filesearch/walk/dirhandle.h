#ifndef DIRHANDLE_H
#define DIRHANDLE_H

#include <mutex>
#include <vector>

class DirNode;

// The open directories of one walk that subdirectories are opened relative to: the kernel
// then resolves one name, never a whole path, so depth is no limit. A directory holds its
// descriptor from its listing until its last subdirectory is open, and at most `kept` are
// held at once. When all places are taken, the shallowest that no listing uses gives its
// place to a deeper one, which the walk goes into first. A directory whose descriptor went
// while a subdirectory still waits is opened again: by going up with ".." from its last
// finished descendant while each step is the directory listed, else one name at a time down
// from the nearest ancestor still held (or from the start's path), never by a longer path.
// One walk so holds at most `kept` directory descriptors, plus one on each thread while it
// lists a directory or opens one again.
class DirHandles
{
public:
    // kept must exceed the threads that list: a directory opened again takes the place of
    // one that no listing uses.
    explicit DirHandles(int kept);
    ~DirHandles();
    DirHandles(const DirHandles &) = delete;
    DirHandles &operator=(const DirHandles &) = delete;

    // The descriptor that a subdirectory of dir is opened relative to, open until listed() is
    // told of that subdirectory; -1 when dir cannot be opened again as the same directory.
    int borrow(DirNode &dir);
    // dir has been opened, and listed with `waiting` subdirectories to open from fd (-1: not
    // listed, or not entered), which it holds if it gets a place and closes otherwise. Its
    // parent (none for the start) waits for one fewer; borrowed: dir was opened with the
    // descriptor that borrow() gave.
    void listed(DirNode *parent, bool borrowed, DirNode &dir, int fd, int waiting);
    // A subdirectory of parent that will never be opened, as the walk ends or skips it.
    void abandoned(DirNode &parent);

private:
    void finishOne(DirNode &parent, bool borrowed, bool handUp);
    // The rest with m_lock held.
    // A place for dir's descriptor, taken from a shallower holder when all are held.
    bool takePlace(DirNode &dir);
    // Frees a place for a directory opened again, taken from any holder but keep that no
    // listing uses.
    bool makeRoom(const DirNode *keep);
    // Closes the shallowest holder but keep that no listing uses and is shallower than
    // shallowerThan; false if there is none.
    bool evictShallowest(const DirNode *keep, int shallowerThan);
    // False, and nothing changed, when a listing started to use it meanwhile.
    bool evict(size_t holder);
    int reopen(DirNode &dir);
    // dir's last subdirectory is open: its descriptor goes, to the nearest ancestor that still
    // waits when that one has none.
    void release(DirNode &dir, bool handUp);
    // The nearest ancestor of dir that still waits for a subdirectory; null if none does.
    DirNode *nearestWaiting(DirNode &dir);
    // Opens the ancestor `to` by going up from `from`, whose descriptor fd it takes: to holds
    // the result, or nothing if a step is not the directory listed.
    void climb(const DirNode &from, DirNode *to, int fd);

    std::mutex m_lock;
    const size_t m_kept;
    std::vector<DirNode *> m_holders;
};

#endif
