#ifndef DIRNODE_H
#define DIRNODE_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

#include <sys/types.h>

// Where a directory found by the walk is: its name in its parent, and the parent itself,
// which every directory below holds on to. A directory costs its own name, not its path, so
// a deep tree costs memory in proportion to its depth. Ownership runs upwards only: a node
// knows nothing of the directories below it.
class DirNode
{
public:
    // The start: name is its whole path.
    DirNode(const QString &path, const QByteArray &nativePath);
    // isLink: its entry in the parent is a link to a directory.
    DirNode(std::shared_ptr<DirNode> parent, const QString &name, const QByteArray &nativeName,
            int rank, bool isLink);
    // Lets go of the ancestors one by one: on a chain thousands deep, each node freeing its
    // parent in its own destructor would run out of stack.
    ~DirNode();
    DirNode(const DirNode &) = delete;
    DirNode &operator=(const DirNode &) = delete;

    const DirNode *parent() const { return m_parent.get(); }
    const std::shared_ptr<DirNode> &parentNode() const { return m_parent; }
    const QString &name() const { return m_name; }
    // What it is opened by: relative to its parent, or for the start its whole path.
    const QByteArray &nativeName() const { return m_nativeName; }
    int depth() const { return m_depth; }
    // Among its siblings: 0 for the one that the walk enters first.
    int rank() const { return m_rank; }
    bool isLink() const { return m_isLink; }
    // Its path passes through a link to a directory met below the start: the link itself, or
    // anything below one.
    bool isThroughLink() const { return m_throughLink; }
    // The length of its whole path, as records name it.
    int pathSize() const { return m_pathSize; }

    // Set by the thread that lists it, before any directory below it exists.
    void setIdentity(dev_t device, ino_t inode, bool isMountRoot);
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // Whether one of its ancestors is the same directory: reached again through a link or a
    // bind mount, a walk into it would never end.
    bool isOwnAncestor() const;
    // Whether the walk enters a before b: in O(log depth), as helpers keep many directories
    // of a deep tree in order.
    static bool comesBefore(const DirNode *a, const DirNode *b);

private:
    friend class DirHandles;

    // Its ancestor at depth, which is not deeper than its own.
    const DirNode *ancestorAt(int depth) const;
    static const DirNode *jumpBelow(const DirNode *parent);

    std::shared_ptr<DirNode> m_parent; // set once; given up in the destructor
    const QString m_name;
    const QByteArray m_nativeName;
    const int m_depth;
    // An ancestor further up (itself for the start), chosen so that any ancestor is reached
    // in O(log depth) steps over these and parents: Myers' skew-binary jump pointers.
    const DirNode *const m_jump;
    const int m_rank;
    const int m_pathSize;
    const bool m_isLink;
    const bool m_throughLink;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // The deepest of itself and its ancestors below the start that is reached by a link or is
    // the root of a mount; null if there is none.
    const DirNode *m_lastJump = nullptr;
    // Kept by DirHandles: the descriptor that subdirectories are opened relative to (changed
    // under its lock only), the subdirectories not yet opened, and the listings using it now.
    std::atomic<int> m_fd{-1};
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_borrowers{0};
    // An ancestor with every directory between done (none waiting, and none will again, as
    // ancestors are listed before it): the search for the nearest that waits starts there.
    // Under DirHandles' lock.
    DirNode *m_waitingUp;
};

#endif
