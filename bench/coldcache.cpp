/*
 * Settles on a cache mode when constructed, prepares the tree for it in setUp, and resets the
 * cache state in makeCold. setUp must succeed before treePath is walked. In the image mode the
 * work is done by external mount, umount and mkfs.ext4 commands, and m_mounted carries the mount's
 * state between the calls and into the destructor.
 */
#include "coldcache.h"

#include "benchtree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

const char DROP_CACHES[] = "/proc/sys/vm/drop_caches";

// Opening for writing tests the permission without dropping anything; only a write does that.
bool mayDropCaches()
{
    const int fd = open(DROP_CACHES, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// The page cache is all a tmpfs has: dropping it would lose nothing and prove nothing.
bool onTmpfs(const QString &path)
{
    // The tree may not be built yet and statfs needs an existing path, so this climbs to the
    // nearest ancestor that exists: for /a/b/c with only /a present, it asks about /a.
    QString existing = path;
    while (!QFileInfo::exists(existing) && existing != "/")
        existing = QFileInfo(existing).path();
    struct statfs fs;
    return statfs(QFile::encodeName(existing).constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

} // namespace

ColdCache::ColdCache(Mode wanted, const QString &tree, int files, int dirs, int fanout)
    : m_mode(wanted)
    , m_tree(tree)
    , m_files(files)
    , m_dirs(dirs)
    , m_fanout(fanout)
{
    // Only a wanted drop is checked. A LoopImage asked for directly leaves m_fallback empty, and
    // describe() then gives no reason.
    if (m_mode != DropCaches)
        return;
    if (!mayDropCaches())
        m_fallback = "this process may not drop the page cache";
    else if (onTmpfs(tree))
        m_fallback = "the tree would be on a tmpfs, which lives in the page cache";
    if (!m_fallback.isEmpty())
        m_mode = LoopImage;
}

ColdCache::~ColdCache()
{
    if (m_mounted)
        unmount(nullptr);
}

QString ColdCache::treePath() const
{
    // A subdirectory of the mount, so that BenchTree::ensure can remove and rebuild it and put its
    // marker beside it, all inside the image.
    return m_mode == LoopImage ? m_tree + ".mnt/tree" : m_tree;
}

QString ColdCache::describe() const
{
    switch (m_mode) {
    case Warm:
        return "warm: each tool runs once untimed first, and the tree stays in the page cache";
    case DropCaches:
        return "cold: sync and drop_caches=3 (page cache, dentries, inodes) before each timed run "
               "of each tool; find and fd are loaded again (--version) after the drop, so only "
               "the tree is cold";
    case LoopImage:
        return "cold: " + (m_fallback.isEmpty() ? QString() : m_fallback + ", so ")
               + "the tree is on a loop-mounted ext4 image (" + m_tree + ".ext4), unmounted and "
               "mounted again before each timed run of each tool";
    }
    return QString();
}

bool ColdCache::run(const QString &program, const QStringList &args, QString *error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Waits without a time limit, as mkfs or umount may take long. A program that cannot be
    // started also ends up in the error path below.
    if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    if (error)
        *error = program + " " + args.join(' ') + ": " + QString::fromLocal8Bit(process.readAll())
                 + process.errorString();
    return false;
}

bool ColdCache::mount(QString *error)
{
    m_mounted = run("mount", {"-o", "loop", m_tree + ".ext4", m_tree + ".mnt"}, error);
    return m_mounted;
}

bool ColdCache::unmount(QString *error)
{
    // A failed umount leaves m_mounted true, so the destructor tries again.
    m_mounted = !run("umount", {m_tree + ".mnt"}, error);
    return !m_mounted;
}

bool ColdCache::makeImage(QString *error)
{
    const QString image = m_tree + ".ext4";
    QFile::remove(image);
    if (!QDir().mkpath(m_tree + ".mnt")) {
        *error = "cannot make " + m_tree + ".mnt";
        return false;
    }
    // Sparse: only the inode tables and directories take space. Inodes for every entry, with
    // room to spare; tables made now, so no background initialisation disturbs the runs.
    QFile file(image);
    // One 4 KiB block per entry plus 512 MiB: 100000 files and 10000 directories give 450560000 +
    // 536870912 = 987430912 bytes.
    const qint64 bytes = (qint64(m_files) + m_dirs) * 4096 + (qint64(512) << 20);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        *error = "cannot make " + image;
        return false;
    }
    file.close();
    // A quarter more than the entries, plus 1024: 110000 entries give 137500 + 1024 = 138524
    // inodes.
    const QString inodes = QString::number(qint64(m_files + m_dirs) * 5 / 4 + 1024);
    return run("mkfs.ext4", {"-q", "-F", "-N", inodes, "-E", "lazy_itable_init=0,lazy_journal_init=0",
                             image}, error);
}

bool ColdCache::setUp(QString *error)
{
    if (m_mode != LoopImage) {
        if (BenchTree::ensure(m_tree, m_files, m_dirs, m_fanout))
            return true;
        *error = "cannot build the tree " + m_tree;
        return false;
    }
    // A mount left behind by a run that was stopped is taken over.
    if (QStorageInfo(m_tree + ".mnt").rootPath() == m_tree + ".mnt")
        m_mounted = true;
    const QString complete = m_tree + ".ext4.complete";
    if (!QFile::exists(complete)) {
        // The old image must be unmounted before makeImage removes its file, and the new one
        // mounted before the tree is built, or the tree would land in the bare mount directory.
        if ((m_mounted && !unmount(error)) || !makeImage(error) || !mount(error))
            return false;
        if (!BenchTree::ensure(treePath(), m_files, m_dirs, m_fanout)) {
            *error = "cannot build the tree " + treePath();
            return false;
        }
        // Written last, so a build that stops earlier leaves no marker and the next setUp makes
        // the image anew.
        if (!QFile(complete).open(QIODevice::WriteOnly)) {
            *error = "cannot write " + complete;
            return false;
        }
    }
    // A fresh build is already mounted here; a complete image from an earlier run may still need
    // it.
    return m_mounted || mount(error);
}

bool ColdCache::makeCold(QString *error)
{
    switch (m_mode) {
    case Warm:
        return true;
    case DropCaches: {
        // The kernel drops only clean pages, so dirty ones are written out first.
        sync();
        QFile drop(DROP_CACHES);
        // Unbuffered, so that write() reports the kernel's answer; a buffered write would return 2
        // before anything reached the file.
        if (drop.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && drop.write("3\n") == 2)
            return true;
        *error = QString("cannot write ") + DROP_CACHES + ": " + drop.errorString();
        return false;
    }
    case LoopImage:
        // If the unmount fails, mount is not tried and the run must not count as cold.
        return (!m_mounted || unmount(error)) && mount(error);
    }
    return false;
}
