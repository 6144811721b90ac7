#ifndef FILEIDENTITY_H
#define FILEIDENTITY_H

// The identities a walk records for a found file, read from a fixture as the walk would see it.

#include "searchfiledata.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// The entry itself: a link's own identity for a link. Zero when it does not exist.
inline FileIdentity entryIdentityOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// The folder the entry is listed in, reached through any links on the way.
inline FileIdentity dirIdentityOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

#endif
