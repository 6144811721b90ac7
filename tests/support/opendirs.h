#ifndef OPENDIRS_H
#define OPENDIRS_H

#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

// Watches, on a thread of its own, how many directories of one file system this process
// holds open at once, from its start until most() is asked: the walk's descriptors, seen
// whichever thread opens them. Directories on other file systems (this thread's own listing of
// /proc) are not counted.
class OpenDirsWatch
{
public:
    explicit OpenDirsWatch(const QString &onFileSystemOf)
        : m_device(deviceOf(onFileSystemOf))
        , m_before(count())
        , m_thread([this] {
            while (!m_stop.load()) {
                m_most = std::max(m_most, count());
                std::this_thread::yield();
            }
        })
    {
    }
    ~OpenDirsWatch() { stop(); }
    OpenDirsWatch(const OpenDirsWatch &) = delete;
    OpenDirsWatch &operator=(const OpenDirsWatch &) = delete;

    // The most held at once beyond those open at the start.
    int most()
    {
        stop();
        return m_most - m_before;
    }

private:
    static dev_t deviceOf(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
    }
    int count() const
    {
        DIR *fds = ::opendir("/proc/self/fd");
        if (!fds)
            return 0;
        int dirs = 0;
        while (const struct dirent *entry = ::readdir(fds)) {
            struct stat st;
            // A number closed and reused meanwhile counts as what it is now. Through its entry
            // in /proc, not as a descriptor of this thread's: the walk's threads close theirs
            // meanwhile, and ThreadSanitizer would take the two for a race.
            if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds), entry->d_name, &st, 0) == 0
                && S_ISDIR(st.st_mode) && st.st_dev == m_device)
                ++dirs;
        }
        ::closedir(fds);
        return dirs;
    }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

    const dev_t m_device;
    const int m_before;
    int m_most = m_before;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

#endif
