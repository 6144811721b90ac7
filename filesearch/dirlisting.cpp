#include "dirlisting.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a listing looks for its stop: a directory smaller than that is listed whole.
// Reading an entry takes well under a microsecond warm, and some entries cost a stat; a stat
// that reaches the disk takes up to about a millisecond.
const size_t ENTRIES_PER_POLL = 256;
const size_t STATS_PER_POLL = 32;

qint64 toMSecs(const statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool readMeta(int dirFd, const char *name, unsigned *mode, FileMeta *meta)
{
    struct statx st;
    if (statx(dirFd, name, 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
        return false;
    *mode = st.stx_mode;
    meta->size = qint64(st.stx_size);
    meta->modifyMSecs = toMSecs(st.stx_mtime);
    meta->hasBirthTime = st.stx_mask & STATX_BTIME;
    meta->birthMSecs = meta->hasBirthTime ? toMSecs(st.stx_btime) : 0;
    return true;
}

bool isAscii(const char *text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (uchar(text[i]) >= 0x80)
            return false;
    }
    return true;
}

// A name that the locale's encoding cannot carry decodes to a text that encodes back to other
// bytes: the path built from it would name another file, or none. Such an entry is left out,
// as nothing done later by its path could reach it.
bool decodeName(const char *raw, size_t size, QString *name)
{
    const QByteArray bytes = QByteArray::fromRawData(raw, int(size));
    *name = QFile::decodeName(bytes);
    return QFile::encodeName(*name) == bytes;
}

ushort keyUnit(const ListedEntry &e, int i)
{
    if (!e.isAscii)
        return e.sortKey.at(i).unicode();
    const ushort c = e.name.at(i).unicode();
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// As QString::compare of the lower-cased names: by UTF-16 code units.
int compareKeys(const ListedEntry &a, const ListedEntry &b)
{
    const int sizeA = a.isAscii ? a.name.size() : a.sortKey.size();
    const int sizeB = b.isAscii ? b.name.size() : b.sortKey.size();
    const int common = std::min(sizeA, sizeB);
    for (int i = 0; i < common; ++i) {
        const ushort x = keyUnit(a, i);
        const ushort y = keyUnit(b, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return sizeA - sizeB;
}

void sortByName(std::vector<ListedEntry> &entries)
{
    // Names that differ only in case have no defined order in QDir; the raw name breaks the
    // tie so that a walk repeats itself.
    std::sort(entries.begin(), entries.end(), [](const ListedEntry &a, const ListedEntry &b) {
        const int byKey = compareKeys(a, b);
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void DirListing::list(const QByteArray &nativePath, bool noSymlinks, bool allMeta,
                      const ListingStop &stop)
{
    close();
    m_dirs.clear();
    m_files.clear();
    m_names.clear();
    m_abandoned = false;
    m_fd = open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        close();
        return;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    if (!read(noSymlinks, stop)) {
        abandon();
        return;
    }
    if (allMeta) {
        for (size_t i = 0; i < m_files.size(); ++i) {
            ListedEntry &file = m_files[i];
            if (i % STATS_PER_POLL == STATS_PER_POLL - 1 && stop.isSet()) {
                abandon();
                return;
            }
            fetchMeta(file);
        }
    }
}

void DirListing::abandon()
{
    close();
    m_abandoned = true;
    m_dirs.clear();
    m_files.clear();
}

bool DirListing::read(bool noSymlinks, const ListingStop &stop)
{
    const int fd = m_fd;
    m_buffer.resize(64 * 1024);
    size_t entries = 0;
    for (;;) {
        const ssize_t got = getdents64(fd, m_buffer.data(), m_buffer.size());
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            if (++entries % ENTRIES_PER_POLL == 0 && stop.isSet())
                return false;
            const auto *d = reinterpret_cast<const dirent64 *>(m_buffer.data() + at);
            at += d->d_reclen;
            // Covers ".", ".." and every hidden entry.
            if (d->d_name[0] == '.')
                continue;
            const size_t size = strlen(d->d_name);
            ListedEntry entry;
            // ASCII reads the same in every locale's encoding, without the codec.
            entry.isAscii = isAscii(d->d_name, size);
            if (!entry.isAscii && !decodeName(d->d_name, size, &entry.name))
                continue;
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
                if (!readMeta(fd, d->d_name, &mode, &entry.meta))
                    continue;
                isDir = S_ISDIR(mode);
                if (!isDir && (noSymlinks || !S_ISREG(mode)))
                    continue;
                entry.hasMeta = !isDir;
            }
            entry.inode = d->d_ino;
            entry.nativeOffset = m_names.size();
            entry.nativeSize = int(size);
            m_names.append(d->d_name, int(size) + 1); // with its terminator, for statx
            if (entry.isAscii)
                entry.name = QString::fromLatin1(d->d_name, int(size));
            else
                entry.sortKey = entry.name.toLower();
            (isDir ? m_dirs : m_files).push_back(std::move(entry));
        }
    }
    // Sorting a very large directory takes a while of its own.
    if (entries >= ENTRIES_PER_POLL && stop.isSet())
        return false;
    sortByName(m_dirs);
    sortByName(m_files);
    return true;
}

QByteArray DirListing::nativeName(const ListedEntry &entry) const
{
    return m_names.mid(entry.nativeOffset, entry.nativeSize);
}

bool DirListing::fetchMeta(ListedEntry &entry) const
{
    if (entry.hasMeta || entry.metaFailed)
        return entry.hasMeta;
    unsigned mode = 0;
    // A file gone or replaced since the listing is simply not found.
    const char *name = m_names.constData() + entry.nativeOffset;
    entry.metaFailed = !readMeta(m_fd, name, &mode, &entry.meta)
                       || !S_ISREG(mode);
    entry.hasMeta = !entry.metaFailed;
    return entry.hasMeta;
}
