// Opening a file with the desktop's opener: what the opener is started with, and when it
// cannot be started. A recorder on PATH stands in for xdg-open.

#include "testenvironment.h"
#include "argumentrecorder.h"
#include "filehelpers.h"
#include "fileopener.h"
#include "fixturefiles.h"
#include "scopedenvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestFileOpener : public QObject
{
    Q_OBJECT
private slots:
    void startsTheOpenerOnTheAbsolutePath_data();
    void startsTheOpenerOnTheAbsolutePath();
    void saysWhenNoOpenerStarts_data();
    void saysWhenNoOpenerStarts();
    void runsNoProgramOfARelativePathEntry_data();
    void runsNoProgramOfARelativePathEntry();
};

void TestFileOpener::startsTheOpenerOnTheAbsolutePath_data()
{
    QTest::addColumn<QString>("given");    // relative to the working folder, the fixture's root
    QTest::addColumn<QString>("expected"); // relative to the fixture's root
    QTest::newRow("blanks, quotes and a shell's words stay one argument")
        << "<root>/a 'b' \"c\" $(touch mark); d.txt" << "a 'b' \"c\" $(touch mark); d.txt";
    QTest::newRow("a name that begins with '-'") << "<root>/-n --help" << "-n --help";
    QTest::newRow("a relative name that begins with '-' is made absolute") << "-rf" << "-rf";
}

void TestFileOpener::startsTheOpenerOnTheAbsolutePath()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir root(tmp.path());
    const QString recorder = root.filePath("bin/xdg-open");
    QVERIFY(makeArgumentRecorder(recorder));
    const ScopedEnvironment path("PATH", QFile::encodeName(root.filePath("bin")));
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.path()));

    const bool started = FileOpener::open(given.replace(QLatin1String("<root>"), root.path()));
    QVERIFY(QDir::setCurrent(oldCwd));
    QVERIFY(started);
    QTRY_VERIFY(!recordedArguments(recorder).isEmpty());
    QCOMPARE(recordedArguments(recorder), QByteArrayList{QFile::encodeName(root.filePath(expected))});
    QVERIFY(!QFile::exists(root.filePath("mark")));
}

void TestFileOpener::saysWhenNoOpenerStarts_data()
{
    QTest::addColumn<QByteArray>("opener"); // the script put on PATH as xdg-open; none when empty
    QTest::newRow("no opener on PATH") << QByteArray();
    QTest::newRow("an opener that cannot run") << QByteArray("#!/nonexistent/interpreter\n");
}

void TestFileOpener::saysWhenNoOpenerStarts()
{
    QFETCH(QByteArray, opener);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString bin = tmp.filePath("bin");
    QVERIFY(makeDir(bin));
    if (!opener.isEmpty()) {
        QVERIFY(makeFile(bin + "/xdg-open", opener));
        QVERIFY(QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::ExeOwner));
    }
    const ScopedEnvironment path("PATH", QFile::encodeName(bin));
    QVERIFY(!FileOpener::open(tmp.filePath("some file.txt")));
}

// A folder named on PATH by a relative entry ('.', "../bin", a bare name, an empty entry) is
// wherever the working folder happens to be, which may be a folder someone else filled: the
// desktop's tools are looked up in absolute entries only. Both tool calls are checked: opening
// a file, and showing it in the file manager, whose fallback without a session bus is the
// opener too. Each call starts one program at most, so the first record tells which one ran.
void TestFileOpener::runsNoProgramOfARelativePathEntry_data()
{
    QTest::addColumn<bool>("showInFileManager"); // else: open the file
    QTest::addColumn<QByteArray>("path");        // <abs>: an absolute folder holding an opener
    for (const bool show : {false, true}) {
        const char *action = show ? "show in file manager" : "open";
        for (const char *relative : {".", "../bin", "work", ""}) {
            if (!show)
                QTest::addRow("%s, '%s' alone", action, relative) << show << QByteArray(relative);
            QTest::addRow("%s, '%s' before an absolute entry", action, relative)
                << show << QByteArray(relative) + ":<abs>";
        }
    }
}

void TestFileOpener::runsNoProgramOfARelativePathEntry()
{
    QFETCH(bool, showInFileManager);
    QFETCH(QByteArray, path);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir root(tmp.path());
    // The working folder is root/work, where '.', "../bin", "work" and the empty entry each
    // lead to a planted opener.
    const QStringList planted{root.filePath("work/xdg-open"), root.filePath("bin/xdg-open"),
                              root.filePath("work/work/xdg-open")};
    for (const QString &opener : planted)
        QVERIFY(makeArgumentRecorder(opener));
    const QString trusted = root.filePath("trusted/xdg-open");
    QVERIFY(makeArgumentRecorder(trusted));
    const bool hasAbsolute = path.contains("<abs>");
    const ScopedEnvironment pathVariable(
        "PATH", QByteArray(path).replace("<abs>", QFile::encodeName(root.filePath("trusted"))));
    const ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath("work")));

    bool started = true;
    if (showInFileManager)
        showFileInExplorer(QStringLiteral("a file.txt"));
    else
        started = FileOpener::open(QStringLiteral("a file.txt"));
    QVERIFY(QDir::setCurrent(oldCwd));

    // Without an absolute entry there is no opener, and the call says so.
    QCOMPARE(started, hasAbsolute);
    if (!hasAbsolute)
        return;
    QStringList all = planted;
    all << trusted;
    const auto ran = [&] {
        QStringList recorded;
        for (const QString &opener : all) {
            if (!recordedArguments(opener).isEmpty())
                recorded << opener;
        }
        return recorded;
    };
    QTRY_VERIFY(!ran().isEmpty());
    QCOMPARE(ran(), QStringList{trusted});
}

FILESEARCH_TEST_GUILESS_MAIN(TestFileOpener)
#include "tst_fileopener.moc"
