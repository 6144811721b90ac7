#include "dirlisting.h"

#include "asciicase.h"
#include "walkfilter.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Once the stop is set, a listing gives up if it has read this many entries or run this
// long; anything smaller is finished. Reading an entry takes well under a microsecond warm,
// a stat that reaches the disk up to about a millisecond.
const size_t ENTRIES_BEFORE_GIVING_UP = 256;
const qint64 NSECS_BEFORE_GIVING_UP = 20 * 1000 * 1000;
const size_t SMALL_SORT = 32;
const size_t READ_BUFFER_SIZE = 64 * 1024;
// The size of the kernel's record of a short name.
const size_t MIN_ENTRY_BYTES = 24;
// A thread of its own stats files of a directory only once there are this many per thread:
// starting one costs about as much as a few dozen stats. Threads take the files in chunks.
const size_t FILES_PER_STAT_THREAD = 4096;
const size_t STAT_CHUNK = 512;

// Reserves at least twice the room held so far, so that a huge directory is not copied
// over and over.
template<typename Container, typename Size>
void makeRoom(Container &container, Size needed)
{
    if (Size(container.capacity()) < needed)
        container.reserve(std::max(needed, Size(container.capacity()) * 2));
}

// The coarse clock's few milliseconds of resolution are plenty against the limit above, and
// it is read for every listing.
qint64 nowNs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One per thread that lists, left uninitialised: getdents64 writes what is read.
char *readBuffer()
{
    thread_local const std::unique_ptr<char[]> buffer(new char[READ_BUFFER_SIZE]);
    return buffer.get();
}

