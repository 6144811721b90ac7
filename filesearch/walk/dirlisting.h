#ifndef DIRLISTING_H
#define DIRLISTING_H

#include "ownedfd.h"

#include <QString>
#include <QStringRef>
#include <QStringView>

#include <atomic>
#include <vector>

#include <sys/types.h>

class WalkFilter;
struct SpareBuffers;

// What the filter chain and the found-file record need of a file's metadata, read in one
// statx call. Times are milliseconds since the epoch, compared as integers: QFileInfo's
// QDateTime times each cost a local-time conversion.
struct FileMeta
{
    qint64 size = 0;
    qint64 modifyMSecs = 0;
    qint64 birthMSecs = 0;
    bool hasBirthTime = false;
    // Of what the metadata was read from: the file, or a link's target.
    quint64 device = 0;
    quint64 inode = 0;
};

// Asks a listing under way to give up: the walk's cancel, and for a listing made ahead the
// end of the walk, after which nobody takes it.
struct ListingStop
{
    const std::atomic<bool> *cancel = nullptr;
    const std::atomic<bool> *drop = nullptr;
    // Neither flag guards other data.
    bool isSet() const
    {
        return (cancel && cancel->load(std::memory_order_relaxed))
               || (drop && drop->load(std::memory_order_relaxed));
    }
};

// Asked about a directory as soon as it is opened, before anything in it is read: whether to
// leave it unread, by its device and inode. A directory reached again through links is known
// by then, and its entries would cost a read and a stat each.
class OpenedDirCheck
{
public:
    virtual bool skipsOpened(dev_t device, ino_t inode) = 0;

protected:
    ~OpenedDirCheck() = default;
};

// How every directory of one walk is listed.
struct ListingRules
{
    bool noSymlinks = false;
    // Set for the directories that may be left unread; one left so looks unlisted.
    OpenedDirCheck *openedCheck = nullptr;
    // The name tests run as a directory is listed, and the files that pass them get their
    // metadata read there too: on the thread that lists, not on the walk's.
    const WalkFilter *filter = nullptr;
    // Threads, the listing's own included, that may share the stats of a huge directory.
    int statThreads = 1;
    ListingStop stop;
};

struct ListedEntry
{
    int textOffset = 0; // the decoded name, in the listing's text
    int textSize = 0;
    int nativeOffset = 0; // the raw name with its terminator, in the listing's name buffer
    int nativeSize = 0;
    // A name of other than ASCII has its lower-cased name in the listing's UTF-16 keys; an
    // ASCII name is its own key, lower-cased as it is compared.
    int keyOffset = 0;
    int keySize = 0;
    // The first eight bytes of an ASCII name's key, the first in the highest byte and zeros
    // past its end: one comparison orders most pairs of names.
    quint64 keyPrefix = 0;
    // The entry itself, a link's own for a link, as a stat of its name reports it: what a
    // deletion finds there later. The listing's own inode numbers can differ from that (as on
    // an overlay file system).
    quint64 device = 0;
    quint64 inode = 0;
    FileMeta meta;
    bool isAscii = false;
    bool isLink = false;     // a symbolic link, listed as what it points to
    bool hasMeta = false;    // files: meta read, the entry still a regular file (or a link to one)
};

// One directory read in a single pass and split into subdirectories and files, as the two
// listings of QDir with (Dirs | NoDot | NoDotDot) and (Files | NoDot | NoDotDot [| NoSymLinks])
// and its default sorting would give them: hidden names and special files are left out,
// links to directories count as directories, links to files as files, and links to anything
// else (which QDir would put in both listings) or to nothing are left out. So is a name that
// does not decode in the locale's encoding: its decoded path would address another file.
// Names live back to back in two buffers, so a listing allocates per directory, not per entry.
class DirListing
{
public:
    DirListing() = default;
    ~DirListing();
    DirListing(const DirListing &) = delete;
    DirListing &operator=(const DirListing &) = delete;

    // Opens path relative to the open directory atFd (or the working directory for AT_FDCWD),
    // reads it, keeps the files that pass the name tests, reads their metadata and sorts both
    // listings; they stay empty if it can't be read. A listing that finds the stop set once it
    // has read many entries, or has run for a while, is abandoned, however large the
    // directory: both listings are left empty.
    // A small, quick one is finished, so a cancel still sees the first files of a directory.
    // One that the rules' openedCheck skips is closed unread.
    void list(int atFd, const char *path, const ListingRules &rules);
    bool isListed() const { return m_fd.isOpen(); }
    // How many directories' entries this process has read, in every walk: for tests, which
    // check what a walk reads.
    static quint64 readCount() { return s_readCount.load(std::memory_order_relaxed); }
    // How many stat calls listings have made, in every walk: for tests, which check what a
    // walk asks of a file system where each call costs a round trip.
    static quint64 statCount() { return s_statCount.load(std::memory_order_relaxed); }
    // For tests: lists every directory as on a file system that reports no entry types, so
    // that each entry is stat'ed to tell a file from a directory.
    static void setEntryTypesIgnored(bool ignored)
    {
        s_typesIgnored.store(ignored, std::memory_order_relaxed);
    }
    bool isAbandoned() const { return m_abandoned; }
    // Hands the descriptor over; the listing stays readable.
    int releaseFd();
    // Makes it look unlisted and frees its entries: a directory that is not entered.
    void clear();
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // The root of a mount (a bind mount can bring an ancestor back); also when the kernel
    // cannot tell.
    bool isMountRoot() const { return m_mountRoot; }
    const std::vector<ListedEntry> &dirs() const { return m_dirs; }
    // Only the files that pass the name tests.
    const std::vector<ListedEntry> &files() const { return m_files; }
    // Whether the first file in name order is one that failed the name tests: where a file
    // loop over every listed file would meet a cancel that is already set, before handing
    // anything over.
    bool firstFileLeftOut() const;
    QStringRef name(const ListedEntry &entry) const
    {
        return QStringRef(&m_text, entry.textOffset, entry.textSize);
    }
    const char *nativeName(const ListedEntry &entry) const
    {
        return m_names.data() + entry.nativeOffset;
    }

