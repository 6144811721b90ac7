#ifndef IDENTITY_H
#define IDENTITY_H

#include <QHash>

// Which file system object an entry is: what a path named when it was found, whatever the
// path names now.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// Over all sixteen bytes: Qt's hash of a pair of numbers leaves the inode numbers of one file
// system in a few of a set's buckets, in chains a dozen long, each link a cache miss.
inline uint qHash(const FileIdentity &identity, uint seed)
{
    return qHashBits(&identity, sizeof identity, seed);
}

#endif
