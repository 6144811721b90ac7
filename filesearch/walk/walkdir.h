#ifndef WALKDIR_H
#define WALKDIR_H

#include "dirhandle.h"
#include "dirlisting.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

#include <sys/types.h>

// One directory that the walk has found, from the moment its parent is listed until the
// walk has gone through it. Whichever thread claims it lists it; the walk reads the listing
// only once it is marked listed, so the two never touch it at the same time.
class WalkDir : public std::enable_shared_from_this<WalkDir>
{
public:
    enum State { Unclaimed, Claimed, Listed };

    // The start: nativePath is its whole path.
    WalkDir(const QString &path, const QByteArray &nativePath);
    // A subdirectory; rank 0 is the one of its siblings that the walk enters first. isLink:
    // its entry in the parent is a link to a directory.
    WalkDir(const std::shared_ptr<WalkDir> &parent, const std::shared_ptr<DirHandle> &parentFd,
            const QString &path, const QByteArray &nativeName, int rank, bool isLink);
    WalkDir(const WalkDir &) = delete;
    WalkDir &operator=(const WalkDir &) = delete;

    // Lists it and, if it is entered, makes its subdirectories; openDirs counts the handles
    // that subdirectories are opened by, and none is kept once there are maxOpenDirs.
    void list(const ListingRules &rules, std::atomic<int> *openDirs, int maxOpenDirs);
    // Whether the walk reaches this one before other: the order in which it enters them.
    bool comesBefore(const WalkDir &other) const;

    const QString &path() const { return m_path; }
    // Its path passes through a link to a directory met below the start: the link itself, or
    // anything below one.
    bool isThroughLink() const { return m_throughLink; }
    // The walk will never enter it: it, or a directory above it, was skipped. Set and read with
    // the listing ahead's lock held, where there is one.
    bool isSkipped() const { return m_skipped.load(std::memory_order_relaxed); }
    void markSkipped() { m_skipped.store(true, std::memory_order_relaxed); }
    // The path of an entry of its listing: its own path, a slash and the entry's name.
    QString pathOf(const ListedEntry &entry) const;
    std::atomic<int> &state() { return m_state; }
    // The rest is read only after state() says Listed.
    // Listed, and not one of its own ancestors reached again through a link: that would
    // never end.
    bool isEntered() const { return m_entered; }
    const DirListing &listing() const { return m_listing; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // In ascending name order, as listed.
    std::vector<std::shared_ptr<WalkDir>> &subdirs() { return m_subdirs; }
    // Listed by a helper before the walk got to it.
    bool isListedAhead() const { return m_listedAhead; }
    void setListedAhead() { m_listedAhead = true; }
    // Frees what the walk no longer needs once it has gone through the directory.
    void release();

private:
    QByteArray nativePath() const;

    const std::shared_ptr<WalkDir> m_parent;
    const QString m_path; // absolute, links unresolved: the prefix of every record below it
    const QByteArray m_nativeName;
    const int m_depth;
    const int m_rank;
    const bool m_throughLink;
    std::shared_ptr<DirHandle> m_parentFd;
    std::atomic<bool> m_skipped{false};
    std::atomic<int> m_state{Unclaimed};
    bool m_listedAhead = false;
    bool m_entered = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    DirListing m_listing;
    std::vector<std::shared_ptr<WalkDir>> m_subdirs;
};

#endif
