#ifndef BENCHTREE_H
#define BENCHTREE_H

#include <QString>

// The benchmark's reproducible tree: ten suffixes in equal shares ("log" is a tenth of the
// files), mixed-case names, sparse sizes from 0 to 16 MiB and modification times over
// 2015-2025 with milliseconds, all from a fixed seed.
namespace BenchTree {

// Builds the tree at root unless root's ".complete" marker says an earlier build finished.
// Directories are made breadth-first, fanout below each; with a fanout of one they make a
// chain, whose folders have one-letter names so that a deep chain's paths stay short.
bool ensure(const QString &root, int files, int dirs, int fanout = 10);

} // namespace BenchTree

#endif
