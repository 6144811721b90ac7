// Removing a confirmed file goes by the identities found, whatever the path names by now, and
// follows on its way only the links that no other user could have planted there.

#include "testenvironment.h"
#include "confirmedfile.h"
#include "fileidentity.h"
#include "fixturefiles.h"
#include "otheruser.h"
#include "sharedtree.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, exactly like an empty one, so callers check
// existence or non-emptiness separately before they rely on a comparison.
QByteArray readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// root/tree/sub/victim.txt was found; root/outside/victim.txt must never be touched.
struct Tree
{
    explicit Tree(const QString &rootPath)
        : root(rootPath)
    {
    }
    QString path(const QString &relative) const { return root.filePath(relative); }
    // rename(2) itself: Qt's renaming never replaces an existing file.
    bool rename(const QString &from, const QString &to) const
    {
        return ::rename(QFile::encodeName(path(from)).constData(), QFile::encodeName(path(to)).constData()) == 0;
    }
    bool link(const QString &target, const QString &at) const { return makeLink(path(target), path(at)); }

    QDir root;
};

using Change = std::function<bool(const Tree &)>;

// What one user does in the shared tree before the search.
struct Plant
{
    uid_t uid;
    QString script; // run in the tree's folder
};
using Plants = QVector<Plant>;

// A chain of folders whose path is longer than PATH_MAX, holding the file `deep.txt` at its
// bottom, made and removed relative to open descriptors since no call takes its whole path.
class DeepChain
{
public:
    // Each folder's descriptor goes into m_fds before the next level is made, so a failure
    // half-way leaves m_made false and the destructor still closes what was opened.
    DeepChain(const QString &root, int levels)
        : m_path(root)
    {
        const QByteArray name(NAME_MAX, 'd');
        int fd = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; fd >= 0 && i < levels; ++i) {
            m_fds.append(fd);
            fd = ::mkdirat(fd, name.constData(), 0700) == 0
                     ? ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                     : -1;
            m_path += QLatin1Char('/') + QString::fromLatin1(name);
        }
        if (fd < 0)
            return;
        m_fds.append(fd);
        const int file = ::openat(fd, "deep.txt", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        struct stat st;
        if (file >= 0 && ::fstat(file, &st) == 0)
            m_entry = {quint64(st.st_dev), quint64(st.st_ino)};
        if (file >= 0)
            ::close(file);
        if (::fstat(fd, &st) == 0)
            m_dir = {quint64(st.st_dev), quint64(st.st_ino)};
        // A default FileIdentity means that fstat did not fill it in, so both the file's and the
        // folder's must differ from that.
        m_made = !(m_entry == FileIdentity()) && !(m_dir == FileIdentity());
    }
    // Works from the bottom up, as a folder must be empty before AT_REMOVEDIR takes it. Folder i
    // is removed through m_fds[i - 1]; index 0 is the caller's root and is only closed. When the
    // test has already removed deep.txt, the first unlinkat just fails, which is ignored.
    ~DeepChain()
    {
        const QByteArray name(NAME_MAX, 'd');
        if (!m_fds.isEmpty())
            ::unlinkat(m_fds.last(), "deep.txt", 0);
        for (int i = m_fds.size() - 1; i >= 0; --i) {
            if (i > 0)
                ::unlinkat(m_fds[i - 1], name.constData(), AT_REMOVEDIR);
            ::close(m_fds[i]);
        }
    }
    DeepChain(const DeepChain &) = delete;
    DeepChain &operator=(const DeepChain &) = delete;

