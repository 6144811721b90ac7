#include "dirlisting.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 toMSecs(const statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool readMeta(int dirFd, const char *name, int flags, unsigned *mode, FileMeta *meta)
{
    struct statx st;
    if (statx(dirFd, name, flags, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
        return false;
    *mode = st.stx_mode;
    meta->size = qint64(st.stx_size);
    meta->modifyMSecs = toMSecs(st.stx_mtime);
    meta->hasBirthTime = st.stx_mask & STATX_BTIME;
    meta->birthMSecs = meta->hasBirthTime ? toMSecs(st.stx_btime) : 0;
    return true;
}

void sortByName(QVector<ListedEntry> &entries)
{
    // Names that differ only in case have no defined order in QDir; the raw name breaks the
    // tie so that a walk repeats itself.
    std::sort(entries.begin(), entries.end(), [](const ListedEntry &a, const ListedEntry &b) {
        const int byKey = a.sortKey.compare(b.sortKey);
        return byKey != 0 ? byKey < 0 : a.name < b.name;
    });
}

} // namespace

DirListing::~DirListing()
{
    close();
}

void DirListing::close()
{
    if (m_dir)
        closedir(m_dir);
    m_dir = nullptr;
}

bool DirListing::open(const QByteArray &nativePath)
{
    close();
    m_dirs.clear();
    m_files.clear();
    m_dir = opendir(nativePath.constData());
    if (!m_dir)
        return false;
    struct stat st;
    if (fstat(dirfd(m_dir), &st) != 0) {
        close();
        return false;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return true;
}

void DirListing::read(bool noSymlinks)
{
    if (!m_dir)
        return;
    const int fd = dirfd(m_dir);
    while (const dirent *d = readdir(m_dir)) {
        // Covers ".", ".." and every hidden entry.
        if (d->d_name[0] == '.')
            continue;
        ListedEntry entry;
        bool isDir = d->d_type == DT_DIR;
        bool isLink = d->d_type == DT_LNK;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isDir = S_ISDIR(st.st_mode);
            isLink = S_ISLNK(st.st_mode);
            if (!isDir && !isLink && !S_ISREG(st.st_mode))
                continue;
        } else if (!isDir && !isLink && d->d_type != DT_REG) {
            continue; // sockets, fifos, devices
        }
        if (isLink) {
            // A link is taken for what it points to; a broken one is left out.
            unsigned mode = 0;
            if (!readMeta(fd, d->d_name, 0, &mode, &entry.meta))
                continue;
            isDir = S_ISDIR(mode);
            if (!isDir && (noSymlinks || !S_ISREG(mode)))
                continue;
            entry.hasMeta = !isDir;
        }
        entry.nativeName = QByteArray(d->d_name);
        entry.name = QFile::decodeName(entry.nativeName);
        entry.sortKey = entry.name.toLower();
        (isDir ? m_dirs : m_files).append(std::move(entry));
    }
    sortByName(m_dirs);
    sortByName(m_files);
}

bool DirListing::fetchMeta(ListedEntry &entry) const
{
    if (entry.hasMeta)
        return true;
    unsigned mode = 0;
    entry.hasMeta = readMeta(dirfd(m_dir), entry.nativeName.constData(), 0, &mode, &entry.meta)
                    && S_ISREG(mode);
    return entry.hasMeta;
}
