/*
 * Creates directories and then files from one seeded generator, and leaves a marker file once the
 * whole build has succeeded. Names, places, sizes and times are drawn in a fixed order, so a draw
 * added, dropped or moved changes what is drawn after it.
 */
#include "benchtree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const qint64 TIME_SPAN = qint64(10) * 365 * 24 * 3600;

struct Lcg
{
    quint64 state;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits: the low bits of such a generator repeat with short periods, which
        // next() % 2 would show.
        return quint32(state >> 33);
    }
};

const char *const SUFFIXES[] = {"log", "txt", "cpp", "h", "json", "md", "png", "tar.gz", "dat", ""};
const char *const STEMS[] = {"report", "Data", "img", "main", "Notes", "build", "zeta", "alpha"};

bool build(const QString &root, int files, int dirs, int fanout)
{
    const qint64 from = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    Lcg rng{42};
    std::vector<QByteArray> dirPaths{QFile::encodeName(root)};
    if (!QDir().mkpath(root))
        return false;
    // Breadth-first, fanout subdirectories per directory until the count is reached.
    for (int i = 1; i < dirs; ++i) {
        // With a fanout of 10, directories 1 to 10 go under entry 0 and 11 under entry 1. The
        // reference points into the vector, so path must be complete before push_back, which may
        // move the entries.
        const QByteArray &parent = dirPaths[size_t((i - 1) / fanout)];
        const bool upper = rng.next() % 2;
        const QByteArray path = fanout == 1 ? parent + (upper ? "/D" : "/d")
                                            : parent + (upper ? "/Dir" : "/dir") + QByteArray::number(i);
        if (mkdir(path.constData(), 0755) != 0)
            return false;
        dirPaths.push_back(path);
    }
    for (int i = 0; i < files; ++i) {
        const QByteArray &dir = dirPaths[rng.next() % dirPaths.size()];
        const char *suffix = SUFFIXES[i % 10];
        QByteArray path = dir + '/' + STEMS[rng.next() % 8] + '_' + QByteArray::number(i);
        if (*suffix)
            path += QByteArray(".") + suffix;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        // Mostly small files, some large; sparse, so the tree is quick to build.
        const quint32 pick = rng.next() % 100;
        const off_t size = pick < 70 ? rng.next() % 8192 : pick < 95 ? rng.next() % (1 << 20)
                                                                     : rng.next() % (16 << 20);
        const bool sized = ftruncate(fd, size) == 0;
        // Times are set after ftruncate, which would otherwise stamp the current time over them.
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(from + rng.next() % TIME_SPAN);
        times[0].tv_nsec = times[1].tv_nsec = long(rng.next() % 1000) * 1000000;
        const bool timed = futimens(fd, times) == 0;
        ::close(fd);
        if (!sized || !timed)
            return false;
    }
    return true;
}

} // namespace

namespace BenchTree {

bool ensure(const QString &root, int files, int dirs, int fanout)
{
    // Beside the tree, not in it, so a walk of root does not meet it. It records no counts: a
    // caller that wants other counts needs another root.
    const QString marker = root + ".complete";
    if (QFile::exists(marker))
        return true;
    QDir(root).removeRecursively();
    return build(root, files, dirs, fanout) && QFile(marker).open(QIODevice::WriteOnly);
}

} // namespace BenchTree
