#include "confirmedfile.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isIdentity(const struct stat &st, const FileIdentity &identity)
{
    return quint64(st.st_dev) == identity.device && quint64(st.st_ino) == identity.inode;
}

// Closes the directory however the removal ends.
class DirFd
{
public:
    explicit DirFd(const QByteArray &path)
        // O_PATH: unlinking needs write and search rights on the folder, never read rights.
        // The path is followed through links, since the walk enters folders through them too.
        : m_fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~DirFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DirFd(const DirFd &) = delete;
    DirFd &operator=(const DirFd &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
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
    const QByteArray dirPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);

    const DirFd dir(dirPath);
    struct stat st;
    if (dir.fd() < 0 || ::fstat(dir.fd(), &st) != 0 || !isIdentity(st, m_dir))
        return false;
    if (::fstatat(dir.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isIdentity(st, m_entry)
        || S_ISDIR(st.st_mode))
        return false;
    return ::unlinkat(dir.fd(), name.constData(), 0) == 0;
}
