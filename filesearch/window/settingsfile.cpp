#include "settingsfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How long a write waits for another writer of the same folder, and how often it looks.
constexpr int LOCK_WAIT_MS = 200;
constexpr int LOCK_POLL_MS = 10;

class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// What stands at the file's path, and for a file that may be read, its bytes and mode.
struct Found
{
    enum Kind { Missing, Usable, Unusable } kind = Unusable;
    QByteArray bytes;
    mode_t mode = 0;
};

int openFolder(const QString &folder)
{
    // A pipe or device in the folder's place fails here, before anything opens it.
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool readAll(int fd, QByteArray *bytes)
{
    // One byte more than allowed tells a file that grew past the limit since it was looked at.
    QByteArray buffer(int(SettingsFile::MAX_BYTES) + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + total, size_t(buffer.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
    }
    if (total > SettingsFile::MAX_BYTES)
        return false;
    buffer.resize(int(total));
    *bytes = buffer;
    return true;
}

bool isReadable(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_size <= SettingsFile::MAX_BYTES;
}

Found readAt(int folder, const QByteArray &name)
{
    Found found;
    struct stat st;
    // Looked at before it is opened: opening a device can act on it, whatever follows.
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            found.kind = Found::Missing;
        return found;
    }
    if (!isReadable(st))
        return found;
    // Something swapped in since is caught here: a link does not open, a pipe does not wait for
    // a writer, and what did open is looked at again.
    const Descriptor fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (errno == ENOENT)
            found.kind = Found::Missing;
        return found;
    }
    if (::fstat(fd.get(), &st) != 0 || !isReadable(st) || !readAll(fd.get(), &found.bytes))
        return found;
    found.kind = Found::Usable;
    found.mode = st.st_mode & 0777;
    return found;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Held until the folder's descriptor is closed. A file system without such locks goes
// unlocked: the rename alone still keeps the file whole.
bool lockFolder(int folder)
{
    const QDeadlineTimer deadline(LOCK_WAIT_MS);
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(LOCK_POLL_MS);
    }
    return true;
}

// Puts the bytes in a new file beside the old one and renames it over the path. The new file
// keeps the old one's mode; a first file is made as any other (0666 less the umask).
bool replaceAt(int folder, const QByteArray &name, const QByteArray &bytes, const Found &old)
{
    const bool hasOld = old.kind == Found::Usable;
    Descriptor fd;
    QByteArray temp;
    for (int attempt = 0; attempt < 8 && !fd.isOpen(); ++attempt) {
        temp = name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd.reset(::openat(folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          hasOld ? 0600 : 0666));
        if (!fd.isOpen() && errno != EEXIST)
            return false;
    }
    if (!fd.isOpen())
        return false;
    const bool written = (!hasOld || ::fchmod(fd.get(), old.mode) == 0) && writeAll(fd.get(), bytes);
    // On disk before it takes the old file's place; a file system that cannot say so is no error.
    ::fdatasync(fd.get());
    fd.reset();
    if (!written || ::renameat(folder, temp.constData(), folder, name.constData()) != 0) {
        ::unlinkat(folder, temp.constData(), 0);
        return false;
    }
    return true;
}

// Qt's INI reader and writer work on files alone: they get a copy of their own in a new
// private folder, where nothing else can change it meanwhile.
class Scratch
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    bool put(const QByteArray &bytes) const
    {
        QFile file(path());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }
    bool take(QByteArray *bytes) const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *bytes = file.readAll();
        return true;
    }

private:
    QTemporaryDir m_dir;
};

QVariantMap parse(const QByteArray &bytes)
{
    QVariantMap values;
    const Scratch scratch;
    if (!scratch.isValid() || !scratch.put(bytes))
        return values;
    QSettings settings(scratch.path(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

bool merge(const Found &old, const QVariantMap &values, QByteArray *bytes)
{
    const Scratch scratch;
    if (!scratch.isValid() || (old.kind == Found::Usable && !scratch.put(old.bytes)))
        return false;
    {
        QSettings settings(scratch.path(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    return scratch.take(bytes) && bytes->size() <= SettingsFile::MAX_BYTES;
}
} // namespace

SettingsFile::SettingsFile(const QString &folder, const QString &fileName)
    : m_folder(folder)
    , m_fileName(fileName)
{
}

QVariantMap SettingsFile::read() const
{
    const Descriptor folder(openFolder(m_folder));
    if (!folder.isOpen())
        return {};
    const Found found = readAt(folder.get(), QFile::encodeName(m_fileName));
    return found.kind == Found::Usable ? parse(found.bytes) : QVariantMap();
}

bool SettingsFile::write(const QVariantMap &values) const
{
    QDir().mkpath(m_folder);
    const Descriptor folder(openFolder(m_folder));
    if (!folder.isOpen() || !lockFolder(folder.get()))
        return false;
    const QByteArray name = QFile::encodeName(m_fileName);
    const Found old = readAt(folder.get(), name);
    // A file the user made read-only stays as it is.
    if (old.kind == Found::Unusable
        || (old.kind == Found::Usable && ::faccessat(folder.get(), name.constData(), W_OK, 0) != 0))
        return false;
    QByteArray bytes;
    return merge(old, values, &bytes) && replaceAt(folder.get(), name, bytes, old);
}
