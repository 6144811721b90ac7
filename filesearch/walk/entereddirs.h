#ifndef ENTEREDDIRS_H
#define ENTEREDDIRS_H

#include "identity.h"

#include <QSet>

#include <vector>

// The directories that one walk has entered, by identity, which decide whether a directory
// reached through a link is gone into. Links that lead sideways into other linked trees
// multiply the paths to a directory without end (as in /sys): each directory is gone into once
// through links, and once more by a path without any. Kept as a plain list until a directory
// reached through a link needs the look-up: a walk that meets no link to a directory never
// hashes one. Not locked: its owner guards it.
class EnteredDirs
{
public:
    // Notes that the walk enters dir, unless dir is reached through a link and was entered
    // before, by any path: then the walk skips it, and this returns false.
    bool enter(const FileIdentity &dir, bool throughLink);
    // Whether the walk, once it gets to dir, will skip it: what is entered stays entered.
    bool skipsLater(const FileIdentity &dir, bool throughLink);

private:
    // The set, made from the plain list the first time it is asked for.
    QSet<FileIdentity> &set();

    std::vector<FileIdentity> m_list;
    QSet<FileIdentity> m_set;
    bool m_hashed = false;
};

#endif
