#ifndef DIRLISTING_H
#define DIRLISTING_H

#include <QByteArray>
#include <QString>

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

struct ListedEntry
{
    QString name;
    // The lower-cased name, the key of QDir::Name | QDir::IgnoreCase; left empty for a name
    // of ASCII only, which is lowered while it is compared.
    QString sortKey;
    bool isAscii = false;
    int nativeOffset = 0; // the raw name, in the listing's name buffer
    int nativeSize = 0;
    FileMeta meta;
    bool hasMeta = false;
};

// One directory read in a single pass and split into subdirectories and files, as the two
// listings of QDir with (Dirs | NoDot | NoDotDot) and (Files | NoDot | NoDotDot [| NoSymLinks])
// and its default sorting would give them: hidden names and special files are left out,
// links to directories count as directories, links to files as files.
class DirListing
{
public:
    // Reads the open directory fd and sorts both listings; they are empty if it can't be read.
    void read(int fd, bool noSymlinks);
    std::vector<ListedEntry> &dirs() { return m_dirs; }
    std::vector<ListedEntry> &files() { return m_files; }
    QByteArray nativeName(const ListedEntry &entry) const;

    // Fills entry.meta from the file (the link's target for a link); false if it is gone.
    bool fetchMeta(ListedEntry &entry) const;

private:
    int m_fd = -1;
    std::vector<char> m_buffer;
    QByteArray m_names;
    std::vector<ListedEntry> m_dirs;
    std::vector<ListedEntry> m_files;
};

// The directories from the start down to the current one, by (device, inode), to keep links
// from leading the walk round in circles. Their descriptors stay open, so that each directory
// is opened relative to its parent rather than by its whole path.
class DirChain
{
public:
    DirChain() = default;
    ~DirChain();
    DirChain(const DirChain &) = delete;
    DirChain &operator=(const DirChain &) = delete;

    // Opens the directory at depth (0: the start) below the one entered last at depth - 1.
    // Returns its descriptor, or -1 if it can't be opened or is already on the chain.
    int enter(int depth, const QByteArray &name, const QByteArray &path);

private:
    struct Level
    {
        dev_t device;
        ino_t inode;
        int fd;
    };
    void truncate(size_t depth);
    std::vector<Level> m_levels;
};

#endif
