#ifndef TESTHOMES_H
#define TESTHOMES_H

// Where the tests keep their private homes: one folder per user in the temporary folder,
// filesearch-tests-<uid>, of mode 0700. A run uses it only once it has seen, on the open
// folder itself, that it is a folder (not a link), owned by the running user and closed to
// everyone else; only then may nobody else have put anything in it. A run that was killed,
// timed out or ended by an exception left its home there: homes name their process, and those
// whose process is gone are removed, from that folder alone. When the folder fails the check
// (another user made it, or opened it), the home goes straight into the temporary folder, is
// removed by its own run, and nothing of the other folder is touched.

#include "treeremoval.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestHomes {

inline QByteArray folderName()
{
    return "filesearch-tests-" + QByteArray::number(qulonglong(::geteuid()));
}

inline QByteArray homePrefix()
{
    return "home-";
}

// The per-user folder in `tempFolder`, made when missing and opened; -1 when it is not safe.
inline int openOwnFolder(const QByteArray &tempFolder)
{
    const int tempFd = ::open(tempFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tempFd < 0)
        return -1;
    ::mkdirat(tempFd, folderName().constData(), 0700);
    const int fd = ::openat(tempFd, folderName().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(tempFd);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Removes the homes in the folder open as `fd` whose process has ended.
inline void removeHomesOfEndedRuns(int fd)
{
    DIR *dir = ::fdopendir(::dup(fd));
    if (!dir)
        return;
    QList<QByteArray> ended;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(homePrefix()))
            continue;
        bool isNumber = false;
        const pid_t pid = name.mid(homePrefix().size()).split('-').value(0).toInt(&isNumber);
        if (isNumber && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            ended << name;
    }
    ::closedir(dir);
    for (const QByteArray &name : qAsConst(ended))
        TreeRemoval::removeTreeAt(fd, name);
}

// A template for the QTemporaryDir of this run's home, after homes of ended runs have gone.
inline QString newHomeTemplate()
{
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    const QByteArray pid = QByteArray::number(qlonglong(::getpid()));
    const int fd = openOwnFolder(temp);
    if (fd < 0) {
        std::fprintf(stderr, "%s/%s is not a folder of this user's alone: left alone\n", temp.constData(),
                     folderName().constData());
        return QFile::decodeName(temp + "/filesearch-test-home-" + pid + "-XXXXXX");
    }
    removeHomesOfEndedRuns(fd);
    ::close(fd);
    return QFile::decodeName(temp + '/' + folderName() + '/' + homePrefix() + pid + "-XXXXXX");
}

} // namespace TestHomes

#endif
