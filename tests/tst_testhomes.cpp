// The tests' own clean-up: test homes and fixture trees go without following a link, even one
// swapped in meanwhile, and what another local user planted in the temporary folder stays as
// it was. The tests run as root here, where following a planted link deletes anyone's files.

#include "testenvironment.h"
#include "fixturefiles.h"
#include "otheruser.h"
#include "scopedenvironment.h"
#include "testhomes.h"
#include "treeremoval.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// Every entry below `root`, links not followed, with its kind and, for a link, its target.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString kind = entry.isSymLink() ? QStringLiteral("link to ") + entry.symLinkTarget()
                             : entry.isDir()   ? QStringLiteral("folder")
                                               : QStringLiteral("file");
        entries << entry.filePath().mid(root.size()) + QStringLiteral(": ") + kind;
    }
    entries.sort();
    return entries;
}

// A process id that no process has now: a child's, once it has ended and been reaped.
pid_t endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Whether `path` is a folder of the running user's, closed to others, and not a link.
bool isOwnClosedFolder(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A root-owned folder that a planted link may lead to; nothing in it may ever go.
struct Victim
{
    Victim()
    {
        const pid_t pid = endedPid();
        valid = dir.isValid() && makeFile(dir.filePath("precious.txt"), "thesis")
                && makeFile(dir.filePath(QStringLiteral("home-%1-abcdef/precious.txt").arg(pid)), "data")
                && makeFile(dir.filePath(QStringLiteral("sub/precious.txt")), "more");
        before = snapshot(dir.path());
    }
    bool untouched() const { return snapshot(dir.path()) == before; }

    QTemporaryDir dir;
    bool valid = false;
    QStringList before;
};

} // namespace

class TestTestHomes : public QObject
{
    Q_OBJECT
private slots:
    void plantedFoldersStayUntouched_data();
    void plantedFoldersStayUntouched();
    void homesOfEndedRunsGo();
    void treesGoWithoutFollowingLinks();
    void linksSwappedInDuringRemovalAreNotFollowed();
};

void TestTestHomes::plantedFoldersStayUntouched_data()
{
    QTest::addColumn<int>("ownFolderMode"); // the mode of a per-user folder root makes first; 0: none
    QTest::addColumn<QString>("plant");     // run by another user; {S} the temporary folder,
                                            // {N} the per-user folder's name, {P} an ended
                                            // run's process id, {V} the victim
    const QString home = QStringLiteral("{S}/{N}/home-{P}-abcdef");
    const QString deadHome = QStringLiteral("mkdir %1 && ln -s {V} %1/cache && ln -s {V}/sub %1/sub && touch %1/notes");
    QTest::newRow("another user's per-user folder")
        << 0 << QStringLiteral("mkdir -m 0777 {S}/{N} && ") + deadHome.arg(home);
    QTest::newRow("another user's per-user folder, closed to others")
        << 0 << QStringLiteral("mkdir -m 0700 {S}/{N} && ") + deadHome.arg(home) + QStringLiteral(" && chmod 0700 %1").arg(home);
    QTest::newRow("a link in place of the per-user folder") << 0 << QStringLiteral("ln -s {V} {S}/{N}");
    QTest::newRow("our per-user folder, open to others") << 0777 << deadHome.arg(home);
    QTest::newRow("a home named as an ended run's, in the temporary folder itself")
        << 0 << deadHome.arg(QStringLiteral("{S}/filesearch-test-home-{P}-abcdef"));
}

