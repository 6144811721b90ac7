#ifndef DIRLISTING_H
#define DIRLISTING_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <dirent.h>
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
    QString sortKey; // lower-cased name, the key of QDir::Name | QDir::IgnoreCase
    QByteArray nativeName;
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
    DirListing() = default;
    ~DirListing();
    DirListing(const DirListing &) = delete;
    DirListing &operator=(const DirListing &) = delete;

    // False when the path cannot be opened as a directory; the listings are then empty.
    bool open(const QByteArray &nativePath);
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

    // Reads the entries and sorts both listings.
    void read(bool noSymlinks);
    QVector<ListedEntry> &dirs() { return m_dirs; }
    QVector<ListedEntry> &files() { return m_files; }

    // Fills entry.meta from the file (the link's target for a link); false if it is gone.
    bool fetchMeta(ListedEntry &entry) const;

private:
    void close();

    DIR *m_dir = nullptr;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QVector<ListedEntry> m_dirs;
    QVector<ListedEntry> m_files;
};

#endif
