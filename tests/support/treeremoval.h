#ifndef TREEREMOVAL_H
#define TREEREMOVAL_H

// Removing a whole tree that a test made, without ever following a link, even one swapped in
// while the removal runs. Every folder is opened relative to its parent's descriptor with
// O_NOFOLLOW, and every entry is removed with unlinkat relative to the folder that holds it: a
// folder swapped for a link meanwhile is then removed as the link it has become, never
// entered. Opening by path, even with FTW_PHYS, would follow a link swapped in between the
// check and the open. One folder is open at a time, so depth costs no descriptors and no path
// grows past PATH_MAX. A mount point below the top is left with what it holds.

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TreeRemoval {

// One folder on the way down from the top.
struct Level
{
    DIR *dir = nullptr; // open only for the deepest level
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray name;             // its name in the folder above
    std::vector<QByteArray> kept; // entries that could not be removed, not tried again
};

inline bool isKept(const Level &level, const QByteArray &name)
{
    return std::find(level.kept.begin(), level.kept.end(), name) != level.kept.end();
}

inline DIR *openFolderAt(int parentFd, const char *name, struct stat *st)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR *dir = ::fstat(fd, st) == 0 ? ::fdopendir(fd) : nullptr;
    if (!dir)
        ::close(fd);
    return dir;
}

// The next entry of the deepest folder that is neither "." nor ".." nor kept; false at its end.
inline bool nextEntry(Level &level, QByteArray *name, unsigned char *type)
{
    while (const dirent *entry = ::readdir(level.dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName == "." || entryName == ".." || isKept(level, entryName))
            continue;
        *name = entryName;
        *type = entry->d_type;
        return true;
    }
    return false;
}

// Removes `name` in the folder open as `parentFd`, with everything below it. Returns whether
// it is gone. When a folder on the way is found moved (its ".." is no longer the folder it was
// entered from), the removal stops there.
inline bool removeTreeAt(int parentFd, const QByteArray &name)
{
    struct stat st;
    std::vector<Level> chain(1);
    chain[0].dir = openFolderAt(parentFd, name.constData(), &st);
    if (!chain[0].dir) {
        if (errno == ENOTDIR || errno == ELOOP) // a file or a link: removed itself
            return ::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;
        return errno == ENOENT;
    }
    const dev_t topDevice = st.st_dev;
    chain[0].device = st.st_dev;
    chain[0].inode = st.st_ino;
    chain[0].name = name;

    while (true) {
        Level &here = chain.back();
        const int hereFd = ::dirfd(here.dir);
        QByteArray entry;
        unsigned char type = DT_UNKNOWN;
        if (nextEntry(here, &entry, &type)) {
            if (type != DT_DIR) {
                if (::unlinkat(hereFd, entry.constData(), 0) == 0 || errno == ENOENT)
                    continue;
                if (errno != EISDIR) {
                    here.kept.push_back(entry);
                    continue;
                }
            }
            Level below;
            below.dir = openFolderAt(hereFd, entry.constData(), &st);
            if (!below.dir) {
                // Swapped for a link or a file since it was listed: removed as what it is now.
                const bool swapped = errno == ENOTDIR || errno == ELOOP;
                if (errno != ENOENT && !(swapped && ::unlinkat(hereFd, entry.constData(), 0) == 0))
                    here.kept.push_back(entry);
                continue;
            }
            if (st.st_dev != topDevice) {
                ::closedir(below.dir);
                here.kept.push_back(entry);
                continue;
            }
            below.device = st.st_dev;
            below.inode = st.st_ino;
            below.name = entry;
            // Only the deepest folder stays open; the one above is found again through "..".
            ::closedir(here.dir);
            here.dir = nullptr;
            chain.push_back(std::move(below));
            continue;
        }

        // The deepest folder is as empty as it can be made: go up and remove it there.
        if (chain.size() == 1) {
            ::closedir(here.dir);
            return ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0;
        }
        Level &above = chain[chain.size() - 2];
        above.dir = openFolderAt(hereFd, "..", &st);
        const QByteArray hereName = here.name;
        ::closedir(here.dir);
        chain.pop_back();
        if (!above.dir || st.st_dev != above.device || st.st_ino != above.inode) {
            if (above.dir)
                ::closedir(above.dir);
            return false;
        }
        if (::unlinkat(::dirfd(above.dir), hereName.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            above.kept.push_back(hereName);
    }
}

// Removes the tree at `path`. The folders above its last component are the caller's to trust.
inline bool removeTree(const QByteArray &path)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const int slash = trimmed.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : trimmed.left(slash);
    const QByteArray name = trimmed.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const bool removed = removeTreeAt(parentFd, name);
    ::close(parentFd);
    return removed;
}

} // namespace TreeRemoval

#endif
