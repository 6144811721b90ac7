#ifndef BRIEFLOCK_H
#define BRIEFLOCK_H

#include <mutex>
#include <thread>

// A std::mutex that, when taken, first watches its holder for a moment before it sleeps. The
// listing ahead holds its lock for a few microseconds at a time, many thousand times per
// second: a sleep on the futex and the wake-up that the holder then owes cost more than the
// hold itself, and were most of the helpers' processor time. Still the standard library's
// mutex underneath, which ThreadSanitizer sees; condition variables wait on it through
// std::condition_variable_any.
class BriefLock
{
public:
    void lock()
    {
        for (int i = 0; i < TRIES; ++i) {
            if (m_mutex.try_lock())
                return;
            for (int j = 0; j < PAUSES; ++j)
                pause();
        }
        m_mutex.lock();
    }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    // About the length of a typical hold: 64 tries of 16 pauses, some tens of microseconds.
    static constexpr int TRIES = 64;
    static constexpr int PAUSES = 16;

    std::mutex m_mutex;
};

#endif