void TestTestHomes::plantedFoldersStayUntouched()
{
    QFETCH(int, ownFolderMode);
    QFETCH(QString, plant);
    if (!OtherUser::available())
        QSKIP("needs root and setpriv to act as another user");
    const Victim victim;
    QVERIFY(victim.valid);
    TempDir temp; // stands in for /tmp: sticky and open to all, so it goes as trees do here
    QVERIFY(temp.isValid());
    QVERIFY(::chmod(QFile::encodeName(temp.path()).constData(), 01777) == 0);
    const QString ownFolder = temp.filePath(QString::fromLatin1(TestHomes::folderName()));
    if (ownFolderMode) {
        QVERIFY(QDir().mkdir(ownFolder));
        QVERIFY(::chmod(QFile::encodeName(ownFolder).constData(), mode_t(ownFolderMode)) == 0);
    }
    const QString script = plant.replace("{S}", temp.path())
                               .replace("{N}", QString::fromLatin1(TestHomes::folderName()))
                               .replace("{P}", QString::number(endedPid()))
                               .replace("{V}", victim.dir.path());
    QByteArray output;
    QVERIFY2(otherUserB.sh(script, &output) == 0, output.constData());
    const QStringList planted = snapshot(temp.path());

    {
        const ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(temp.path()));
        TempDir home(TestHomes::newHomeTemplate());
        QVERIFY2(home.isValid(), qPrintable(home.errorString()));
        QVERIFY(makeFile(home.filePath("xdg_config_home/settings.ini"), "x"));
        // The home is in a folder that nobody but this user can have put anything in.
        const QString holder = QFileInfo(home.path()).path();
        QVERIFY2(holder == temp.path() || isOwnClosedFolder(holder), qPrintable(holder));
    }

    QVERIFY(victim.untouched());
    // A per-user folder that this run made, where none was, is all that may have come.
    if (!ownFolderMode && isOwnClosedFolder(ownFolder))
        QVERIFY(QDir().rmdir(ownFolder));
    QCOMPARE(snapshot(temp.path()), planted);
}

// Homes of runs that ended go, homes of live runs and everything else stay; a link in an ended
// home goes as a link.
void TestTestHomes::homesOfEndedRunsGo()
{
    const Victim victim;
    QVERIFY(victim.valid);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const QString first = TestHomes::newHomeTemplate();
    const QString folder = QFileInfo(first).path();
    QCOMPARE(folder, temp.filePath(QString::fromLatin1(TestHomes::folderName())));
    QVERIFY(isOwnClosedFolder(folder));

    const QString ended = QString::number(endedPid());
    const QString live = QString::number(::getpid());
    QVERIFY(makeFile(folder + "/home-" + ended + "-aaaaaa/xdg_config_home/vextral/filesearch.ini"));
    QVERIFY(makeLink(victim.dir.path(), folder + "/home-" + ended + "-bbbbbb/cache"));
    QVERIFY(makeLink(victim.dir.filePath("precious.txt"), folder + "/home-" + ended + "-bbbbbb/file"));
    QVERIFY(makeFile(folder + "/home-" + live + "-cccccc/notes"));
    QVERIFY(makeFile(folder + "/other-" + ended + "-dddddd/notes"));

    TestHomes::newHomeTemplate();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"home-" + live + "-cccccc", "other-" + ended + "-dddddd"}));
    QVERIFY(victim.untouched());
    QVERIFY(TreeRemoval::removeTree(QFile::encodeName(folder)));
}