qint64 toMSecs(const statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool readMeta(int dirFd, const char *name, int flags, unsigned *mode, FileMeta *meta)
{
    struct statx st;
    if (statx(dirFd, name, flags, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
        return false;
    meta->device = makedev(st.stx_dev_major, st.stx_dev_minor);
    meta->inode = st.stx_ino;
    *mode = st.stx_mode;
    meta->size = qint64(st.stx_size);
    meta->modifyMSecs = toMSecs(st.stx_mtime);
    meta->hasBirthTime = st.stx_mask & STATX_BTIME;
    meta->birthMSecs = meta->hasBirthTime ? toMSecs(st.stx_btime) : 0;
    return true;
}

// The first eight bytes of the lower-cased name, the first in the highest byte: as unsigned
// numbers these order as the bytes do, and a shorter name's zeros order it first.
quint64 keyPrefixOf(const char *name, size_t size)
{
    const size_t head = std::min(size, size_t(8));
    quint64 prefix = 0;
    for (size_t i = 0; i < head; ++i)
        prefix = prefix << 8 | uchar(lowerAscii(name[i]));
    // Names are never empty.
    return prefix << 8 * (8 - head);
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

const size_t MAX_SPARES = 2;
const size_t MAX_SPARE_NAME_BYTES = 16 * 1024;

} // namespace

// The buffers of listings that are done, for the next ones that the same thread makes: on one
// core the walk lists, goes through and releases one directory after another. Only a couple,
// and only a small directory's, so that little stays held once a walk is over.
struct SpareBuffers
{
    QString text;
    std::vector<char> names;
    std::vector<ListedEntry> dirs;
    std::vector<ListedEntry> files;
};

namespace {

std::vector<SpareBuffers> &spares()
{
    thread_local std::vector<SpareBuffers> buffers;
    return buffers;
}

} // namespace

std::atomic<quint64> DirListing::s_readCount{0};
std::atomic<quint64> DirListing::s_statCount{0};
std::atomic<bool> DirListing::s_typesIgnored{false};

DirListing::~DirListing() = default;

int DirListing::releaseFd()
{
    return m_fd.release();
}

void DirListing::clear()
{
    m_fd.reset();
    m_dirs.clear();
    m_files.clear();
    m_hasLeftOut = false;
    m_names.clear();
    m_text.resize(0);
    m_textKept = 0;
    m_keys.clear();
    std::vector<SpareBuffers> &kept = spares();
    if (m_names.capacity() == 0 || m_names.capacity() > MAX_SPARE_NAME_BYTES
        || kept.size() >= MAX_SPARES) {
        m_dirs.shrink_to_fit();
        m_files.shrink_to_fit();
        m_names.shrink_to_fit();
        m_text.clear();
        return;
    }
    kept.emplace_back();
    swapBuffers(&kept.back());
}

void DirListing::takeSpareBuffers()
{
    std::vector<SpareBuffers> &kept = spares();
    if (kept.empty())
        return;
    swapBuffers(&kept.back());
    kept.pop_back();
}

void DirListing::swapBuffers(SpareBuffers *spare)
{
    m_text.swap(spare->text);
    m_names.swap(spare->names);
    m_dirs.swap(spare->dirs);
    m_files.swap(spare->files);
}

bool DirListing::firstFileLeftOut() const
{
    return m_hasLeftOut && (m_files.empty() || lessByName(m_firstLeftOut, m_files.front()));
}

bool DirListing::hasRunLong(size_t done) const
{
    return done >= ENTRIES_BEFORE_GIVING_UP || nowNs() - m_startNs >= NSECS_BEFORE_GIVING_UP;
}

void DirListing::list(int atFd, const char *path, const ListingRules &rules)
{
    clear();
    takeSpareBuffers();
    m_abandoned = false;
    m_entriesRead = 0;
    m_stats = 0;
    m_startNs = nowNs();
    m_fd = OwnedFd(openat(atFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_fd.isOpen())
        return;
    struct statx st;
    const bool opened = statx(m_fd.get(), "", AT_EMPTY_PATH, STATX_INO | STATX_SIZE, &st) == 0;
    s_statCount.fetch_add(1, std::memory_order_relaxed);
    if (!opened) {
        m_fd.reset();
        return;
    }
    m_device = makedev(st.stx_dev_major, st.stx_dev_minor);
    m_inode = st.stx_ino;
    m_mountRoot = !(st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                  || (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (rules.openedCheck && rules.openedCheck->skipsOpened(m_device, m_inode)) {
        m_fd.reset();
        return;
    }
    s_readCount.fetch_add(1, std::memory_order_relaxed);
    const Parts parts = readInParts(rules, partCount(rules, st.stx_size));
    std::vector<SortKey> fileOrder;
    const bool done = parts == Parts::Read
                      || (parts == Parts::NotRead && read(rules) && readFileMeta(rules, &fileOrder));
    // Once per listing: a count shared by every thread that lists, kept for tests.
    s_statCount.fetch_add(m_stats, std::memory_order_relaxed);
    if (done && !fileOrder.empty())
        moveToOrder(m_files, fileOrder.data());
    if (!done
        || (parts == Parts::NotRead
            && (!sortByName(m_dirs, rules.stop) || (fileOrder.empty() && !sortByName(m_files, rules.stop))))) {
        clear();
        m_abandoned = true;
    }
}

bool DirListing::read(const ListingRules &rules, ReadRange *range)
{
    const int fd = m_fd.get();
    const bool typesIgnored = s_typesIgnored.load(std::memory_order_relaxed);
    char *buffer = readBuffer();
    for (;;) {
        const ssize_t got = getdents64(fd, buffer, READ_BUFFER_SIZE);
        if (got <= 0)
            break;
        // No batch holds more name bytes or entries than this; growing by the entry would
        // reallocate over and over. An ASCII name takes one code unit per byte.
        makeRoom(m_names, m_names.size() + size_t(got));
        m_text.resize(m_textKept + int(got));
        makeRoom(m_files, m_files.size() + size_t(got) / MIN_ENTRY_BYTES);
        for (ssize_t at = 0; at < got;) {
            if (shouldStop(rules.stop, ++m_entriesRead)) {
                m_text.resize(m_textKept);
                return false;
            }
            const auto *d = reinterpret_cast<const dirent64 *>(buffer + at);
            at += d->d_reclen;
            if (range && !range->takes(d->d_off)) {
                m_text.resize(m_textKept);
                return true;
            }
            // Covers ".", ".." and every hidden entry.
            if (d->d_name[0] == '.')
                continue;
            const size_t size = strlen(d->d_name);
            ListedEntry entry;
            if (!stageName(d->d_name, size, &entry))
                continue;
            const unsigned char type = typesIgnored ? static_cast<unsigned char>(DT_UNKNOWN) : d->d_type;
            bool isDir = type == DT_DIR;
            bool isLink = type == DT_LNK;
            bool ownKnown = false;
            if (type == DT_UNKNOWN) {
                // One stat tells the type and, for a file, all that its record needs.
                unsigned mode = 0;
                ++m_stats;
                if (!readMeta(fd, d->d_name, AT_SYMLINK_NOFOLLOW, &mode, &entry.meta))
                    continue;
                isDir = S_ISDIR(mode);
                isLink = S_ISLNK(mode);
                if (!isDir && !isLink && !S_ISREG(mode))
                    continue;
                ownKnown = true;
                entry.device = entry.meta.device;
                entry.inode = entry.meta.inode;
                entry.hasMeta = S_ISREG(mode);
            } else if (!isDir && !isLink && type != DT_REG) {
                continue; // sockets, fifos, devices
            }
            entry.isLink = isLink;
            if (isLink) {
                // A link is taken for what it points to; a broken one is left out.
                unsigned mode = 0;
                ++m_stats;
                if (!readMeta(fd, d->d_name, 0, &mode, &entry.meta))
                    continue;
                isDir = S_ISDIR(mode);
                if (!isDir && (rules.noSymlinks || !S_ISREG(mode)))
                    continue;
                entry.hasMeta = !isDir;
                struct stat own;
                if (!isDir && !ownKnown) {
                    ++m_stats;
                    if (fstatat(fd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0) {
                        entry.device = own.st_dev;
                        entry.inode = own.st_ino;
                    }
                }
            }
            // A file that fails the name tests is never handed over: it needs no place in the
            // listing, nor in its order.
            if (!isDir && rules.filter && !rules.filter->passesName(name(entry))) {
                noteLeftOut(&entry, d->d_name, size);
                continue;
            }
            keepName(&entry, d->d_name, size);
            (isDir ? m_dirs : m_files).push_back(entry);
        }
        m_text.resize(m_textKept);
    }
    return true;
}

bool DirListing::stageName(const char *raw, size_t size, ListedEntry *entry)
{
    entry->textOffset = m_textKept;
    QChar *text = m_text.data() + m_textKept;
    uchar all = 0;
    for (size_t i = 0; i < size; ++i) {
        all |= uchar(raw[i]);
        text[i] = QLatin1Char(raw[i]);
    }
    // ASCII reads the same in every locale's encoding, without the codec.
    entry->isAscii = all < 0x80;
    if (entry->isAscii) {
        entry->textSize = int(size);
        entry->keySize = int(size);
        entry->keyPrefix = keyPrefixOf(raw, size);
        return true;
    }
    QString decoded;
    if (!decodeName(raw, size, &decoded))
        return false;
    // Other encodings can take more code units than bytes.
    if (m_text.size() < m_textKept + decoded.size())
        m_text.resize(m_textKept + decoded.size());
    std::copy(decoded.constBegin(), decoded.constEnd(), m_text.data() + m_textKept);
    entry->textSize = decoded.size();
    return true;
}

void DirListing::keepName(ListedEntry *entry, const char *raw, size_t size)
{
    entry->nativeOffset = int(m_names.size());
    entry->nativeSize = int(size);
    m_names.insert(m_names.end(), raw, raw + size + 1); // with its terminator, for statx
    m_textKept += entry->textSize;
    if (entry->isAscii)
        return;
    // The key is made only for a name that is kept.
    const QString key = name(*entry).toString().toLower();
    entry->keyOffset = m_keys.size();
    entry->keySize = key.size();
    m_keys.append(key);
}

void DirListing::noteLeftOut(ListedEntry *entry, const char *raw, size_t size)
{
    // Most lose to the first one so far on their sort keys alone, and keep nothing.
    if (m_hasLeftOut && entry->isAscii && m_firstLeftOut.isAscii
        && entry->keyPrefix > m_firstLeftOut.keyPrefix)
        return;
    const size_t namesKept = m_names.size();
    const int textKept = m_textKept;
    const int keysKept = m_keys.size();
    keepName(entry, raw, size);
    if (!m_hasLeftOut || lessByName(*entry, m_firstLeftOut)) {
        m_firstLeftOut = *entry;
        m_hasLeftOut = true;
        return;
    }
    m_names.resize(namesKept);
    m_textKept = textKept;
    m_keys.resize(keysKept);
}

bool DirListing::readFileMeta(const ListingRules &rules, std::vector<SortKey> *fileOrder)
{
    const size_t count = m_files.size();
    const size_t threads = std::min(size_t(std::max(rules.statThreads, 1)), count / FILES_PER_STAT_THREAD);
    std::atomic<size_t> nextChunk{0};
    std::atomic<bool> stopped{false};
    std::atomic<quint64> stats{0};
    const auto work = [&] {
        quint64 made = 0;
        for (;;) {
            const size_t from = nextChunk.fetch_add(STAT_CHUNK, std::memory_order_relaxed);
            if (from >= count || stopped.load(std::memory_order_relaxed))
                break;
            if (!statFiles(rules, from, std::min(from + STAT_CHUNK, count), &made))
                stopped.store(true, std::memory_order_relaxed);
        }
        stats.fetch_add(made, std::memory_order_relaxed);
    };
    // The stats of a huge directory are shared out: each waits for the file system alone.
    std::vector<std::thread> others;
    for (size_t i = 1; i < threads; ++i) {
        try {
            others.emplace_back(work);
        } catch (const std::system_error &) {
            break; // this thread does the rest
        }
    }
    // Meanwhile the names are put in order: the stats write none of what that reads.
    if (!others.empty() && !orderByName(m_files, rules.stop, fileOrder))
        stopped.store(true, std::memory_order_relaxed);

    work();
    for (std::thread &other : others)
        other.join();
    m_stats += stats.load(std::memory_order_relaxed);
    return !stopped.load(std::memory_order_relaxed);
}

bool DirListing::statFiles(const ListingRules &rules, size_t from, size_t to, quint64 *made)
{
    for (size_t i = from; i < to; ++i) {
        if (shouldStop(rules.stop, m_entriesRead + i))
            return false;
        ListedEntry &file = m_files[i];
        if (file.hasMeta)
            continue;
        unsigned mode = 0;
        ++*made;
        // A file gone or replaced since the listing is simply not found.
        file.hasMeta = readMeta(m_fd.get(), nativeName(file), 0, &mode, &file.meta) && S_ISREG(mode);
        file.device = file.meta.device;
        file.inode = file.meta.inode;
    }
    return true;
}

// As QString::compare of the lower-cased names, by UTF-16 code units; names that differ only
// in case have no defined order in QDir, and the name itself breaks the tie so that a walk
// repeats itself.
bool DirListing::lessByName(const ListedEntry &a, const ListedEntry &b) const
{
    const int common = std::min(a.keySize, b.keySize);
    int i = 0;
    if (a.isAscii && b.isAscii) {
        // ASCII bytes order as their UTF-16 code units do.
        if (a.keyPrefix != b.keyPrefix)
            return a.keyPrefix < b.keyPrefix;
        const char *nameA = nativeName(a);
        const char *nameB = nativeName(b);
        for (i = 8; i < common; ++i) {
            const char x = lowerAscii(nameA[i]);
            const char y = lowerAscii(nameB[i]);
            if (x != y)
                return uchar(x) < uchar(y);
        }
    } else {
        for (; i < common; ++i) {
            const ushort x = keyUnit(a, i);
            const ushort y = keyUnit(b, i);
            if (x != y)
                return x < y;
        }
    }
    if (a.keySize != b.keySize)
        return a.keySize < b.keySize;
    return QStringView(m_text.constData() + a.textOffset, a.textSize)
           < QStringView(m_text.constData() + b.textOffset, b.textSize);
}

ushort DirListing::keyUnit(const ListedEntry &entry, int i) const
{
    return entry.isAscii ? ushort(uchar(lowerAscii(nativeName(entry)[i])))
                         : m_keys.at(entry.keyOffset + i).unicode();
}

bool DirListing::sortByName(std::vector<ListedEntry> &entries, const ListingStop &stop)
{
    const size_t count = entries.size();
    // Sorted as small keys beside the entries' places, then the entries moved once: most
    // pairs of ASCII names differ in their first eight bytes, and the entries are large.
    const auto less = [this, &entries](const SortKey &a, const SortKey &b) {
        return lessByKey(entries, a, b);
    };
    // Most directories are small: sorted on the stack, with no scratch space to allocate.
    if (count <= SMALL_SORT) {
        SortKey keys[SMALL_SORT];
        for (size_t i = 0; i < count; ++i) {
            const SortKey moved = sortKey(entries, i);
            size_t j = i;
            for (; j > 0 && less(moved, keys[j - 1]); --j)
                keys[j] = keys[j - 1];
            keys[j] = moved;
        }
        moveToOrder(entries, keys);
        return true;
    }
    std::vector<SortKey> order;
    if (!orderByName(entries, stop, &order))
        return false;
    moveToOrder(entries, order.data());
    return true;
}

bool DirListing::orderByName(const std::vector<ListedEntry> &entries, const ListingStop &stop,
                             std::vector<SortKey> *sorted) const
{
    // Sorted a digit at a time, most significant first: each range of keys that share every
    // digit so far is sorted on its next digit alone, so a long shared start of names is read
    // once per name, not once per comparison. A digit is eight folded bytes where every name is
    // ASCII, else four UTF-16 units of the keys, zeros past a key's end.
    const size_t count = entries.size();
    const bool wide = std::any_of(entries.begin(), entries.end(),
                                  [](const ListedEntry &entry) { return !entry.isAscii; });
    const int unitsPerDigit = wide ? 4 : 8;
    std::vector<SortKey> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = {digitOf(entries[i], 0, wide), int(i), entries[i].isAscii};
    struct Range
    {
        size_t from;
        size_t to;
        int depth;
    };
    std::vector<Range> ranges{{0, count, 0}};
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        std::sort(order.begin() + long(range.from), order.begin() + long(range.to),
                  [](const SortKey &a, const SortKey &b) { return a.prefix < b.prefix; });
        if (shouldStop(stop, count))
            return false;
        const int digitEnd = (range.depth + 1) * unitsPerDigit;
        for (size_t at = range.from; at < range.to;) {
            size_t runEnd = at + 1;
            bool goesOn = entries[size_t(order[at].index)].keySize > digitEnd;
            for (; runEnd < range.to && order[runEnd].prefix == order[at].prefix; ++runEnd)
                goesOn = goesOn || entries[size_t(order[runEnd].index)].keySize > digitEnd;
            if (runEnd - at > 1 && goesOn) {
                // A key that has ended reads as zeros from here on, and so comes first.
                for (size_t i = at; i < runEnd; ++i)
                    order[i].prefix = digitOf(entries[size_t(order[i].index)], range.depth + 1, wide);
                ranges.push_back({at, runEnd, range.depth + 1});
            } else if (runEnd - at > 1) {
                // Equal keys, of names that differ in case only.
                std::sort(order.begin() + long(at), order.begin() + long(runEnd),
                          [this, &entries](const SortKey &a, const SortKey &b) {
                              return lessByName(entries[size_t(a.index)], entries[size_t(b.index)]);
                          });
            }
            at = runEnd;
        }
    }
    sorted->swap(order);
    return true;
}

quint64 DirListing::digitOf(const ListedEntry &entry, int depth, bool wide) const
{
    quint64 digit = 0;
    if (!wide) {
        if (depth == 0)
            return entry.keyPrefix;
        const char *name = nativeName(entry);
        for (int i = depth * 8; i < depth * 8 + 8; ++i)
            digit = digit << 8 | (i < entry.keySize ? uchar(lowerAscii(name[i])) : 0);
        return digit;
    }
    for (int i = depth * 4; i < depth * 4 + 4; ++i)
        digit = digit << 16 | (i < entry.keySize ? keyUnit(entry, i) : 0);
    return digit;
}

bool DirListing::lessByKey(const std::vector<ListedEntry> &entries, const SortKey &a,
                           const SortKey &b) const
{
    if (a.isAscii && b.isAscii && a.prefix != b.prefix)
        return a.prefix < b.prefix;
    return lessByName(entries[size_t(a.index)], entries[size_t(b.index)]);
}

DirListing::SortKey DirListing::sortKey(const std::vector<ListedEntry> &entries, size_t i)
{
    const ListedEntry &entry = entries[i];
    return {entry.keyPrefix, int(i), entry.isAscii};
}

// Entry keys[i].index goes to place i.
void DirListing::moveToOrder(std::vector<ListedEntry> &entries, SortKey *keys)
{
    const size_t count = entries.size();
    if (count > SMALL_SORT) {
        // Gathered into a new vector: the reads of the entries do not wait for one another,
        // as they would following each cycle of places.
        std::vector<ListedEntry> ordered;
        ordered.reserve(count);
        for (size_t i = 0; i < count; ++i)
            ordered.push_back(entries[size_t(keys[i].index)]);
        entries.swap(ordered);
        return;
    }
    // Each cycle of places is followed once, holding one entry aside.
    for (size_t i = 0; i < count; ++i) {
        if (keys[i].index == int(i))
            continue;
        const ListedEntry held = entries[i];
        size_t to = i;
        for (;;) {
            const size_t from = size_t(keys[to].index);
            keys[to].index = int(to);
            if (from == i) {
                entries[to] = held;
                break;
            }
            entries[to] = entries[from];
            to = from;
        }
    }
}