    bool isMade() const { return m_made; }
    QString filePath() const { return m_path + QStringLiteral("/deep.txt"); }
    FileIdentity entry() const { return m_entry; }
    FileIdentity dir() const { return m_dir; }
    // Call it only after isMade() returned true, since m_fds.last() needs an entry. It asks
    // through the bottom descriptor because the full path is too long for a system call.
    bool fileExists() const
    {
        struct stat st;
        return ::fstatat(m_fds.last(), "deep.txt", &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    QString m_path;
    QVector<int> m_fds; // the tree's root first, the bottom folder last
    FileIdentity m_entry;
    FileIdentity m_dir;
    bool m_made = false;
};

} // namespace

// QTest keeps column values as QVariant, so both types need this declaration, at global scope and
// ahead of the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Plants)

class TestConfirmedFile : public QObject
{
    Q_OBJECT

private slots:
    void removal_data();
    void removal();
    void withoutIdentitiesNothingIsRemoved();
    void linksOnTheWay_data();
    void linksOnTheWay();
    void removalBeyondPathMax();
    void loopOfLinksEnds();
    void chainOfLinks_data();
    void chainOfLinks();
};

// The rows share the tree that removal() builds. The file in the tree and the one outside bear the
// same name, victim.txt, so a deletion that went by path alone would hit the wrong one after a
// swap.
void TestConfirmedFile::removal_data()
{
    QTest::addColumn<QString>("found");  // the path the search listed
    QTest::addColumn<Change>("change");  // what happens between the search and the deletion
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("gone");   // what must not exist afterwards; empty for nothing
    QTest::addColumn<QStringList>("kept"); // files that must keep their content

    const QStringList untouched{"outside/victim.txt"};
    const Change nothing = [](const Tree &) { return true; };
    QTest::newRow("unchanged") << "tree/sub/victim.txt" << nothing << true << "tree/sub/victim.txt" << untouched;
    // The listed path now leads to outside/victim.txt, while the found file sits in tree/sub.orig:
    // the folder's identity no longer matches, so neither file may go.
    QTest::newRow("folder swapped for a link elsewhere")
        << "tree/sub/victim.txt"
        << Change([](const Tree &t) { return t.rename("tree/sub", "tree/sub.orig") && t.link("outside", "tree/sub"); })
        << false << QString() << QStringList{"outside/victim.txt", "tree/sub.orig/victim.txt"};
    // The folder still matches and only the entry differs. other.txt is made while the victim
    // still exists, so the two cannot share an inode number.
    QTest::newRow("another file renamed onto the name")
        << "tree/sub/victim.txt"
        << Change([](const Tree &t) {
               return makeFile(t.path("tree/sub/other.txt"), "other") && t.rename("tree/sub/other.txt", "tree/sub/victim.txt");
           })
        << false << QString() << QStringList{"outside/victim.txt", "tree/sub/victim.txt"};
    QTest::newRow("file replaced by a link")
        << "tree/sub/victim.txt"
        << Change([](const Tree &t) {
               return t.rename("tree/sub/victim.txt", "tree/sub/victim.bak") && t.link("outside/victim.txt", "tree/sub/victim.txt");
           })
        << false << QString() << QStringList{"outside/victim.txt", "tree/sub/victim.bak", "tree/sub/victim.txt"};
    QTest::newRow("file gone")
        << "tree/sub/victim.txt" << Change([](const Tree &t) { return QFile::remove(t.path("tree/sub/victim.txt")); })
        << false << QString() << untouched;
    QTest::newRow("folder gone")
        << "tree/sub/victim.txt" << Change([](const Tree &t) { return QDir(t.path("tree/sub")).removeRecursively(); })
        << false << QString() << untouched;
    // Same names and same content, but new inodes: the original folder is kept as tree/sub.orig,
    // so its numbers cannot be given to the copy.
    QTest::newRow("folder replaced by a copy")
        << "tree/sub/victim.txt"
        << Change([](const Tree &t) {
               return t.rename("tree/sub", "tree/sub.orig") && QDir(t.root).mkdir("tree/sub")
                      && QFile::copy(t.path("tree/sub.orig/victim.txt"), t.path("tree/sub/victim.txt"));
           })
        << false << QString() << QStringList{"outside/victim.txt", "tree/sub/victim.txt", "tree/sub.orig/victim.txt"};
    QTest::newRow("path through a link to a folder")
        << "via/sub/victim.txt" << nothing << true << "tree/sub/victim.txt" << untouched;
    QTest::newRow("a found link goes as a link")
        << "tree/sub/link.txt" << nothing << true << "tree/sub/link.txt"
        << QStringList{"outside/victim.txt", "tree/sub/victim.txt"};
    // Matching identities alone are not enough: nothing has changed here, yet a folder is refused.
    QTest::newRow("a found folder stays") << "tree/sub" << nothing << false << QString()
                                          << QStringList{"outside/victim.txt", "tree/sub/victim.txt"};
}

void TestConfirmedFile::removal()
{
    QFETCH(QString, found);
    QFETCH(Change, change);
    QFETCH(bool, removed);
    QFETCH(QString, gone);
    QFETCH(QStringList, kept);

    TempDir dir;
    QVERIFY(dir.isValid());
    const Tree tree(dir.path());
    QVERIFY(makeFile(tree.path("tree/sub/victim.txt"), "in-tree"));
    QVERIFY(makeFile(tree.path("outside/victim.txt"), "PRECIOUS"));
    QVERIFY(tree.link("tree", "via"));
    QVERIFY(tree.link("outside/victim.txt", "tree/sub/link.txt"));

    const QString foundPath = tree.path(found);
    // Recorded before the change runs, as a search would have done; taken afterwards, the
    // identities would describe the swapped entries and the refusal rows would lose their meaning.
    const ConfirmedFile confirmed(foundPath, entryIdentityOf(foundPath), dirIdentityOf(foundPath));
    QVERIFY(change(tree));
    // Read after the change, since a row may have put other content under a kept name:
    // tree/sub/victim.txt holds "other" once other.txt is renamed onto it.
    QHash<QString, QByteArray> before;
    for (const QString &file : kept)
        before[file] = readText(tree.path(file));

    QCOMPARE(confirmed.remove(), removed);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too.
    if (!gone.isEmpty())
        QVERIFY2(!QFileInfo(tree.path(gone)).exists() && !QFileInfo(tree.path(gone)).isSymLink(), qPrintable(gone));
    for (const QString &file : kept) {
        QVERIFY2(QFileInfo::exists(tree.path(file)), qPrintable(file));
        QCOMPARE(readText(tree.path(file)), before[file]);
    }
}

void TestConfirmedFile::withoutIdentitiesNothingIsRemoved()
{
    TempDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("kept.txt");
    QVERIFY(makeFile(path, "kept"));
    QVERIFY(!ConfirmedFile(path, {}, {}).remove());
    // One identity is not enough either: the entry's is right here, and the lack of the folder's
    // still has to stop the removal.
    QVERIFY(!ConfirmedFile(path, entryIdentityOf(path), {}).remove());
    QVERIFY(QFile::exists(path));
}

// In these rows B's links are refused unless the folder they lead to is B's too; links of A, who
// deletes, and of root are followed. A could delete each of the real files by its direct path, so
// a refusal comes from the link's owner and not from missing permissions.
void TestConfirmedFile::linksOnTheWay_data()
{
    QTest::addColumn<Plants>("plants"); // in this order
    QTest::addColumn<QString>("found"); // the path the search listed
    QTest::addColumn<QString>("real");  // the file it leads to
    QTest::addColumn<bool>("removed");  // when A deletes it

    const uid_t a = otherUserA.uid;
    const uid_t b = otherUserB.uid;
    const QString thesis = QStringLiteral("a/thesis/chapter1.txt");
    const Plant junk{b, QStringLiteral("mkdir pub/junk && ln -s \"$PWD/a/thesis\" pub/junk/cache")};
    QTest::newRow("another user's link to the deleter's folder")
        << Plants{junk} << "pub/junk/cache/chapter1.txt" << thesis << false;
    QTest::newRow("another user's relative link")
        << Plants{{b, QStringLiteral("mkdir pub/junk && ln -s ../../a/thesis pub/junk/cache")}}
        << "pub/junk/cache/chapter1.txt" << thesis << false;
    QTest::newRow("another user's link above the folder")
        << Plants{{b, QStringLiteral("ln -s \"$PWD/a\" pub/home")}} << "pub/home/thesis/chapter1.txt" << thesis
        << false;
    QTest::newRow("another user's link to a folder of root's")
        << Plants{{b, QStringLiteral("ln -s \"$PWD/open\" pub/open")}} << "pub/open/mine.txt" << "open/mine.txt"
        << false;
    // A's own pub/mine is acceptable, but its target passes through B's pub/junk/cache, so each
    // link met on the way has to be judged, not just the first.
    QTest::newRow("another user's link behind the deleter's own")
        << Plants{junk, {a, QStringLiteral("ln -s \"$PWD/pub/junk/cache\" pub/mine")}} << "pub/mine/chapter1.txt"
        << thesis << false;
    QTest::newRow("the deleter's own link")
        << Plants{{a, QStringLiteral("ln -s ../a/thesis pub/mine")}} << "pub/mine/chapter1.txt" << thesis << true;
    // B owns b/shared and could delete draft.txt there directly, so B gains nothing by leading A
    // to it through a link.
    QTest::newRow("a link of the target folder's owner")
        << Plants{{b, QStringLiteral("ln -s \"$PWD/b/shared\" pub/shared")}} << "pub/shared/draft.txt"
        << "b/shared/draft.txt" << true;
    QTest::newRow("a link of root's")
        << Plants{{0, QStringLiteral("ln -s \"$PWD/a/thesis\" pub/byroot")}} << "pub/byroot/chapter1.txt" << thesis
        << true;
}

// A deletes as the search found it; root stands in for the search, since only the identities
// it recorded matter, and those are the real file's.
void TestConfirmedFile::linksOnTheWay()
{
    if (!OtherUser::available())
        QSKIP("needs root and setpriv to act as two other users");
    QFETCH(Plants, plants);
    QFETCH(QString, found);
    QFETCH(QString, real);
    QFETCH(bool, removed);

    SharedTree tree;
    QVERIFY(tree.make());
    for (const Plant &plant : qAsConst(plants))
        QVERIFY(tree.as(plant.uid, plant.script));
    const QString foundPath = tree.path(found);
    const FileIdentity entry = entryIdentityOf(foundPath);
    const FileIdentity dir = dirIdentityOf(foundPath);
    // Makes sure the planted links do lead to the real file; otherwise a mismatch of identities,
    // not the link's owner, could explain a refusal.
    QCOMPARE(entry, entryIdentityOf(tree.path(real)));
    const QByteArray before = readText(tree.path(real));
    QVERIFY(!before.isEmpty());

    const QString remover = tree.install(QStringLiteral(FILESEARCH_REMOVER_PATH));
    QVERIFY(!remover.isEmpty());
    QByteArray output;
    // A separate program does the deletion so that it runs with A's uid. It is given the path,
    // then device and inode of the entry, then those of its folder.
    const int code = otherUserA.run(remover,
                                    {foundPath, QString::number(entry.device), QString::number(entry.inode),
                                     QString::number(dir.device), QString::number(dir.inode)},
                                    &output);
    // Code 0 means removed and 3 is the one code accepted for a refusal; any other, a crash's
    // included, fails the test here with the program's output.
    QVERIFY2(code == 0 || code == 3, output.constData());
    QCOMPARE(code == 0, removed);
    QCOMPARE(QFileInfo::exists(tree.path(real)), !removed);
    if (!removed)
        QCOMPARE(readText(tree.path(real)), before);
}

void TestConfirmedFile::removalBeyondPathMax()
{
    TempDir dir;
    QVERIFY(dir.isValid());
    // On Linux this is 4096 / 255 + 1 = 17 levels, each adding 256 characters with its slash:
    // 4352, past the limit. dir is declared first so that the chain is destroyed, and its folders
    // removed, before the temporary folder goes.
    const DeepChain chain(dir.path(), PATH_MAX / NAME_MAX + 1);
    QVERIFY(chain.isMade());
    QVERIFY(QFile::encodeName(chain.filePath()).size() > PATH_MAX);
    QVERIFY(chain.fileExists());
    QVERIFY(ConfirmedFile(chain.filePath(), chain.entry(), chain.dir()).remove());
    QVERIFY(!chain.fileExists());
}

// Links that lead to each other end the lookup, as in the kernel, rather than the stack.
void TestConfirmedFile::loopOfLinksEnds()
{
    TempDir dir;
    QVERIFY(dir.isValid());
    const Tree tree(dir.path());
    const QString real = tree.path("tree/victim.txt");
    QVERIFY(makeFile(real, "kept"));
    QVERIFY(tree.link("ping", "pong"));
    QVERIFY(tree.link("pong", "ping"));
    // The identities are those of the real file, so they give no reason to refuse; what has to
    // fail is the lookup of ping, which never reaches a folder.
    QVERIFY(!ConfirmedFile(tree.path("ping/victim.txt"), entryIdentityOf(real), dirIdentityOf(real)).remove());
    QCOMPARE(readText(real), QByteArray("kept"));
}

void TestConfirmedFile::chainOfLinks_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("followed");
    // Linux gives up with ELOOP after 40 links in one lookup: l40 needs exactly 40 steps to reach
    // real, l41 needs 41.
    QTest::newRow("as many links as the kernel follows") << 40 << true;
    QTest::newRow("one more") << 41 << false;
}