void TestTestHomes::treesGoWithoutFollowingLinks()
{
    const Victim victim;
    QVERIFY(victim.valid);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString tree = temp.filePath("tree");
    QVERIFY(makeFile(tree + "/a/b/c.txt", "c"));
    QVERIFY(makeLink(victim.dir.path(), tree + "/a/to-folder"));
    QVERIFY(makeLink(victim.dir.filePath("precious.txt"), tree + "/to-file"));
    QVERIFY(makeLink(temp.filePath("nowhere"), tree + "/dangling"));
    QVERIFY(QDir().mkpath(tree + "/empty"));
    // A name that does not decode, and a chain of folders far deeper than PATH_MAX.
    const QByteArray raw = QFile::encodeName(tree) + "/raw-\xff\xfe";
    QVERIFY(::mkdir(raw.constData(), 0700) == 0);
    int fd = ::open(raw.constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    const QByteArray level(200, 'd');
    for (int depth = 0; depth < 40 && fd >= 0; ++depth) {
        QVERIFY(::mkdirat(fd, level.constData(), 0700) == 0);
        const int below = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = below;
    }
    QVERIFY(fd >= 0);
    QVERIFY(::symlinkat(QFile::encodeName(victim.dir.path()).constData(), fd, "deep-link") == 0);
    ::close(fd);

    QVERIFY(TreeRemoval::removeTree(QFile::encodeName(tree)));
    QVERIFY(!QFileInfo::exists(tree));
    QVERIFY(victim.untouched());
}

// Another user swaps fifty folders of the tree for links to the victim and back, as fast as
// the kernel lets them, while the tree is removed: a removal that opens by path enters one of
// the links within a round or two. None may be entered.
void TestTestHomes::linksSwappedInDuringRemovalAreNotFollowed()
{
    if (!OtherUser::available())
        QSKIP("needs root to act as another user");
    const Victim victim;
    QVERIFY(victim.valid);
    TempDir temp; // the other user writes in it: it goes as trees do here
    QVERIFY(temp.isValid());
    QVERIFY(::chmod(QFile::encodeName(temp.path()).constData(), 0755) == 0);
    const QByteArray victimPath = QFile::encodeName(victim.dir.path());

    const int pairs = 50;
    for (int round = 0; round < 20; ++round) {
        const QByteArray tree = QFile::encodeName(temp.filePath(QStringLiteral("tree%1").arg(round)));
        QVERIFY(::mkdir(tree.constData(), 0777) == 0);
        QVERIFY(::chmod(tree.constData(), 0777) == 0);
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t swapper = ::fork();
        if (swapper == 0) {
            // The child makes only system calls: it drops to the other user, fills the tree and
            // swaps until it is killed or the tree is gone.
            const gid_t gid = otherUserB.uid;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
                || ::setresuid(otherUserB.uid, otherUserB.uid, otherUserB.uid) != 0)
                ::_exit(1);
            const int treeFd = ::open(tree.constData(), O_RDONLY | O_DIRECTORY);
            if (treeFd < 0)
                ::_exit(1);
            for (int pair = 0; pair < pairs; ++pair) {
                const QByteArray sub = "sub" + QByteArray::number(pair);
                if (::mkdirat(treeFd, sub.constData(), 0755) != 0
                    || ::symlinkat(victimPath.constData(), treeFd, ("swap" + QByteArray::number(pair)).constData()) != 0)
                    ::_exit(1);
                const int subFd = ::openat(treeFd, sub.constData(), O_RDONLY | O_DIRECTORY);
                ::close(::openat(subFd, "file", O_CREAT | O_WRONLY, 0644));
                ::close(subFd);
            }
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            // Each pair is swapped until one of its two entries has gone.
            std::vector<bool> swapping(pairs, true);
            for (int left = pairs; left > 0;) {
                for (int pair = 0; pair < pairs; ++pair) {
                    if (swapping[pair]
                        && ::renameat2(treeFd, ("sub" + QByteArray::number(pair)).constData(), treeFd,
                                       ("swap" + QByteArray::number(pair)).constData(), RENAME_EXCHANGE) != 0) {
                        swapping[pair] = false;
                        --left;
                    }
                }
            }
            ::_exit(0);
        }
        QVERIFY(swapper > 0);
        ::close(ready[1]);
        char signal = 0;
        const bool started = ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        if (started)
            TreeRemoval::removeTree(tree);
        ::kill(swapper, SIGKILL);
        int status = 0;
        ::waitpid(swapper, &status, 0);
        QVERIFY(started);
        QVERIFY2(victim.untouched(), qPrintable(QStringLiteral("round %1").arg(round)));
        // Whatever the swaps left behind goes now that nobody swaps.
        QVERIFY(TreeRemoval::removeTree(tree));
    }
}

FILESEARCH_TEST_GUILESS_MAIN(TestTestHomes)
#include "tst_testhomes.moc"
