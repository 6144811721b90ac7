#include "helpersizing.h"

#include <algorithm>
#include <optional>

namespace {

// Measured on a tree of 100,000 files. On two cores a single helper and the walk take turns,
// each turn a sleep and a wake-up: (a) 84 ms, against 72 with three helpers and 92 with none.
// Helpers that list from the page cache gain up to about seven, then lose to each other;
// helpers that wait for the disk keep more reads in flight: cold, (a) took 340 ms with seven,
// about 250 with fifteen and 180 with 23 (HelperSizing::MAX_HELPERS) or 31. On two cores,
// cold, 23 helpers took (a) 363-449 ms against 533-745 with four, (c) 468-1011 against 906-1107.
const int MIN_HELPERS = 3;
const int MAX_BUSY_HELPERS = 7;
// Listings watched by the helpers before it is decided whether they wait for the disk.
const int LISTINGS_TO_DECIDE = 16;

// Set by tests alone, only while no walk runs.
std::optional<HelperSizing> forced;

} // namespace

HelperSizing HelperSizing::forCores(int cores)
{
    if (forced)
        return *forced;
    HelperSizing sizing;
    // The walk's own thread takes one core.
    if (cores > 1)
        sizing.helpers = std::min(std::max(cores - 1, MIN_HELPERS), MAX_BUSY_HELPERS);
    sizing.helpersFree = cores > sizing.helpers + 1;
    // A helper that waits for the disk needs no core: as many as keep the disk's queue full,
    // however few cores there are.
    sizing.helpersWhenWaiting = MAX_HELPERS;
    return sizing;
}

void HelperSizing::forceForTests(const HelperSizing *sizing)
{
    forced = sizing ? std::optional<HelperSizing>(*sizing) : std::nullopt;
}

bool DiskWaitWatch::note(bool waited)
{
    ++m_watched;
    if (waited)
        ++m_waited;
    if (m_watched < LISTINGS_TO_DECIDE)
        return false;
    m_decided = true;
    return m_waits == HelperSizing::Measured ? m_waited * 4 >= m_watched
                                             : m_waits == HelperSizing::Wait;
}
