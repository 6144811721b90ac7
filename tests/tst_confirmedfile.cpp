// Removing a confirmed file goes by the identities found, whatever the path names by now.

#include "testenvironment.h"
#include "confirmedfile.h"
#include "fileidentity.h"
#include "fixturefiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

#include <cstdio>

namespace {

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

} // namespace

Q_DECLARE_METATYPE(Change)

class TestConfirmedFile : public QObject
{
    Q_OBJECT

private slots:
    void removal_data();
    void removal();
    void withoutIdentitiesNothingIsRemoved();
};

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
    QTest::newRow("folder swapped for a link elsewhere")
        << "tree/sub/victim.txt"
        << Change([](const Tree &t) { return t.rename("tree/sub", "tree/sub.orig") && t.link("outside", "tree/sub"); })
        << false << QString() << QStringList{"outside/victim.txt", "tree/sub.orig/victim.txt"};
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
    const ConfirmedFile confirmed(foundPath, entryIdentityOf(foundPath), dirIdentityOf(foundPath));
    QVERIFY(change(tree));
    QHash<QString, QByteArray> before;
    for (const QString &file : kept)
        before[file] = readText(tree.path(file));

    QCOMPARE(confirmed.remove(), removed);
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
    QVERIFY(!ConfirmedFile(path, entryIdentityOf(path), {}).remove());
    QVERIFY(QFile::exists(path));
}

FILESEARCH_TEST_GUILESS_MAIN(TestConfirmedFile)
#include "tst_confirmedfile.moc"
