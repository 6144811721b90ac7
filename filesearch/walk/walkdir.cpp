#include "walkdir.h"

#include <fcntl.h>

WalkDir::WalkDir(const QString &path, const QByteArray &nativePath)
    : m_path(path)
    , m_nativeName(nativePath)
    , m_depth(0)
    , m_rank(0)
    , m_throughLink(false)
{
}

WalkDir::WalkDir(const std::shared_ptr<WalkDir> &parent,
                 const std::shared_ptr<DirHandle> &parentFd, const QString &path,
                 const QByteArray &nativeName, int rank, bool isLink)
    : m_parent(parent)
    , m_path(path)
    , m_nativeName(nativeName)
    , m_depth(parent->m_depth + 1)
    , m_rank(rank)
    , m_throughLink(parent->m_throughLink || isLink)
    , m_parentFd(parentFd)
{
}

QString WalkDir::pathOf(const ListedEntry &entry) const
{
    const QStringRef name = m_listing.name(entry);
    QString path;
    path.reserve(m_path.size() + 1 + name.size());
    path += m_path;
    if (!m_path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += name;
    return path;
}

QByteArray WalkDir::nativePath() const
{
    if (!m_parent)
        return m_nativeName;
    const QByteArray base = m_parent->nativePath();
    return base.endsWith('/') ? base + m_nativeName : base + '/' + m_nativeName;
}

void WalkDir::list(const ListingRules &rules, std::atomic<int> *openDirs, int maxOpenDirs)
{
    if (m_parentFd) {
        m_listing.list(m_parentFd->fd(), m_nativeName.constData(), rules);
        // One subdirectory fewer that needs the parent open.
        m_parentFd.reset();
    } else {
        m_listing.list(AT_FDCWD, nativePath().constData(), rules);
    }
    if (!m_listing.isListed())
        return;
    m_device = m_listing.device();
    m_inode = m_listing.inode();
    for (const WalkDir *up = m_parent.get(); up; up = up->m_parent.get()) {
        if (up->m_device == m_device && up->m_inode == m_inode) {
            m_listing.clear();
            return;
        }
    }
    m_entered = true;
    const std::vector<ListedEntry> &dirs = m_listing.dirs();
    const int fd = m_listing.releaseFd();
    // Past the bound, subdirectories are opened by their whole paths instead.
    std::shared_ptr<DirHandle> handle;
    if (!dirs.empty() && openDirs->load(std::memory_order_relaxed) < maxOpenDirs)
        handle = std::make_shared<DirHandle>(fd, openDirs);
    else
        ::close(fd);
    if (dirs.empty())
        return;
    const std::shared_ptr<WalkDir> self = shared_from_this();
    m_subdirs.reserve(dirs.size());
    const int last = int(dirs.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const ListedEntry &dir = dirs[size_t(i)];
        m_subdirs.push_back(std::make_shared<WalkDir>(
            self, handle, pathOf(dir),
            QByteArray(m_listing.nativeName(dir), dir.nativeSize), last - i, dir.isLink));
    }
}

bool WalkDir::comesBefore(const WalkDir &other) const
{
    const WalkDir *a = this;
    const WalkDir *b = &other;
    // An ancestor comes before everything below it.
    while (a->m_depth > b->m_depth) {
        a = a->m_parent.get();
        if (a == b)
            return false;
    }
    while (b->m_depth > a->m_depth) {
        b = b->m_parent.get();
        if (b == a)
            return true;
    }
    if (a == b)
        return false;
    while (a->m_parent != b->m_parent) {
        a = a->m_parent.get();
        b = b->m_parent.get();
    }
    return a->m_rank < b->m_rank;
}

void WalkDir::release()
{
    m_listing.clear();
    m_subdirs.clear();
    m_subdirs.shrink_to_fit();
}
