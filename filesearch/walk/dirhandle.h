#ifndef DIRHANDLE_H
#define DIRHANDLE_H

#include "ownedfd.h"

#include <atomic>

// An open directory that its subdirectories are opened relative to, shared by them until
// each has been opened: the kernel then resolves one name, not the whole path. The count of
// open handles bounds the descriptors that one walk keeps.
class DirHandle
{
public:
    DirHandle(int fd, std::atomic<int> *openCount)
        : m_fd(fd)
        , m_openCount(openCount)
    {
        m_openCount->fetch_add(1, std::memory_order_relaxed);
    }
    ~DirHandle()
    {
        // Closed before it leaves the count, so the count never says fewer than are open.
        m_fd.reset();
        m_openCount->fetch_sub(1, std::memory_order_relaxed);
    }
    DirHandle(const DirHandle &) = delete;
    DirHandle &operator=(const DirHandle &) = delete;

    int fd() const { return m_fd.get(); }

private:
    OwnedFd m_fd;
    std::atomic<int> *const m_openCount;
};

#endif
