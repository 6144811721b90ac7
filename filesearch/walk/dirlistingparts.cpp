// A huge directory read in parts, each by a thread of its own. The kernel reads a huge ext4
// directory one block after another, waiting for each from the disk, and keeps every entry
// of a read in a tree of its own: one reader is the slowest part of listing it, warm or cold.
// ext4 orders an indexed directory by the hashes of its names, and a reader seeks to a hash;
// readers of disjoint hash ranges therefore read disjoint shares, each of them only its own
// blocks. The names are sorted afterwards, so the order they are read in changes nothing.

#include "dirlisting.h"

#include "walkfilter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// A part is worth a thread of its own from about this much of a directory (some 4,000 names).
const quint64 BYTES_PER_PART = 128 * 1024;
// ext4's offsets in an indexed directory: the major hash, halved, above the minor hash.
const int HASH_SHIFT = 32;
const quint64 MAJOR_HASHES = quint64(1) << 31;

} // namespace

std::atomic<quint64> DirListing::s_partedCount{0};

bool DirListing::ReadRange::takes(qint64 offset)
{
    if (readAny) {
        // The position of the entry at hand is the offset its predecessor reported.
        if (last >= to)
            return false;
        if (offset <= last) {
            unsure = true;
            return false;
        }
    } else if (from > 0 && offset >= to) {
        // The first entry read lies somewhere at or after from; with the next one already
        // past to, whether it belongs here only the part before could tell.
        unsure = true;
        return false;
    }
    readAny = true;
    last = offset;
    return true;
}

int DirListing::partCount(const ListingRules &rules, quint64 dirSize) const
{
    const quint64 most = std::min(quint64(std::max(rules.statThreads, 1)), dirSize / BYTES_PER_PART);
    if (most < 2)
        return 1;
    // Only an indexed ext4 directory is read in hash order, and seeks to a hash.
    struct statfs fs;
    int flags = 0;
    if (fstatfs(m_fd.get(), &fs) != 0 || fs.f_type != EXT4_SUPER_MAGIC
        || ioctl(m_fd.get(), FS_IOC_GETFLAGS, &flags) != 0 || !(flags & FS_INDEX_FL))
        return 1;
    return int(most);
}

DirListing::Parts DirListing::readInParts(const ListingRules &rules, int count)
{
    if (count < 2)
        return Parts::NotRead;
    struct Part
    {
        DirListing listing;
        ReadRange range;
        bool finished = false;
    };
    std::vector<Part> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        parts[size_t(i)].range.from = i == 0 ? 0 : qint64((MAJOR_HASHES * quint64(i)) / quint64(count)) << HASH_SHIFT;
        parts[size_t(i)].range.to = i + 1 == count ? std::numeric_limits<qint64>::max()
                                                   : qint64((MAJOR_HASHES * quint64(i + 1)) / quint64(count)) << HASH_SHIFT;
    }
    const auto work = [&](Part &part) {
        // Each part tests names on a thread of its own, as every helper does.
        ListingRules own = rules;
        std::optional<WalkFilter> filter;
        if (rules.filter && &part != &parts[0]) {
            filter.emplace(rules.filter->forAnotherThread());
            own.filter = &*filter;
        }
        DirListing &listing = part.listing;
        listing.m_startNs = m_startNs;
        // A descriptor of its own, for a read position of its own; "." is this directory itself.
        listing.m_fd = OwnedFd(openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!listing.m_fd.isOpen() || lseek(listing.m_fd.get(), part.range.from, SEEK_SET) != part.range.from) {
            part.range.unsure = true;
            return;
        }
        quint64 made = 0;
        part.finished = listing.read(own, &part.range) && !part.range.unsure
                        && listing.statFiles(own, 0, listing.m_files.size(), &made)
                        && listing.sortByName(listing.m_dirs, own.stop)
                        && listing.sortByName(listing.m_files, own.stop);
        listing.m_stats += made;
    };
    std::vector<std::thread> others;
    size_t started = 1;
    for (; started < parts.size(); ++started) {
        try {
            others.emplace_back(work, std::ref(parts[started]));
        } catch (const std::system_error &) {
            break; // this thread reads the rest
        }
    }
    work(parts[0]);
    for (size_t i = started; i < parts.size(); ++i)
        work(parts[i]);
    for (std::thread &other : others)
        other.join();
    bool finished = true;
    for (Part &part : parts) {
        m_stats += part.listing.m_stats;
        if (part.range.unsure)
            return Parts::NotRead;
        finished = finished && part.finished;
    }
    if (!finished)
        return Parts::Stopped;
    std::vector<size_t> dirStarts, fileStarts;
    for (Part &part : parts) {
        dirStarts.push_back(m_dirs.size());
        fileStarts.push_back(m_files.size());
        append(part.listing);
    }
    mergeRuns(m_dirs, dirStarts);
    mergeRuns(m_files, fileStarts);
    s_partedCount.fetch_add(1, std::memory_order_relaxed);
    return Parts::Read;
}

void DirListing::append(DirListing &part)
{
    const int names = int(m_names.size());
    const int text = m_textKept;
    const int keys = m_keys.size();
    m_names.insert(m_names.end(), part.m_names.begin(), part.m_names.end());
    m_text.resize(m_textKept + part.m_textKept);
    std::copy(part.m_text.constBegin(), part.m_text.constBegin() + part.m_textKept, m_text.data() + m_textKept);
    m_textKept += part.m_textKept;
    m_keys.append(part.m_keys);
    m_entriesRead += part.m_entriesRead;
    const auto rebased = [&](ListedEntry entry) {
        entry.nativeOffset += names;
        entry.textOffset += text;
        if (!entry.isAscii)
            entry.keyOffset += keys;
        return entry;
    };
    for (const ListedEntry &dir : part.m_dirs)
        m_dirs.push_back(rebased(dir));
    for (const ListedEntry &file : part.m_files)
        m_files.push_back(rebased(file));
    if (!part.m_hasLeftOut)
        return;
    const ListedEntry leftOut = rebased(part.m_firstLeftOut);
    if (!m_hasLeftOut || lessByName(leftOut, m_firstLeftOut)) {
        m_firstLeftOut = leftOut;
        m_hasLeftOut = true;
    }
}

void DirListing::mergeRuns(std::vector<ListedEntry> &entries, const std::vector<size_t> &starts)
{
    std::vector<SortKey> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = sortKey(entries, i);
    std::vector<SortKey> merged(entries.size());
    const auto less = [this, &entries](const SortKey &a, const SortKey &b) {
        return lessByKey(entries, a, b);
    };
    std::vector<size_t> runs = starts;
    runs.push_back(entries.size());
    // Pairwise, until one run is left; names are unique within a directory.
    while (runs.size() > 2) {
        std::vector<size_t> next;
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
            std::merge(order.begin() + long(runs[r]), order.begin() + long(runs[r + 1]),
                       order.begin() + long(runs[r + 1]), order.begin() + long(end),
                       merged.begin() + long(runs[r]), less);
            next.push_back(runs[r]);
        }
        next.push_back(entries.size());
        order.swap(merged);
        runs.swap(next);
    }
    moveToOrder(entries, order.data());
}
