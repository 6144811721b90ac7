#ifndef PARTTHREADS_H
#define PARTTHREADS_H

#include "listahead.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

// Passes over a long list that wait on memory for every row go faster split into parts, each on
// a thread of its own: the threads wait at once.
namespace PartThreads {
// The processors this thread may run on, at most `most`.
inline int toUse(int most)
{
    return std::max(1, std::min(ListAhead::usableCores(), most));
}

// Runs work(0) to work(parts - 1), each but the first on a thread of its own, and waits for
// them all. A part whose thread cannot start (the user's limit of processes reached) runs here
// after the first: a header click must not bring the whole program down.
template<typename Work>
void run(int parts, Work work)
{
    std::vector<std::thread> helpers;
    std::vector<int> unstarted;
    for (int i = 1; i < parts; ++i) {
        try {
            helpers.emplace_back(work, i);
        } catch (const std::system_error &) {
            unstarted.push_back(i);
        }
    }
    work(0);
    for (const int part : unstarted)
        work(part);
    for (std::thread &helper : helpers)
        helper.join();
}
} // namespace PartThreads

#endif
