// The remembered patterns and suffix texts: the add rule, the combo boxes, and the file
// that a closed window leaves for the next one.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "searchwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
const QString NAME_DEFAULT = QStringLiteral(".doc$|.docx$|.ppt$");
const QString SUFFIX_DEFAULT = QStringLiteral("doc|docx|ppt");

QSettings *openSettings()
{
    auto *settings = new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                   QStringLiteral("vextral/filesearch"), QString());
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

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// What a path is, and for a file what it holds: equal before and after means untouched.
QByteArray fingerprint(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    QByteArray print = QByteArray::number(st.st_mode & S_IFMT) + ' ' + QByteArray::number(qint64(st.st_size));
    QFile file(path);
    if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
        print += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
    return print;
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
    void withoutFileBothListsStartEmpty();
    void addRule_data();
    void addRule();
    void textsKeepTheirCharacters();
    void readingAppliesTheAddLimits();
    void settingsPathThatIsNoPlainFile_data();
    void settingsPathThatIsNoPlainFile();

private:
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
    QTest::newRow("empty and 128 characters ignored, 127 kept")
        << false << QStringList() << QStringList{"", x128, x127} << QStringList{x127}
        << QStringList{x127, NAME_DEFAULT} << false;
    QTest::newRow("an entry further down moves to the front")
        << false << QStringList() << QStringList{"a", "b", "c", "d", "b"} << QStringList{"b", "d", "c", "a"}
        << QStringList{"b", "d", "c", "a", NAME_DEFAULT} << true;
    QTest::newRow("case matters")
        << false << QStringList() << QStringList{"a", "A"} << QStringList{"A", "a"}
        << QStringList{"A", "a", NAME_DEFAULT} << false;
    QTest::newRow("16 patterns: the file keeps the newest 15 and no default")
        << false << QStringList() << numbered(16) << reversed(numbered(16)) << QStringList(reversed(numbered(16)).mid(0, 15)) << false;
    QTest::newRow("a restart offers the file's entries")
        << false << QStringList{"x", "y"} << QStringList() << QStringList{"x", "y"} << QStringList{"x", "y"} << false;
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
}

// The window opens with empty lists, and closing it leaves the path as it was.
void TestHistory::settingsPathThatIsNoPlainFile()
{
    QFETCH(QString, kind);
    QVERIFY(m_searchDir.isValid());
    const QString path = settingsFile();
    const QString folder = QFileInfo(path).path();
    const auto removeFolder = [&folder] {
        return QFileInfo(folder).isDir() ? QDir(folder).removeRecursively() : QFile::remove(folder);
    };
    QVERIFY(!QFileInfo::exists(folder) || removeFolder());
    QString watched = path;
    TempDir deviceDir;
    QVERIFY(deviceDir.isValid());
    if (kind == "unwritable") {
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
        watched = folder;
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "device") {
        // A device of the fixture's own: a write through the link must reach no real one.
        const QString device = deviceDir.filePath(QStringLiteral("null-device"));
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs the right to do so");
        QVERIFY(QFile::link(device, path));
        watched = device;
    } else if (kind == "oversized") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nnamere=kept\nsuffix=");
        file.write(QByteArray(16 << 20, 'x'));
        file.write("\n");
    }
    const QByteArray before = fingerprint(watched);

    {
        FileSearchWin win;
        QCOMPARE(WIDGET(QComboBox, &win, "fileNameRe")->count(), 0);
        QCOMPARE(WIDGET(QComboBox, &win, "fileSuffixType")->count(), 0);
        WIDGET(QLineEdit, &win, "searchDirLineEdit")->setText(m_searchDir.path());
        WIDGET(QCheckBox, &win, "isFileNameRegularMatch")->setChecked(true);
        WIDGET(QComboBox, &win, "fileNameRe")->setEditText(kind);
        clickSearch(&win);
        QCOMPARE(items(WIDGET(QComboBox, &win, "fileNameRe")), QStringList{kind});
    }
    QCOMPARE(fingerprint(watched), before);
    QVERIFY(removeFolder());
}

FILESEARCH_TEST_MAIN(TestHistory)
#include "tst_history.moc"
