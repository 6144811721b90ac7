/*
 * Checks the helpers that turn names, paths and sizes into text for display, and the one that
 * shows a file in the desktop's file manager. The text checks are tables of input and expected
 * output. The file manager check runs the helper against stub programs in a temporary folder, with
 * its own PATH, bus address and data folders, and learns from the stubs' records which program ran
 * with what arguments. The environment it changes belongs to the whole process, so the old values
 * are kept in a member and put back after each row.
 */
#include "testenvironment.h"
#include "filehelpers.h"
#include "filesearchwin.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class TestFileHelpers : public QObject
{
    Q_OBJECT
private slots:
    void shortFilePath_data();
    void shortFilePath();
    void fileSize_data();
    void fileSize();
    void visibleText_data();
    void visibleText();
    void showFile_data();
    void showFile();
    void cleanup();

private:
    // Old values of CONTROLLED_ENV, matched by index; a null entry means the variable was not set,
    // which differs from set but empty. Filled by showFile() and emptied by cleanup().
    QByteArrayList m_savedEnv;
};

static const char *const CONTROLLED_ENV[] = {"PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME",
                                             "DBUS_SESSION_BUS_ADDRESS"};

void TestFileHelpers::visibleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain name unchanged") << QStringLiteral("a<b>&amp; ü.txt") << QStringLiteral("a<b>&amp; ü.txt");
    QTest::newRow("newline shown, not broken")
        << QStringLiteral("a\nfake line.txt") << QString(QStringLiteral("a") + QChar(0x240a) + "fake line.txt");
    // Control characters map to U+2400 plus their code: tab 0x09 gives U+2409, escape 0x1b gives
    // U+241B. The length 6 is passed because the text holds a NUL, where fromUtf16 would otherwise
    // stop.
    QTest::newRow("tab, escape and nul")
        << QString::fromUtf16(u"\t\x1b[1m\0", 6)
        << QString::fromUtf16(u"\u2409\u241b[1m\u2400", 6);
    // Delete, 0x7f, has a picture of its own at U+2421. 0x85 has none and is spelled out as four
    // characters, so three units become six.
    QTest::newRow("delete and C1") << QString::fromUtf16(u"x\x7f\x85", 3)
                                   << QString::fromUtf16(u"x\u2421\\x85", 6);
    // Text that a label or a log lays out as a new line, reorders, or does not draw at all.
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf16(u"a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
    QTest::newRow("a right-to-left override hides the real suffix")
        << QString::fromUtf16(u"report\u202etxt.exe") << QStringLiteral("report\\u202etxt.exe");
    QTest::newRow("isolates and embeddings")
        << QString::fromUtf16(u"\u2066a\u2067b\u2068c\u2069\u202a\u202b\u202c\u202d")
        << QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069\\u202a\\u202b\\u202c\\u202d");
    QTest::newRow("zero-width characters, marks and the byte order mark")
        << QString::fromUtf16(u"a\u200bb\u200cc\u200dd\u200ee\u200ff\ufeffg\u00adh")
        << QStringLiteral("a\\u200bb\\u200cc\\u200dd\\u200ee\\u200ff\\ufeffg\\u00adh");
    // Format characters beyond the first plane arrive as a surrogate pair.
    QTest::newRow("a tag character") << QString::fromUcs4(U"x\U000E0041y") << QStringLiteral("x\\U000e0041y");
    QTest::newRow("letters beyond the first plane stay")
        << QString::fromUcs4(U"\U0001F600\U00020000.txt") << QString::fromUcs4(U"\U0001F600\U00020000.txt");
    QTest::newRow("visible letters of other scripts stay")
        << QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u00a0\u3000")
        << QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u00a0\u3000");
    QTest::newRow("half a surrogate pair stays") << QString(QChar(0xd800)) + "a" << QString(QChar(0xd800)) + "a";
}

void TestFileHelpers::visibleText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The leading :: picks the helper under test; without it the name would mean this slot.
    QCOMPARE(::visibleText(text), expected);
    // The cheap test that lets the common name skip the copy agrees with the copy.
    QCOMPARE(hasHiddenCharacter(text), expected != text);
}

