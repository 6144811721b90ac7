#ifndef CONFIRMEDFILE_H
#define CONFIRMEDFILE_H

#include "searchfiledata.h"

#include <QString>

// A file the user confirmed for deletion: its path and the identities of the entry and of its
// directory as the search found them. The path alone may name another file by now (its folder
// swapped for a link elsewhere, another file renamed onto the name), so removal goes by the
// identities and the path only leads to them. A link on the path may have been planted by
// another user to lead into someone else's files, so only links the user can trust are followed.
class ConfirmedFile
{
public:
    ConfirmedFile(const QString &path, const FileIdentity &entry, const FileIdentity &dir);

    // Removes the entry (a link as the link itself) only while the path's directory and the
    // entry in it are still the ones found, and only when each link on the way belongs to the
    // effective user, to root or to the owner of the directory it leads to; anything else is
    // left untouched and is a failure.
    bool remove() const;

private:
    QString m_path;
    FileIdentity m_entry;
    FileIdentity m_dir;
};

#endif
