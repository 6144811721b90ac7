#ifndef FIXTUREFILES_H
#define FIXTUREFILES_H

// The one way the tests make fixture entries. Each maker makes the missing parent folders and
// says whether it succeeded, for a QVERIFY at the call.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A file holding exactly `content`.
inline bool makeFile(const QString &path, const QByteArray &content = QByteArray())
{
    QFile file(path);
    if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// A file of `size` bytes, and, where `modified` is valid, that modification time.
inline bool makeFile(const QString &path, qint64 size, const QDateTime &modified = QDateTime())
{
    QFile file(path);
    if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly)
        || !file.resize(size))
        return false;
    return !modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// A symbolic link at `link` to `target`, which need not exist.
inline bool makeLink(const QString &target, const QString &link)
{
    return QFileInfo(link).dir().mkpath(QStringLiteral(".")) && QFile::link(target, link);
}

inline bool makeDir(const QString &path)
{
    return QDir().mkpath(path);
}

// Folders d0 ... d<count - 1> in root, each holding `files` (one byte each) and a link to each
// of the others, named as the folder it leads to: the paths that avoid their own ancestors
// grow with the factorial of count (ten folders have about ten million).
inline bool makeLinkMesh(const QString &root, int count, const QStringList &files)
{
    for (int i = 0; i < count; ++i) {
        const QString dir = root + QStringLiteral("/d%1").arg(i);
        for (const QString &file : files) {
            if (!makeFile(dir + QLatin1Char('/') + file, 1))
                return false;
        }
        for (int j = 0; j < count; ++j) {
            const QString name = QStringLiteral("d%1").arg(j);
            if (j != i && !makeLink(root + QLatin1Char('/') + name, dir + QLatin1Char('/') + name))
                return false;
        }
    }
    return true;
}

// A chain of `levels` folders "d" in root, each level holding f.txt and a/f.txt (one byte
// each) unless sides is off, and bottom.txt at the end of the chain. The walk enters later
// names first, so every level waits with "a" not yet opened until all below its "d" is done;
// past about 2,000 levels the paths are longer than PATH_MAX. Folders are made relative to
// their parents' descriptors, since whole paths end at PATH_MAX. Returns the files in the
// walk's order.
inline bool makeDeepTree(const QString &root, int levels, QStringList *walkOrder = nullptr,
                         bool sides = true)
{
    const auto makeFileAt = [](int dirFd, const char *name) {
        const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, "x", 1) == 1;
        return fd >= 0 && ::close(fd) == 0 && written;
    };
    if (!QDir().mkpath(root))
        return false;
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString level = root;
    QStringList sideFiles;
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        int side = -1;
        const bool made = (!sides
                           || (makeFileAt(fd, "f.txt") && ::mkdirat(fd, "a", 0755) == 0
                               && (side = ::openat(fd, "a", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0
                               && makeFileAt(side, "f.txt")))
                          && ::mkdirat(fd, "d", 0755) == 0;
        if (side >= 0)
            ::close(side);
        const int next = made ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
        if (sides && walkOrder)
            *walkOrder << level + QStringLiteral("/f.txt");
        if (sides)
            sideFiles.prepend(level + QStringLiteral("/a/f.txt"));
        level += QStringLiteral("/d");
    }
    const bool ended = fd >= 0 && makeFileAt(fd, "bottom.txt");
    if (fd >= 0)
        ::close(fd);
    if (walkOrder)
        *walkOrder << level + QStringLiteral("/bottom.txt") << sideFiles;
    return ended;
}

#endif
