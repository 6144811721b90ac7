#ifndef BENCHTREE_H
#define BENCHTREE_H

#include <QString>

// The benchmark's reproducible tree: ten suffixes in equal shares ("log" is a tenth of the
// files), mixed-case names, sparse sizes from 0 to 16 MiB and modification times over
// 2015-2025 with milliseconds, all from a fixed seed.
namespace BenchTree {

// Builds the tree at root unless root's ".complete" marker says an earlier build finished.
bool ensure(const QString &root, int files, int dirs);

} // namespace BenchTree

#endif
