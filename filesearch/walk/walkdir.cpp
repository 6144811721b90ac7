/*
 * Lists one directory and turns the subdirectories it finds into further WalkDir objects. list()
 * reads through the parent's borrowed descriptor, then passes its own to the shared DirHandles
 * with the number of subdirectories made. Each of those reports back to the handles from list()
 * or, if never opened, from its destructor.
 */
#include "walkdir.h"

#include "dirhandle.h"

#include <fcntl.h>

WalkDir::WalkDir(const QString &path, const QByteArray &nativePath, DirHandles *handles)
    : m_node(std::make_shared<DirNode>(path, nativePath))
    , m_handles(handles)
{
}

WalkDir::WalkDir(std::shared_ptr<DirNode> node, DirHandles *handles)
    : m_node(std::move(node))
    , m_handles(handles)
{
}

WalkDir::~WalkDir()
{
    if (!m_opened && m_node->parent())
        m_handles->abandoned(*m_node->parentNode());
}

void WalkDir::list(const ListingRules &rules)
{
    m_opened = true;
    DirNode *parent = m_node->parentNode().get();
    bool borrowed = false;
    if (!parent) {
        m_listing.list(AT_FDCWD, m_node->nativeName().constData(), rules);
    } else {
        const int parentFd = m_handles->borrow(*parent);
        borrowed = parentFd >= 0;
        // A parent that is no longer the directory listed has not got this one.
        if (borrowed)
            m_listing.list(parentFd, m_node->nativeName().constData(), rules);
    }
    if (m_listing.isListed()) {
        m_node->setIdentity(m_listing.device(), m_listing.inode(), m_listing.isMountRoot());
        if (m_node->isOwnAncestor())
            m_listing.clear();
        else
            m_entered = true;
    }
    // Reached when the parent's descriptor could not be borrowed, the listing failed or a link led
    // back to an ancestor; the parent is still told, with -1 for no descriptor.
    if (!m_entered) {
        m_handles->listed(parent, borrowed, *m_node, -1, 0);
        return;
    }
    // Must come before listed(), which is given the size of m_subdirs.
    makeSubdirs();
    m_handles->listed(parent, borrowed, *m_node, m_listing.releaseFd(), int(m_subdirs.size()));
}

void WalkDir::makeSubdirs()
{
    const std::vector<ListedEntry> &dirs = m_listing.dirs();
    m_subdirs.reserve(dirs.size());
    const int last = int(dirs.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const ListedEntry &dir = dirs[size_t(i)];
        // The number counts down to 0: three subdirectories get 2, 1 and 0.
        auto node = std::make_shared<DirNode>(
            m_node, m_listing.name(dir).toString(),
            QByteArray(m_listing.nativeName(dir), dir.nativeSize), last - i, dir.isLink);
        m_subdirs.push_back(std::make_shared<WalkDir>(std::move(node), m_handles));
        m_subdirs.back()->m_madeBy = m_listedBy;
    }
}

void WalkDir::release()
{
    m_listing.clear();
    m_subdirs.clear();
    // clear() alone would keep the vector's capacity allocated.
    m_subdirs.shrink_to_fit();
}
