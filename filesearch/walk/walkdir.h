#ifndef WALKDIR_H
#define WALKDIR_H

#include "dirlisting.h"
#include "dirnode.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

#include <sys/types.h>

class DirHandles;

// One directory that the walk has found, from the moment its parent is listed until the
// walk has gone through it. Whichever thread claims it lists it; the walk reads the listing
// only once it is marked listed, so the two never touch it at the same time. It owns its
// subdirectories until the walk takes them; they hold on to its node, not to it, so nothing
// here holds itself.
class WalkDir
{
public:
    enum State { Unclaimed, Claimed, Listed };

    // The start: nativePath is its whole path.
    WalkDir(const QString &path, const QByteArray &nativePath, DirHandles *handles);
    // A subdirectory, opened relative to its parent's descriptor from handles.
    WalkDir(std::shared_ptr<DirNode> node, DirHandles *handles);
    // One never opened tells its parent that it waits for one fewer.
    ~WalkDir();
    WalkDir(const WalkDir &) = delete;
    WalkDir &operator=(const WalkDir &) = delete;

    // Lists it and, if it is entered, makes its subdirectories.
    void list(const ListingRules &rules);
    // Whether the walk reaches this one before other: the order in which it enters them.
    bool comesBefore(const WalkDir &other) const
    {
        return DirNode::comesBefore(m_node.get(), other.m_node.get());
    }

    const DirNode &node() const { return *m_node; }
    bool isThroughLink() const { return m_node->isThroughLink(); }
    // The walk will never enter it: it, or a directory above it, was skipped. Set and read with
    // the listing ahead's lock held, where there is one.
    bool isSkipped() const { return m_skipped.load(std::memory_order_relaxed); }
    void markSkipped() { m_skipped.store(true, std::memory_order_relaxed); }
    std::atomic<int> &state() { return m_state; }
    // The rest is read only after state() says Listed.
    // Listed, and not one of its own ancestors reached again through a link: that would
    // never end.
    bool isEntered() const { return m_entered; }
    const DirListing &listing() const { return m_listing; }
    dev_t device() const { return m_node->device(); }
    ino_t inode() const { return m_node->inode(); }
    // In ascending name order, as listed.
    std::vector<std::shared_ptr<WalkDir>> &subdirs() { return m_subdirs; }
    // Listed by a helper before the walk got to it.
    bool isListedAhead() const { return m_listedAhead; }
    // helper: the number of the helper that lists it.
    void setListedAhead(int helper)
    {
        m_listedAhead = true;
        m_listedBy = helper;
    }
    // The helper whose heap holds most of it: the one that listed it, else the one that made
    // it (by listing its parent); -1 for none.
    int heapOwner() const { return m_listedBy >= 0 ? m_listedBy : m_madeBy; }
    // Frees what the walk no longer needs once it has gone through the directory.
    void release();

private:
    void makeSubdirs();

    const std::shared_ptr<DirNode> m_node;
    DirHandles *const m_handles;
    std::atomic<bool> m_skipped{false};
    std::atomic<int> m_state{Unclaimed};
    bool m_opened = false;
    bool m_listedAhead = false;
    int m_listedBy = -1;
    int m_madeBy = -1;
    bool m_entered = false;
    DirListing m_listing;
    std::vector<std::shared_ptr<WalkDir>> m_subdirs;
};

#endif
