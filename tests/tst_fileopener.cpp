// Opening a file with the desktop's opener: what the opener is started with, and when it
// cannot be started. A recorder on PATH stands in for xdg-open.

#include "testenvironment.h"
#include "argumentrecorder.h"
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

FILESEARCH_TEST_GUILESS_MAIN(TestFileOpener)
#include "tst_fileopener.moc"
