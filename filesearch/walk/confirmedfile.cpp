#include "confirmedfile.h"

#include "ownedfd.h"

#include <QByteArray>
#include <QFile>

#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own limit on the links met in one lookup: a loop of links ends here too.
constexpr int MAX_LINKS = 40;

bool isIdentity(const struct stat &st, const FileIdentity &identity)
{
    return quint64(st.st_dev) == identity.device && quint64(st.st_ino) == identity.inode;
}

// Opens a folder one name at a time, each relative to the folder before it, so that no call
// takes a whole path (which may be longer than PATH_MAX) and every link on the way is seen.
// The walk enters folders through links, so links are followed, but only those that no other
// user can have planted to lead into someone else's files: a link owned by the user removing,
// by root, or by the owner of the folder it leads to. That is the rule of the kernel's protected
// links, applied in every folder: its own covers links in sticky world-writable folders only.
// Every descriptor is O_PATH: removing needs write and search rights on the folder, never read
// rights, and nothing is read through them.
class FolderLookup
{
public:
    OwnedFd open(const QByteArray &path) { return openFrom(start(path), path); }

private:
    static OwnedFd start(const QByteArray &path)
    {
        return OwnedFd(::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }

    OwnedFd openFrom(OwnedFd dir, const QByteArray &path)
    {
        for (const QByteArray &name : path.split('/')) {
            if (!dir.isOpen())
                break;
            if (!name.isEmpty())
                dir = step(dir, name);
        }
        return dir;
    }

    // The folder `name` in `dir`, through a link if it is one the user may follow.
    OwnedFd step(const OwnedFd &dir, const QByteArray &name)
    {
        // O_NOFOLLOW with O_PATH opens a link itself, so the link checked is the one followed.
        OwnedFd entry(::openat(dir.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!entry.isOpen() || ::fstat(entry.get(), &st) != 0)
            return {};
        if (S_ISDIR(st.st_mode))
            return entry;
        if (S_ISLNK(st.st_mode))
            return follow(dir, entry, st);
        return {};
    }

    // The folder the link leads to, looked up as the kernel would, from `dir` or from the root;
    // links met on that way are checked the same way.
    OwnedFd follow(const OwnedFd &dir, const OwnedFd &link, const struct stat &linkStat)
    {
        if (--m_linksLeft < 0)
            return {};
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t size = ::readlinkat(link.get(), "", target.data(), size_t(target.size()));
        if (size <= 0 || size >= target.size())
            return {};
        target.truncate(int(size));
        OwnedFd from = target.startsWith('/') ? start(target) : OwnedFd(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
        OwnedFd folder = openFrom(std::move(from), target);
        struct stat st;
        if (!folder.isOpen() || ::fstat(folder.get(), &st) != 0)
            return {};
        const uid_t owner = linkStat.st_uid;
        if (owner != m_user && owner != 0 && owner != st.st_uid)
            return {};
        return folder;
    }

    const uid_t m_user = ::geteuid();
    int m_linksLeft = MAX_LINKS;
};

} // namespace

ConfirmedFile::ConfirmedFile(const QString &path, const FileIdentity &entry, const FileIdentity &dir)
    : m_path(path)
    , m_entry(entry)
    , m_dir(dir)
{
}

bool ConfirmedFile::remove() const
{
    // Without the identities nothing says which file was confirmed.
    if (m_entry == FileIdentity() || m_dir == FileIdentity())
        return false;
    const QByteArray native = QFile::encodeName(m_path);
    const int slash = native.lastIndexOf('/');
    const QByteArray name = native.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    // "/name" keeps its slash, so that it is looked up from the root.
    const QByteArray dirPath = slash < 0 ? QByteArray() : native.left(qMax(slash, 1));

    const OwnedFd dir = FolderLookup().open(dirPath);
    struct stat st;
    if (!dir.isOpen() || ::fstat(dir.get(), &st) != 0 || !isIdentity(st, m_dir))
        return false;
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isIdentity(st, m_entry)
        || S_ISDIR(st.st_mode))
        return false;
    return ::unlinkat(dir.get(), name.constData(), 0) == 0;
}
