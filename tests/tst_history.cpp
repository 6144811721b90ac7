// The remembered patterns and suffix texts: the add rule, the combo boxes, and the file
// that a closed window leaves for the next one.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "plantedentry.h"
#include "searchhistory.h"
#include "searchwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// In the rows of addRule() a window that recorded a search saves this text as one more entry at
// the end, unless the fifteen places are already taken; a window without a search adds nothing.
const QString NAME_DEFAULT = QStringLiteral(".doc$|.docx$|.ppt$");
const QString SUFFIX_DEFAULT = QStringLiteral("doc|docx|ppt");

// The caller owns the result, and pending values are written when it is deleted. The slash in the
// organisation name puts the file into a folder, at the path that settingsFile() returns.
QSettings *openSettings()
{
    auto *settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                   QStringLiteral("vextral/filesearch"), QString());
    // Must match the codec the file was written with; by default Qt reads the bytes as Latin-1 and
    // writes other characters as \x escapes.
    settings->setIniCodec("UTF-8");
    return settings;
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vextral/filesearch.ini");
}

QStringList numbered(int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i)
        texts << QStringLiteral("p%1").arg(i);
    return texts;
}

// Turns texts in the order they were recorded into the order of the lists, newest first.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// Opening and closing a window, which reads and then saves the history, ends well within this.
constexpr qint64 OPEN_AND_CLOSE_MS = 1000;

// Opens a window, records `pattern` with a search of `searchDir` and closes the window; returns
// how long the window took to open and to close, the search left out.
qint64 openSearchAndClose(const QString &searchDir, const QString &pattern)
{
    QElapsedTimer clock;
    clock.start();
    // On the heap, so that the delete below can be timed on its own: it closes the window, which
    // saves the history.
    auto *win = new FileSearchWin;
    const qint64 opening = clock.elapsed();
    WIDGET(QLineEdit, win, "searchDirLineEdit")->setText(searchDir);
    WIDGET(QCheckBox, win, "isFileNameRegularMatch")->setChecked(true);
    WIDGET(QComboBox, win, "fileNameRe")->setEditText(pattern);
    clickSearch(win);
    // Starts again from zero, which leaves the time of the search out of the sum.
    clock.restart();
    delete win;
    return opening + clock.elapsed();
}

QStringList items(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
} // namespace

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    // Has to stay the first slot: Qt Test runs slots in the order they are declared, and what a
    // later test records stays in memory after its window is gone.
    void withoutFileBothListsStartEmpty();
    void addRule_data();
    void addRule();
    void textsKeepTheirCharacters();
    void readingAppliesTheAddLimits();
    void settingsPathThatIsNoPlainFile_data();
    void settingsPathThatIsNoPlainFile();
    void nothingBesideTheFileHoldsUpClosing_data();
    void nothingBesideTheFileHoldsUpClosing();
    void entriesSwappedInMeanwhileNeverHoldUpNorLeadTheWrite();
    void fileIsWrittenAsQtWritesIt_data();
    void fileIsWrittenAsQtWritesIt();
    void folderReachedThroughALinkIsTheUsersChoice();

private:
    // Shared by the tests and kept empty: a search here finds nothing and serves only to record
    // the texts.
    QTemporaryDir m_searchDir;
};

// Runs first: the history lists of a fresh process are empty.
void TestHistory::withoutFileBothListsStartEmpty()
{
    QFile::remove(settingsFile());
    FileSearchWin win;
    QCOMPARE(WIDGET(QComboBox, &win, "fileNameRe")->count(), 0);
    QCOMPARE(WIDGET(QComboBox, &win, "fileSuffixType")->count(), 0);
}

