/*
 * Reduces timed runs to their median and range, sorting its own copy.
 */
#include "spread.h"

#include <algorithm>

Spread Spread::of(std::vector<double> runs)
{
    Spread s;
    if (runs.empty())
        return s;
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    // An even count averages the middle pair: 1, 2, 4, 9 gives 3.
    s.median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    s.min = runs.front();
    s.max = runs.back();
    return s;
}

QString Spread::text(int medianDecimals) const
{
    return QString("%1 [%2-%3]").arg(median, 0, 'f', medianDecimals).arg(min, 0, 'f', 0).arg(max, 0, 'f', 0);
}
