#ifndef TEMPDIR_H
#define TEMPDIR_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <ftw.h>

// A temporary folder that goes with everything in it, names that do not decode included:
// QTemporaryDir cannot remove those, so they are removed on their raw bytes first.
class TempDir : public QTemporaryDir
{
public:
    TempDir() = default;
    explicit TempDir(const QString &templatePath)
        : QTemporaryDir(templatePath)
    {
    }
    ~TempDir()
    {
        if (isValid())
            removeRaw(QFile::encodeName(path()));
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Removes a whole tree, children first; links are removed, never followed.
    static void removeRaw(const QByteArray &root)
    {
        ::nftw(
            root.constData(),
            [](const char *entry, const struct stat *, int, struct FTW *) {
                ::remove(entry);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
};

#endif
