#ifndef DIRLISTING_H
#define DIRLISTING_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

#include <sys/types.h>

// What the filter chain and the found-file record need of a file's metadata, read in one
// statx call. Times are milliseconds since the epoch, compared as integers: QFileInfo's
// QDateTime times each cost a local-time conversion.
struct FileMeta
{
    qint64 size = 0;
    qint64 modifyMSecs = 0;
    qint64 birthMSecs = 0;
    bool hasBirthTime = false;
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

struct ListedEntry
{
    QString name;
    // The lower-cased name, the key of QDir::Name | QDir::IgnoreCase; left empty for a name
    // of ASCII only, which is lowered while it is compared.
    QString sortKey;
    bool isAscii = false;
    ino_t inode = 0; // of the entry itself, a link's own for a link
    int nativeOffset = 0; // the raw name, in the listing's name buffer
    int nativeSize = 0;
    FileMeta meta;
    bool hasMeta = false;
    bool metaFailed = false;
};

// One directory read in a single pass and split into subdirectories and files, as the two
// listings of QDir with (Dirs | NoDot | NoDotDot) and (Files | NoDot | NoDotDot [| NoSymLinks])
// and its default sorting would give them: hidden names and special files are left out,
// links to directories count as directories, links to files as files, and links to anything
// else (which QDir would put in both listings) or to nothing are left out. So is a name that
// does not decode in the locale's encoding: its decoded path would address another file.
class DirListing
{
public:
    DirListing() = default;
    ~DirListing();
    DirListing(const DirListing &) = delete;
    DirListing &operator=(const DirListing &) = delete;

    // Opens and reads the directory and sorts both listings; they stay empty if it can't be
    // read. With allMeta every file's metadata is read as well. A listing that finds stop set
    // as it goes is abandoned, however large the directory: both listings are left empty.
    void list(const QByteArray &nativePath, bool noSymlinks, bool allMeta,
              const ListingStop &stop);
    bool isListed() const { return m_fd >= 0; }
    bool isAbandoned() const { return m_abandoned; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    std::vector<ListedEntry> &dirs() { return m_dirs; }
    std::vector<ListedEntry> &files() { return m_files; }
    QByteArray nativeName(const ListedEntry &entry) const;

    // Fills entry.meta from the file (the link's target for a link); false if it is gone.
    bool fetchMeta(ListedEntry &entry) const;

private:
    // False if stop was seen.
    bool read(bool noSymlinks, const ListingStop &stop);
    void abandon();
    void close();

    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_abandoned = false;
    std::vector<char> m_buffer;
    QByteArray m_names;
    std::vector<ListedEntry> m_dirs;
    std::vector<ListedEntry> m_files;
};

#endif