    // For tests: how many listings of this process were read in parts.
    static quint64 partedCount() { return s_partedCount.load(std::memory_order_relaxed); }

private:
    // The share of a directory's entries that one thread reads: those at positions [from, to)
    // of the directory's own order, which ext4 keeps by the names' hashes and lets a reader
    // seek in. The position of an entry is the offset its predecessor reports.
    struct ReadRange
    {
        qint64 from = 0;
        qint64 to = 0;
        qint64 last = -1; // the offset the entry read last reported
        bool readAny = false;
        // The range cannot be told from its neighbours' (it holds one entry at most, or
        // offsets do not grow): the directory is read whole instead.
        bool unsure = false;
        // Whether the entry reporting offset is in the range; false ends the range's read.
        bool takes(qint64 offset);
    };
    enum class Parts { NotRead, Read, Stopped };
    // Parts to read a directory of this size in, by this many threads at most; 1 is no parts.
    int partCount(const ListingRules &rules, quint64 dirSize) const;
    // Reads the directory in parts on threads of their own, each part statting and sorting its
    // own files, then merges them; NotRead where that cannot be relied on.
    Parts readInParts(const ListingRules &rules, int count);
    // Takes the entries, names and first left-out file of part, behind those held.
    void append(DirListing &part);
    // The sorted runs starting at starts (and ending at the next) merged into one order.
    void mergeRuns(std::vector<ListedEntry> &entries, const std::vector<size_t> &starts);
    // Each returns false if the listing gave up on its stop.
    bool read(const ListingRules &rules, ReadRange *range = nullptr);
    // Puts the name's text after the text already kept, where the next entry's goes; keepName
    // then keeps it, with the raw name, for an entry that stays. False for a name that does
    // not decode.
    bool stageName(const char *raw, size_t size, ListedEntry *entry);
    void keepName(ListedEntry *entry, const char *raw, size_t size);
    // A file that failed the name tests; its name is kept only while it is the first of them.
    void noteLeftOut(ListedEntry *entry, const char *raw, size_t size);
    struct SortKey;
    // Where it shares the stats out, it also puts the files' names in order meanwhile, into
    // fileOrder; otherwise fileOrder stays empty.
    bool readFileMeta(const ListingRules &rules, std::vector<SortKey> *fileOrder);
    // Files [from, to); made counts the stats. False if it gave up on the stop.
    bool statFiles(const ListingRules &rules, size_t from, size_t to, quint64 *made);
    // The clock is read only once the stop is set.
    bool shouldStop(const ListingStop &stop, size_t done) const
    {
        return stop.isSet() && hasRunLong(done);
    }
    bool hasRunLong(size_t done) const;
    struct SortKey
    {
        // An ASCII name's key prefix; while orderByName runs, the digit it sorts on.
        quint64 prefix;
        int index;
        bool isAscii;
    };
    bool sortByName(std::vector<ListedEntry> &entries, const ListingStop &stop);
    // The order of more than a few entries, as keys; false if it gave up on the stop.
    bool orderByName(const std::vector<ListedEntry> &entries, const ListingStop &stop,
                     std::vector<SortKey> *sorted) const;
    // The key's units [depth * n, (depth + 1) * n) as one number, the first highest.
    quint64 digitOf(const ListedEntry &entry, int depth, bool wide) const;
    static SortKey sortKey(const std::vector<ListedEntry> &entries, size_t i);
    bool lessByKey(const std::vector<ListedEntry> &entries, const SortKey &a, const SortKey &b) const;
    static void moveToOrder(std::vector<ListedEntry> &entries, SortKey *keys);
    bool lessByName(const ListedEntry &a, const ListedEntry &b) const;
    ushort keyUnit(const ListedEntry &entry, int i) const;
    // Buffers come from and go back to a few kept for the thread's next listings.
    void takeSpareBuffers();
    void swapBuffers(SpareBuffers *spare);

    static std::atomic<quint64> s_readCount;
    static std::atomic<quint64> s_statCount;
    static std::atomic<bool> s_typesIgnored;
    static std::atomic<quint64> s_partedCount;

    OwnedFd m_fd;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_mountRoot = false;
    bool m_abandoned = false;
    qint64 m_startNs = 0;
    size_t m_entriesRead = 0;
    quint64 m_stats = 0; // made by this listing since its directory was opened
    QString m_text;
    int m_textKept = 0; // m_text's size outside read(); in it, the text of the entries kept
    QString m_keys;
    std::vector<char> m_names;
    std::vector<ListedEntry> m_dirs;
    std::vector<ListedEntry> m_files;
    // Of the files that failed the name tests, the first in name order.
    bool m_hasLeftOut = false;
    ListedEntry m_firstLeftOut;
};

#endif