void TestFileHelpers::shortFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString head = QStringLiteral("/home/user/docs");   // 15 units
    const QString tail60 = QStringLiteral("/") + QString(55, QLatin1Char('t')) + ".txt";
    QTest::newRow("empty") << QString() << QString();
    const QString path80 = head + QString(5, QLatin1Char('m')) + tail60;
    QTest::newRow("80 units unchanged") << path80 << path80;
    // 15 + 6 + 60 = 81 units is one too many. Head, the five units of " ... " and tail make 80
    // again, so the six units in the middle give way to five.
    QTest::newRow("81 units shortened")
        << head + QString(6, QLatin1Char('m')) + tail60 << head + " ... " + tail60;
    QTest::newRow("long path")
        << head + QString(500, QLatin1Char('m')) + tail60 << head + " ... " + tail60;

    // Placeholders inside the path are text like any other.
    const QString headMarks = QStringLiteral("/a%1b%2c%3/%%99");
    // 5 + 55 = 60 units, so head and tail meet the cuts exactly. A helper that joined the parts
    // with chained arg() calls would fill in the %1 and %2 of the path itself.
    const QString tailMarks = QStringLiteral("/%1%2") + QString(55, QLatin1Char('z'));
    QTest::newRow("percent digits stay text")
        << headMarks + QString(30, QLatin1Char('m')) + tailMarks
        << headMarks + " ... " + tailMarks;

    // A character outside the BMP is two units: 41 of them are 82 units, so the path is cut,
    // and the 15-unit head ends in half a pair.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    QString astral41;
    for (int i = 0; i < 41; ++i)
        astral41 += astral;
    // left(15) is seven whole characters and half of the eighth. right(60) starts at unit 22, an
    // even position, so the tail holds 30 whole characters.
    QTest::newRow("astral characters count two units")
        << astral41 << astral41.left(15) + " ... " + astral41.right(60);
}

void TestFileHelpers::shortFilePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString shown = getShortFilePath(path);
    QCOMPARE(shown, expected);
    QVERIFY(shown.size() <= 80);
}

void TestFileHelpers::fileSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative") << qint64(-5000) << "-5000";
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("one") << qint64(1) << "1";
    // The limits differ: 1024 itself still counts as bytes, while exactly 1048576 and 1073741824
    // already use the larger unit.
    QTest::newRow("1024 is still bytes") << qint64(1024) << "1024";
    QTest::newRow("1025 is the first KB") << qint64(1025) << "1.00 KB";
    QTest::newRow("one and a half KB") << qint64(1536) << "1.50 KB";
    // The unit is chosen from the size before rounding: 1048575 / 1024 = 1023.999, which rounds to
    // 1024.00 but stays in KB.
    QTest::newRow("just below MB") << qint64(1048575) << "1024.00 KB";
    QTest::newRow("one MB") << qint64(1048576) << "1.00 MB";
    QTest::newRow("just below GB") << qint64(1073741823) << "1024.00 MB";
    QTest::newRow("one GB") << qint64(1073741824) << "1.00 GB";
    QTest::newRow("10^12 bytes") << qint64(1000000000000LL) << "931.32 GB";
    QTest::newRow("largest size") << std::numeric_limits<qint64>::max() << "8589934592.00 GB";
    // 64.0050001 MB exactly; as a float it is 64.0049973, which shows as 64.00.
    QTest::newRow("quotient rounded to float") << qint64(67114107) << "64.00 MB";
}

void TestFileHelpers::fileSize()
{
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    // A locale with a decimal comma and grouping must not reach the text.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(tranFileSize(size), expected);
    QLocale::setDefault(QLocale::c());
}

// Qt Test calls this after each row of each test, passed or failed, so a check that ends
// showFile() early still gets the environment restored. After the other tests the saved list is
// empty and the loop does nothing.
void TestFileHelpers::cleanup()
{
    for (int i = 0; i < m_savedEnv.size(); ++i) {
        if (m_savedEnv.at(i).isNull())
            qunsetenv(CONTROLLED_ENV[i]);
        else
            qputenv(CONTROLLED_ENV[i], m_savedEnv.at(i));
    }
    // The next row appends from index 0 again; leftovers would shift values onto the wrong names.
    m_savedEnv.clear();
}

void TestFileHelpers::showFile_data()
{
    QTest::addColumn<QByteArray>("bus");        // null: not set at all
    QTest::addColumn<QString>("serviceIn");     // "dirs", "home" or "": no service file
    QTest::addColumn<bool>("dbusSendInstalled");
    QTest::addColumn<QString>("expected");      // the one program that must run

    const QByteArray bus("unix:path=/nonexistent/bus");
    QTest::newRow("file manager in a data dir") << bus << "dirs" << true << "dbus-send";
    QTest::newRow("file manager in the data home") << bus << "home" << true << "dbus-send";
    // An address that is set but disabled counts as no bus, although the service file and
    // dbus-send are both there.
    QTest::newRow("bus disabled") << QByteArray("disabled:") << "dirs" << true << "xdg-open";
    QTest::newRow("no bus address") << QByteArray() << "dirs" << true << "xdg-open";
    QTest::newRow("no file manager service") << bus << "" << true << "xdg-open";
    QTest::newRow("no dbus-send") << bus << "dirs" << false << "xdg-open";
}

// Writes a program that records its arguments, one per NUL, once a "go" file exists: the
// call under test has to return before the program can finish.
static void writeStub(const QString &dir, const QString &name, const QString &recordDir)
{
    QFile stub(dir + '/' + name);
    QVERIFY(stub.open(QIODevice::WriteOnly));
    const QString rec = recordDir + '/' + name;
    // The stub looks for "go" at most 200 times, 0.05 s apart, and after these 10 seconds fails
    // without a record. It calls sleep and mv by full path because the test's PATH lacks them. The
    // process number keeps two runs apart, and the rename from .part lets a record appear only
    // when it is complete.
    stub.write(QStringLiteral("#!/bin/sh\n"
                              "i=0\n"
                              "while [ ! -e '%1/go' ] && [ $i -lt 200 ]; do /bin/sleep 0.05; "
                              "i=$((i+1)); done\n"
                              "[ -e '%1/go' ] || exit 1\n"
                              "printf '%s\\0' \"$@\" > '%2'.$$.part && "
                              "exec /bin/mv '%2'.$$.part '%2'.$$\n")
                   .arg(recordDir, rec)
                   .toUtf8());
    stub.close();
    QVERIFY(stub.setPermissions(stub.permissions() | QFile::ExeOwner));
}

