#ifndef FORCEDSIZING_H
#define FORCEDSIZING_H

#include "helpersizing.h"

// Listing ahead with as many helpers as a test needs, on any machine, one core included, and
// the decision whether listings wait for the disk forced or left to the measurement; the
// machine's own sizing again once the scope ends.
class ForcedSizing
{
public:
    explicit ForcedSizing(int helpers, int helpersWhenWaiting = 0,
                          HelperSizing::Waits waits = HelperSizing::Measured)
    {
        HelperSizing sizing;
        sizing.helpers = helpers;
        sizing.helpersWhenWaiting = helpersWhenWaiting;
        sizing.waits = waits;
        HelperSizing::forceForTests(&sizing);
    }
    ~ForcedSizing() { HelperSizing::forceForTests(nullptr); }
    ForcedSizing(const ForcedSizing &) = delete;
    ForcedSizing &operator=(const ForcedSizing &) = delete;
};

#endif