void TestHistory::addRule_data()
{
    QTest::addColumn<bool>("suffix");
    QTest::addColumn<QStringList>("inFile");    // what an earlier window saved
    QTest::addColumn<QStringList>("recorded");  // one search per text
    QTest::addColumn<QStringList>("comboItems");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<bool>("movedLast"); // the last text recorded was already in the list

    const QString x127(127, QLatin1Char('x'));
    const QString x128(128, QLatin1Char('x'));
    QTest::newRow("one pattern, then the default")
        << false << QStringList() << QStringList{"a"} << QStringList{"a"} << QStringList{"a", NAME_DEFAULT} << false;
    QTest::newRow("the first entry again changes nothing")
        << false << QStringList() << QStringList{"a", "a"} << QStringList{"a"} << QStringList{"a", NAME_DEFAULT} << false;
    // Lengths up to 127 count. The texts are recorded in this order, so the one that is kept comes
    // after two ignored ones, and neither leaves a gap in the saved list.
    QTest::newRow("empty and 128 characters ignored, 127 kept")
        << false << QStringList() << QStringList{"", x128, x127} << QStringList{x127}
        << QStringList{x127, NAME_DEFAULT} << false;
    // After a, b, c, d the list reads d, c, b, a; the second b is taken out of its place and put
    // in front: b, d, c, a.
    QTest::newRow("an entry further down moves to the front")
        << false << QStringList() << QStringList{"a", "b", "c", "d", "b"} << QStringList{"b", "d", "c", "a"}
        << QStringList{"b", "d", "c", "a", NAME_DEFAULT} << true;
    QTest::newRow("case matters")
        << false << QStringList() << QStringList{"a", "A"} << QStringList{"A", "a"}
        << QStringList{"A", "a", NAME_DEFAULT} << false;
    // The limit of fifteen applies to the file: the box still shows p16 down to p1, while p16 down
    // to p2 are saved and p1 is lost.
    QTest::newRow("16 patterns: the file keeps the newest 15 and no default")
        << false << QStringList() << numbered(16) << reversed(numbered(16)) << QStringList(reversed(numbered(16)).mid(0, 15)) << false;
    QTest::newRow("a restart offers the file's entries")
        << false << QStringList{"x", "y"} << QStringList() << QStringList{"x", "y"} << QStringList{"x", "y"} << false;
    // The file may hold the same text twice: the move leaves a as the last entry, the default is
    // appended behind it, and the next window reads both back.
    QTest::newRow("the last default moved to the front is appended again")
        << false << QStringList{"c", "b", "a", NAME_DEFAULT} << QStringList{NAME_DEFAULT}
        << QStringList{NAME_DEFAULT, "c", "b", "a"} << QStringList{NAME_DEFAULT, "c", "b", "a", NAME_DEFAULT} << true;
    QTest::newRow("a suffix text is one entry, unsplit")
        << true << QStringList() << QStringList{"txt|md"} << QStringList{"txt|md"}
        << QStringList{"txt|md", SUFFIX_DEFAULT} << false;
}

void TestHistory::addRule()
{
    QFETCH(bool, suffix);
    QFETCH(QStringList, inFile);
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, comboItems);
    QFETCH(QStringList, saved);
    QFETCH(bool, movedLast);
    QVERIFY(m_searchDir.isValid());
    const QString key = suffix ? QStringLiteral("suffix") : QStringLiteral("namere");
    {
        // The block ends the life of this object, and so writes the file, before the window reads
        // it.
        std::unique_ptr<QSettings> settings(openSettings());
        settings->clear();
        // An empty list in the file replaces what an earlier row left in memory.
        settings->setValue(QStringLiteral("namere"), QStringList());
        settings->setValue(QStringLiteral("suffix"), QStringList());
        settings->setValue(key, inFile);
    }

    auto *win = new FileSearchWin;
    auto *box = WIDGET(QComboBox, win, suffix ? "fileSuffixType" : "fileNameRe");
    WIDGET(QLineEdit, win, "searchDirLineEdit")->setText(m_searchDir.path());
    WIDGET(QCheckBox, win, suffix ? "isFileSuffixType" : "isFileNameRegularMatch")->setChecked(true);
    for (const QString &text : recorded) {
        box->setEditText(text);
        clickSearch(win);
    }
    QCOMPARE(items(box), comboItems);
    // A text moved to the front becomes the current item; a new one leaves it alone.
    if (movedLast)
        QCOMPARE(box->currentIndex(), 0);
    // Deleting the window is what saves the lists, so the file is checked only after it.
    delete win;

    std::unique_ptr<QSettings> settings(openSettings());
    QCOMPARE(settings->value(key).toStringList(), saved);

    // The next window reads the file back.
    FileSearchWin again;
    QCOMPARE(items(WIDGET(QComboBox, &again, suffix ? "fileSuffixType" : "fileNameRe")), saved);
}

void TestHistory::textsKeepTheirCharacters()
{
    QVERIFY(m_searchDir.isValid());
    const QString pattern = QStringLiteral("^r\u00e9sum\u00e9.*\u65e5\u672c");
    {
        FileSearchWin win;
        WIDGET(QLineEdit, &win, "searchDirLineEdit")->setText(m_searchDir.path());
        WIDGET(QCheckBox, &win, "isFileNameRegularMatch")->setChecked(true);
        WIDGET(QComboBox, &win, "fileNameRe")->setEditText(pattern);
        clickSearch(&win);
    }
    // Reads the raw bytes: QSettings would decode an escaped text as well and hide that it was not
    // stored as UTF-8.
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(pattern.toUtf8()));
    FileSearchWin again;
    QCOMPARE(WIDGET(QComboBox, &again, "fileNameRe")->itemText(0), pattern);
}

