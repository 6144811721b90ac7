#ifndef BARELISTING_H
#define BARELISTING_H

#include <QByteArray>

// Whether a bare listing reads a file's metadata, from its name.
using StatsFile = bool (*)(const char *name, size_t size);

// What the kernel alone costs: one thread lists a tree with openat and getdents64 and
// nothing else (no stat, no sort, no strings for files), the floor any walk of it stands on.
// Given statsFile, it also makes the walk's statx for each file that statsFile names: the
// floor of a job that must read those files' metadata.
struct BareListing
{
    qint64 files = 0;
    qint64 dirs = 0;
    qint64 stated = 0;
    // False when a directory could not be opened or read, or a file not stat'ed.
    bool complete = true;

    static BareListing of(const QByteArray &root, StatsFile statsFile = nullptr);
};

#endif
