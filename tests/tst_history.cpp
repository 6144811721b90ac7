// The remembered patterns and suffix texts: the add rule, the combo boxes, and the file
// that a closed window leaves for the next one.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "searchwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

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

FILESEARCH_TEST_MAIN(TestHistory)
#include "tst_history.moc"