void TestHistory::readingAppliesTheAddLimits()
{
    QStringList many{QString(), QString(128, QLatin1Char('x')), QString(127, QLatin1Char('y'))};
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("p%1").arg(i);
    {
        std::unique_ptr<QSettings> settings(openSettings());
        settings->clear();
        settings->setValue(QStringLiteral("namere"), many);
        settings->setValue(QStringLiteral("suffix"), QStringList{"txt", QString(), "md"});
    }
    FileSearchWin win;
    QStringList expected{QString(127, QLatin1Char('y'))};
    // Fourteen, as the 127-character entry takes the first of the fifteen places; the empty and
    // the 128-character entry take none.
    for (int i = 0; i < 14; ++i)
        expected << QStringLiteral("p%1").arg(i);
    QCOMPARE(items(WIDGET(QComboBox, &win, "fileNameRe")), expected);
    QCOMPARE(items(WIDGET(QComboBox, &win, "fileSuffixType")), QStringList({"txt", "md"}));
}

void TestHistory::settingsPathThatIsNoPlainFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a device") << "device";
    QTest::newRow("a file far larger than any history") << "oversized";
    QTest::newRow("a settings folder that cannot be made") << "unwritable";
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a link to nothing") << "dangling";
}

// The window opens with empty lists, and closing it leaves the path as it was.
void TestHistory::settingsPathThatIsNoPlainFile()
{
    QFETCH(QString, kind);
    QVERIFY(m_searchDir.isValid());
    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    // The "unwritable" kind leaves a plain file where the folder belongs, so either kind of entry
    // has to be removable.
    const auto removeFolder = [&folder] {
        return QFileInfo(folder).isDir() ? QDir(folder).removeRecursively() : QFile::remove(folder);
    };
    QVERIFY(!QFileInfo::exists(folder) || removeFolder());
    // The entry that must survive unchanged: the settings path itself, the target of a link, or
    // the file that blocks the folder.
    QString watched = path;
    TempDir deviceDir;
    QVERIFY(deviceDir.isValid());
    if (kind == "unwritable") {
        // A file in the folder's place makes the folder impossible to create, even for root, whom
        // missing permissions would not stop.
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
        watched = folder;
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    if (kind == "device") {
        // A device of the fixture's own: a write through the link must reach no real one.
        const QString device = deviceDir.filePath(QStringLiteral("null-device"));
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs the right to do so");
        QVERIFY(QFile::link(device, path));
        watched = device;
    } else if (kind != "unwritable") {
        // Content any program of this user's might keep, history keys and all.
        watched = plantEntry(kind, path, deviceDir.path(), "[General]\nnamere=elsewhere\nsuffix=txt\n");
        QVERIFY(!watched.isNull());
    }
    // Two prints, because a link can be replaced while its target stays as it was, and a target
    // can be written while the link stays.
    const QByteArray before = fingerprint(watched);
    const QByteArray pathBefore = fingerprint(path);

    {
        FileSearchWin win;
        // For a link to a file, one item here would mean that the planted namere text was read
        // through it.
        QCOMPARE(WIDGET(QComboBox, &win, "fileNameRe")->count(), 0);
        QCOMPARE(WIDGET(QComboBox, &win, "fileSuffixType")->count(), 0);
        WIDGET(QLineEdit, &win, "searchDirLineEdit")->setText(m_searchDir.path());
        WIDGET(QCheckBox, &win, "isFileNameRegularMatch")->setChecked(true);
        WIDGET(QComboBox, &win, "fileNameRe")->setEditText(kind);
        clickSearch(&win);
        QCOMPARE(items(WIDGET(QComboBox, &win, "fileNameRe")), QStringList{kind});
    }
    // The window was destroyed at the end of the block, so its attempt to save lies behind these
    // checks.
    QCOMPARE(fingerprint(watched), before);
    QCOMPARE(fingerprint(path), pathBefore);
    QVERIFY(removeFolder());
}

void TestHistory::nothingBesideTheFileHoldsUpClosing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("saved");
    // What a writer of the file uses to keep others out, as another program may leave it.
    QTest::newRow("a folder at the lock path") << "lock folder" << true;
    QTest::newRow("a named pipe at the lock path") << "lock fifo" << true;
    QTest::newRow("a lock file of a living process") << "lock held" << true;
    // Another writer that keeps the folder's lock: this run's history waits a moment, then
    // goes unsaved.
    QTest::newRow("a writer that never lets go") << "writer" << false;
}

