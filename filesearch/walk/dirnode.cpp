#include "dirnode.h"

#include <utility>

DirNode::DirNode(const QString &path, const QByteArray &nativePath)
    : m_name(path)
    , m_nativeName(nativePath)
    , m_depth(0)
    , m_jump(this)
    , m_rank(0)
    , m_pathSize(path.size())
    , m_isLink(false)
    , m_throughLink(false)
    , m_waitingUp(nullptr)
{
}

namespace {

int childPathSize(const DirNode &parent, const QString &name)
{
    // Only the start can end with a slash: "/".
    const bool slash = parent.parent() || !parent.name().endsWith(QLatin1Char('/'));
    return parent.pathSize() + (slash ? 1 : 0) + name.size();
}

} // namespace

// Where a child of parent jumps to.
const DirNode *DirNode::jumpBelow(const DirNode *parent)
{
    const DirNode *jump = parent->m_jump;
    if (parent->m_depth - jump->m_depth == jump->m_depth - jump->m_jump->m_depth)
        return jump->m_jump;
    return parent;
}

DirNode::DirNode(std::shared_ptr<DirNode> parent, const QString &name,
                 const QByteArray &nativeName, int rank, bool isLink)
    : m_parent(std::move(parent))
    , m_name(name)
    , m_nativeName(nativeName)
    , m_depth(m_parent->m_depth + 1)
    , m_jump(jumpBelow(m_parent.get()))
    , m_rank(rank)
    , m_pathSize(childPathSize(*m_parent, name))
    , m_isLink(isLink)
    , m_throughLink(m_parent->m_throughLink || isLink)
    , m_waitingUp(m_parent.get())
{
}

DirNode::~DirNode()
{
    std::shared_ptr<DirNode> up = std::move(m_parent);
    // Only the last holder of a node may take its parent: nobody else can reach it then.
    while (up && up.use_count() == 1) {
        std::shared_ptr<DirNode> next = std::move(up->m_parent);
        up = std::move(next);
    }
}

void DirNode::setIdentity(dev_t device, ino_t inode, bool isMountRoot)
{
    m_device = device;
    m_inode = inode;
    if (m_isLink || (isMountRoot && m_parent))
        m_lastJump = this;
    else if (m_parent)
        m_lastJump = m_parent->m_lastJump;
}

bool DirNode::isOwnAncestor() const
{
    // Within one mount and without links, directories form a tree: a directory can only be
    // one above the last link or mount root on its way, so a deep tree without them costs no
    // look up its chain at all.
    if (!m_lastJump)
        return false;
    for (const DirNode *up = m_lastJump->parent(); up; up = up->parent()) {
        if (up->m_device == m_device && up->m_inode == m_inode)
            return true;
    }
    return false;
}

const DirNode *DirNode::ancestorAt(int depth) const
{
    const DirNode *at = this;
    while (at->m_depth > depth)
        at = at->m_jump->m_depth >= depth ? at->m_jump : at->parent();
    return at;
}

bool DirNode::comesBefore(const DirNode *a, const DirNode *b)
{
    // An ancestor comes before everything below it.
    if (a->m_depth > b->m_depth) {
        a = a->ancestorAt(b->m_depth);
        if (a == b)
            return false;
    } else if (b->m_depth > a->m_depth) {
        b = b->ancestorAt(a->m_depth);
        if (b == a)
            return true;
    }
    if (a == b)
        return false;
    // At one depth, jumps lead to one depth too: two different ones are both still below the
    // nearest common ancestor.
    while (a->parent() != b->parent()) {
        if (a->m_jump != b->m_jump) {
            a = a->m_jump;
            b = b->m_jump;
        } else {
            a = a->parent();
            b = b->parent();
        }
    }
    return a->m_rank < b->m_rank;
}
