#ifndef SPREAD_H
#define SPREAD_H

#include <QString>

#include <vector>

// The median and the range of a benchmark's timed runs, in ms.
struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;

    // All zero for no runs.
    static Spread of(std::vector<double> runs);
    // "median [min-max]", the median with the given decimals, the range in whole ms.
    QString text(int medianDecimals) const;
};

#endif
