#ifndef BARELISTING_H
#define BARELISTING_H

#include <QByteArray>

// What the kernel alone costs: one thread lists a tree with openat and getdents64 and
// nothing else (no stat, no sort, no strings for files), the floor any walk of it stands on.
struct BareListing
{
    qint64 files = 0;
    qint64 dirs = 0;
    // False when a directory could not be opened or read.
    bool complete = true;

    static BareListing of(const QByteArray &root);
};

#endif
