#ifndef TEMPDIR_H
#define TEMPDIR_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A temporary folder that goes with everything in it, names that do not decode included:
// QTemporaryDir cannot remove those, so they are removed on their raw bytes first.
class TempDir : public QTemporaryDir
{
public:
    TempDir() = default;
    explicit TempDir(const QString &templatePath)
        : QTemporaryDir(templatePath)
    {
    }
    ~TempDir()
    {
        if (isValid())
            removeRaw(QFile::encodeName(path()));
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Removes a whole tree, children first; links are removed, never followed. It works
    // relative to open folders, one at a time, so that a tree deeper than PATH_MAX goes too.
    static void removeRaw(const QByteArray &root)
    {
        int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::vector<QByteArray> names; // of the folders entered, below root
        while (fd >= 0) {
            const QByteArray subdir = removeFilesIn(fd);
            if (!subdir.isEmpty()) {
                const int next = ::openat(fd, subdir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (next < 0) // cannot be entered: leave the rest rather than loop
                    break;
                ::close(fd);
                fd = next;
                names.push_back(subdir);
                continue;
            }
            if (names.empty())
                break;
            const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = up;
            // A folder that stays (something in it could not go) would be entered again and again.
            if (fd < 0 || ::unlinkat(fd, names.back().constData(), AT_REMOVEDIR) != 0)
                break;
            names.pop_back();
        }
        if (fd >= 0)
            ::close(fd);
        ::rmdir(root.constData());
    }

private:
    // Removes everything but folders in the open folder; returns the name of a folder still
    // in it, if there is one.
    static QByteArray removeFilesIn(int fd)
    {
        DIR *dir = ::fdopendir(::dup(fd));
        if (!dir)
            return QByteArray();
        QByteArray subdir;
        while (const struct dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat st;
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                subdir = entry->d_name;
                break;
            }
            ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
        return subdir;
    }
};

#endif