void TestFileHelpers::showFile()
{
    QFETCH(QByteArray, bus);
    QFETCH(QString, serviceIn);
    QFETCH(bool, dbusSendInstalled);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir root(tmp.path());
    for (const char *dir : {"bin", "tools", "records", "data", "home", "work"})
        QVERIFY(root.mkdir(dir));
    const QString recordDir = root.filePath("records");
    QStringList stubs{"xdg-open", "gdbus"};
    if (dbusSendInstalled)
        stubs << "dbus-send";
    for (const QString &name : stubs)
        writeStub(root.filePath("bin"), name, recordDir);
    // A shell fed the name would find touch and leave a marker behind.
    QVERIFY(QFile::link(QStandardPaths::findExecutable("touch"), root.filePath("tools/touch")));

    const QString serviceDir = root.filePath(serviceIn + "/dbus-1/services");
    if (!serviceIn.isEmpty()) {
        QVERIFY(QDir().mkpath(serviceDir));
        QFile service(serviceDir + "/org.freedesktop.FileManager1.service");
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=/bin/false\n");
    }

    for (const char *name : CONTROLLED_ENV)
        m_savedEnv << (qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    // From here only the stubs and touch can be found by name, so the lookup of touch above has to
    // come first.
    qputenv("PATH", (root.filePath("bin") + ':' + root.filePath("tools")).toUtf8());
    qputenv("XDG_DATA_DIRS", root.filePath("dirs").toUtf8());
    qputenv("XDG_DATA_HOME", root.filePath("home").toUtf8());
    if (bus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

    const QString hostileDir = root.filePath("work/-rf $(touch dirmark) ;x");
    QVERIFY(QDir().mkpath(hostileDir));
    // The name mixes a leading dash, quotes, command substitutions, a newline, a raw comma and a
    // literal %2C, so that a shell, an option parser or a careless URL conversion would each show.
    const QString hostile = hostileDir
        + "/-n 'q' \"w\" $(touch filemark) `touch tickmark`; a,b %2C\nline2 \\ ~*.txt";
    QFile file(hostile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The marker files have relative names, so a shell that ran the substitutions would drop them
    // into this folder, where the *mark check looks.
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath("work")));
    showFileInExplorer(hostile);
    QVERIFY(QDir::setCurrent(oldCwd));
    // Made only now: had the call waited for its program, the stub would have given up and left no
    // record.
    QFile go(recordDir + "/go");
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();

    // Keeps names that end in a process number, such as dbus-send.1234; a .part file and "go" do
    // not match.
    const auto records = [&] {
        return QDir(recordDir).entryList({"*.*"}, QDir::Files).filter(QRegularExpression("\\.\\d+$"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 15000);
    const QStringList all = QDir(recordDir).entryList(QDir::Files);
    QCOMPARE(all.size(), 2);   // "go" and the one record: nothing else ran, or is still writing
    const QString record = records().first();
    QCOMPARE(record.section('.', 0, -2), expected);
    QCOMPARE(QDir(root.filePath("work")).entryList({"*mark"}, QDir::Files), QStringList());

    QFile recordFile(recordDir + '/' + record);
    QVERIFY(recordFile.open(QIODevice::ReadOnly));
    QByteArrayList args = recordFile.readAll().split('\0');
    QCOMPARE(args.takeLast(), QByteArray());   // every argument ends in a NUL

    if (expected == QLatin1String("xdg-open")) {
        QCOMPARE(args, QByteArrayList{hostileDir.toUtf8()});
        return;
    }
    QCOMPARE(args.size(), 7);
    QCOMPARE(args.mid(0, 5),
             (QByteArrayList{"--session", "--dest=org.freedesktop.FileManager1",
                             "--type=method_call", "/org/freedesktop/FileManager1",
                             "org.freedesktop.FileManager1.ShowItems"}));
    QCOMPARE(args.at(6), QByteArray("string:"));
    const QByteArray item = args.at(5);
    QVERIFY(item.startsWith("array:string:"));
    const QByteArray url = item.mid(int(qstrlen("array:string:")));
    // dbus-send would make two items of a raw comma.
    QVERIFY2(!url.contains(','), url.constData());
    // The raw comma has to arrive as %2C and the name's own %2C as %252C; if either were left as
    // it is, the number of items or the decoded path would be wrong.
    QCOMPARE(QUrl::fromEncoded(url, QUrl::StrictMode).toLocalFile(), hostile);
}

FILESEARCH_TEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