// A chain of links to the folder, each to the one before: the deletion follows as many as the
// kernel's own lookup does.
void TestConfirmedFile::chainOfLinks()
{
    QFETCH(int, links);
    QFETCH(bool, followed);
    TempDir dir;
    QVERIFY(dir.isValid());
    const Tree tree(dir.path());
    const QString real = tree.path("real/victim.txt");
    QVERIFY(makeFile(real, "x"));
    QVERIFY(QFile::link("real", tree.path("l1")));
    for (int i = 2; i <= links; ++i)
        QVERIFY(QFile::link(QStringLiteral("l%1").arg(i - 1), tree.path(QStringLiteral("l%1").arg(i))));
    const QString found = tree.path(QStringLiteral("l%1/victim.txt").arg(links));
    // Asks the kernel with the same expected answer, so the limit in the table is itself verified
    // and not just assumed.
    QCOMPARE(QFileInfo::exists(found), followed);
    // Both identities are taken by the direct path, so they stay valid for 41 links, where a
    // lookup through the chain would find nothing.
    QCOMPARE(ConfirmedFile(found, entryIdentityOf(real), dirIdentityOf(real)).remove(), followed);
    QCOMPARE(QFileInfo::exists(real), !followed);
}

FILESEARCH_TEST_MAIN(TestConfirmedFile)
#include "tst_confirmedfile.moc"