void TestHistory::nothingBesideTheFileHoldsUpClosing()
{
    QFETCH(QString, kind);
    QFETCH(bool, saved);
    QVERIFY(m_searchDir.isValid());
    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    QVERIFY(!QFileInfo::exists(folder) || QDir(folder).removeRecursively());
    QVERIFY(makeFile(path, "[General]\nnamere=before\n"));
    const QString lockPath = path + QStringLiteral(".lock");
    int heldFolder = -1;
    if (kind == "lock folder") {
        QVERIFY(QDir().mkpath(lockPath));
    } else if (kind == "lock fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
    } else if (kind == "lock held") {
        // The parent process is running, so the number in the file does not mark the lock as left
        // over from a dead process.
        QVERIFY(makeFile(lockPath, QByteArray::number(::getppid()) + "\nhost\nsomeone\n"));
    } else {
        // Opening for reading is enough for flock. The lock belongs to this one opening of the
        // folder, so a second opening conflicts with it even within the same process.
        heldFolder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(heldFolder >= 0);
        QCOMPARE(::flock(heldFolder, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the descriptor gives up the lock, also when a check below ends the test early.
    const auto release = qScopeGuard([heldFolder] {
        if (heldFolder >= 0)
            ::close(heldFolder);
    });

    QVERIFY(openSearchAndClose(m_searchDir.path(), kind) < OPEN_AND_CLOSE_MS);
    std::unique_ptr<QSettings> settings(openSettings());
    // The kind doubles as the recorded pattern. value(0) gives an empty text for an empty list, so
    // a lost file fails the comparison and does not crash the test.
    QCOMPARE(settings->value(QStringLiteral("namere")).toStringList().value(0), saved ? kind : QStringLiteral("before"));
    QVERIFY(QDir(folder).removeRecursively());
}

// Another program keeps putting a named pipe, links and files in the settings file's place
// while windows open and close: none of them may wait on a pipe, and no write may land where
// a link points.
void TestHistory::entriesSwappedInMeanwhileNeverHoldUpNorLeadTheWrite()
{
    QVERIFY(m_searchDir.isValid());
    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    QVERIFY(!QFileInfo::exists(folder) || QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    TempDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("kept.ini"));
    // Target of a dangling link; a write that followed the link would create it.
    const QString missing = elsewhere.filePath(QStringLiteral("never-made.ini"));
    QVERIFY(makeFile(target, "[General]\nnamere=kept\n"));
    const QByteArray targetBefore = fingerprint(target);

    const QByteArray swapped = QFile::encodeName(path);
    // Each entry is built under this name and then renamed. It lies in the same folder because
    // rename works only within one file system.
    const QByteArray staged = QFile::encodeName(folder + QStringLiteral("/staged"));
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray missingName = QFile::encodeName(missing);
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        for (int round = 0; !stop.load(); ++round) {
            ::unlink(staged.constData());
            bool made = false;
            // The entries follow in a fixed cycle: pipe, link to the kept file, link to nothing,
            // plain file. Round 5, for instance, gives 5 % 4 = 1, the link to the kept file.
            switch (round % 4) {
            case 0:
                made = ::mkfifo(staged.constData(), 0600) == 0;
                break;
            case 1:
                made = ::symlink(targetName.constData(), staged.constData()) == 0;
                break;
            case 2:
                made = ::symlink(missingName.constData(), staged.constData()) == 0;
                break;
            default: {
                // O_EXCL refuses a name that still exists, so the text cannot land in something
                // left at the staging path.
                const int fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                made = fd >= 0 && ::write(fd, "[General]\nnamere=plain\n", 23) == 23;
                if (fd >= 0)
                    ::close(fd);
            }
            }
            // The rename replaces the settings path in one step, so the swap itself leaves no
            // moment without an entry or with a half-written one.
            if (made && ::rename(staged.constData(), swapped.constData()) == 0)
                swaps.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // Can be called twice: the first call joins the thread, after which joinable() is false and
    // the second does nothing.
    const auto finish = [&] {
        stop = true;
        if (swapper.joinable())
            swapper.join();
    };
    // Declared after the thread, so it runs before the thread's destructor, which would end the
    // program if the thread were still joinable.
    const auto finishOnFailure = qScopeGuard(finish);

    for (int i = 0; i < 60; ++i) {
        const qint64 took = openSearchAndClose(m_searchDir.path(), QStringLiteral("swap%1").arg(i));
        QVERIFY2(took < OPEN_AND_CLOSE_MS, qPrintable(QStringLiteral("round %1 took %2 ms").arg(i).arg(took)));
    }
    // The swapper has to stand still before the checks and before the folder is removed, as it
    // would go on putting entries there.
    finish();
    // More than one swap per window on average; with fewer the rounds would prove little.
    QVERIFY(swaps.load() > 60);
    QCOMPARE(fingerprint(target), targetBefore);
    // exists() follows links, so isSymLink() is needed to notice a link left at this name that
    // leads nowhere.
    QVERIFY(!QFileInfo::exists(missing) && !QFileInfo(missing).isSymLink());
    QVERIFY(QDir(folder).removeRecursively());
}

void TestHistory::fileIsWrittenAsQtWritesIt_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("suffixes");

    // The mode is not used without an earlier file: both writers then create theirs, and the modes
    // they choose are compared.
    QTest::newRow("a first file") << QByteArray() << 0 << QStringList{"a", NAME_DEFAULT} << QStringList{"txt"};
    QTest::newRow("empty lists") << QByteArray("[General]\nnamere=x\n") << 0644 << QStringList() << QStringList();
    // Keys of other versions or programs, and a file laid out by hand.
    QTest::newRow("keys and groups of others kept")
        << QByteArray("; kept by hand\n[General]\nother=1\nnamere=old\n\n[Window]\nsize=@Size(10 20)\n")
        << 0600 << QStringList{"new"} << QStringList{"md", "doc|docx|ppt"};
    // These texts clash with the INI format: a,b must not fall apart into two entries, and a
    // leading @ would otherwise be read as the start of one of Qt's special values.
    QTest::newRow("texts that need quoting and escapes")
        << QByteArray("[General]\nsuffix=\n") << 0640
        << QStringList{" lead", "a,b", "\"q\"", "back\\slash", "semi;colon", "=eq", "\u00e9\u65e5", "@Invalid()", "tab\there"}
        << QStringList{"one"};
}

// The bytes, and the mode, that Qt's own INI writer gives for the same lists from the same file.
void TestHistory::fileIsWrittenAsQtWritesIt()
{
    QFETCH(QByteArray, before);
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    QFETCH(QStringList, suffixes);
    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    QVERIFY(!QFileInfo::exists(folder) || QDir(folder).removeRecursively());
    TempDir reference;
    QVERIFY(reference.isValid());
    const QString referencePath = reference.filePath(QStringLiteral("vextral/filesearch.ini"));
    if (!before.isNull()) {
        for (const QString &file : {path, referencePath}) {
            QVERIFY(makeFile(file, before));
            // Set outright, because the mode of a newly created file also depends on the umask of
            // the process.
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        }
    }
    {
        // Opened by path, so Qt's writer works on the copy and not on the file that save() will
        // change.
        QSettings settings(referencePath, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("namere"), names);
        settings.setValue(QStringLiteral("suffix"), suffixes);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    SearchHistory::save(names, suffixes);
    QFile written(path);
    QFile expected(referencePath);
    QVERIFY(written.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected.readAll());
    QCOMPARE(written.permissions(), expected.permissions());
    // Nothing but the file is left in its folder.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"filesearch.ini"});

    const SearchHistory::Stored stored = SearchHistory::read();
    // Both flags are true in the row of empty lists as well, so they do not depend on there being
    // entries.
    QVERIFY(stored.hasNames && stored.hasSuffixes);
    QCOMPARE(stored.names, names);
    QCOMPARE(stored.suffixes, suffixes);
    QVERIFY(QDir(folder).removeRecursively());
}

// A configuration folder kept elsewhere (a dotfile manager links whole folders) is used: only
// the file itself and what lies beside it are never followed.
void TestHistory::folderReachedThroughALinkIsTheUsersChoice()
{
    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    QVERIFY(!QFileInfo::exists(folder) || QDir(folder).removeRecursively());
    TempDir kept;
    QVERIFY(kept.isValid());
    QVERIFY(makeLink(kept.path(), folder));
    // Removes the link itself and not what it points to; the folder behind it goes with its
    // TempDir.
    const auto removeLink = qScopeGuard([&folder] { QFile::remove(folder); });

    SearchHistory::save({"linked"}, {"md"});
    QVERIFY(QFileInfo(kept.filePath(QStringLiteral("filesearch.ini"))).isFile());
    // save() must not have replaced the link with a real folder.
    QVERIFY(QFileInfo(folder).isSymLink());
    const SearchHistory::Stored stored = SearchHistory::read();
    QCOMPARE(stored.names, QStringList{"linked"});
    QCOMPARE(stored.suffixes, QStringList{"md"});
}

FILESEARCH_TEST_MAIN(TestHistory)
#include "tst_history.moc"
