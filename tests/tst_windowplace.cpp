// A closed window's size, place and maximized state, given to the next window from a state
// file of its own. The offscreen platform has one screen of 800 x 600.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "plantedentry.h"
#include "scopedenvironment.h"
#include "searchwindow.h"
#include "tempdir.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>


namespace {
QString stateFileUnder(const QString &stateHome)
{
    return stateHome + QStringLiteral("/vextral/filesearchwin.ini");
}

QString stateFile()
{
    return stateFileUnder(qEnvironmentVariable("XDG_STATE_HOME"));
}

bool removeStateFolder()
{
    const QString folder = QFileInfo(stateFile()).path();
    if (!QFileInfo(folder).isDir())
        return !QFileInfo::exists(folder) || QFile::remove(folder);
    return QDir(folder).removeRecursively();
}

// A window shown, given this normal geometry and state by the user, then closed.
void leaveWindow(const QRect &geometry, bool maximized)
{
    auto *win = new FileSearchWin;
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->show();
    QVERIFY(QTest::qWaitForWindowExposed(win));
    win->setGeometry(geometry);
    QTRY_COMPARE(win->geometry(), geometry);
    if (maximized) {
        win->showMaximized();
        QTRY_VERIFY(win->isMaximized());
    }
    const QPointer<FileSearchWin> alive(win);
    win->close();
    QTRY_VERIFY(!alive);
}
} // namespace

class TestWindowPlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void nextWindowComesBackAsTheLastWasLeft_data();
    void nextWindowComesBackAsTheLastWasLeft();
    void windowNeverShownKeepsNothing();
    void stateThatIsNoUsableFile_data();
    void stateThatIsNoUsableFile();
    void stateFolderFollowsTheBaseFolderRules_data();
    void stateFolderFollowsTheBaseFolderRules();

private:
    QSize m_formSize;
    QSize m_leastSize;
};

// The first window of a user without a saved state is the size its form gives.
void TestWindowPlace::initTestCase()
{
    QVERIFY(!QFileInfo::exists(stateFile()));
    FileSearchWin win;
    QVERIFY(!win.testAttribute(Qt::WA_Moved));
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    m_formSize = win.size();
    m_leastSize = win.minimumSizeHint();
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));
}

void TestWindowPlace::init()
{
    QVERIFY(removeStateFolder());
}

void TestWindowPlace::cleanupTestCase()
{
    QVERIFY(removeStateFolder());
}

void TestWindowPlace::nextWindowComesBackAsTheLastWasLeft_data()
{
    QTest::addColumn<QRect>("left");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("placeKept"); // else only the size comes back

    // The form's layout makes the least size wider than the screen.
    const QSize least = m_leastSize;
    QTest::newRow("a size and place on the screen") << QRect(QPoint(40, 50), least + QSize(20, 30)) << false << true;
    QTest::newRow("maximized, with its normal size and place")
        << QRect(QPoint(60, 70), least + QSize(40, 10)) << true << true;
    QTest::newRow("partly beyond the screen's edges") << QRect(QPoint(300, 350), least) << false << true;
    QTest::newRow("far larger than the screen") << QRect(QPoint(10, 20), least + QSize(900, 700)) << false << true;
    QTest::newRow("on a screen that is gone") << QRect(QPoint(2000, 100), least) << false << false;
    QTest::newRow("maximized on a screen that is gone") << QRect(QPoint(3000, 2000), least) << true << false;
    QTest::newRow("only its corner left on the screen") << QRect(QPoint(790, 590), least) << false << false;
}

void TestWindowPlace::nextWindowComesBackAsTheLastWasLeft()
{
    QFETCH(QRect, left);
    QFETCH(bool, maximized);
    QFETCH(bool, placeKept);
    leaveWindow(left, maximized);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo(stateFile()).isFile());

    FileSearchWin again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.isMaximized(), maximized);
    // A maximized window keeps the normal geometry it returns to (where the window system puts
    // it back is the window system's).
    const QRect normal = again.normalGeometry();
    if (placeKept) {
        QCOMPARE(normal, left);
    } else {
        QCOMPARE(normal.size(), left.size());
        QVERIFY(normal.topLeft() != left.topLeft());
    }

    // The history file holds its own keys and nothing of the window.
    const QString history = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + QStringLiteral("/vextral/filesearch.ini");
    QSettings settings(history, QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        QVERIFY2(key == "namere" || key == "suffix", qPrintable(key));
}

void TestWindowPlace::windowNeverShownKeepsNothing()
{
    leaveWindow(QRect(QPoint(40, 50), m_leastSize), false);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = fingerprint(stateFile());
    {
        FileSearchWin hidden;
        hidden.resize(m_leastSize + QSize(100, 100));
    }
    QCOMPARE(fingerprint(stateFile()), before);
}

void TestWindowPlace::stateThatIsNoUsableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a state file elsewhere") << "link";
    QTest::newRow("a link to nothing") << "dangling";
    QTest::newRow("a file larger than any state") << "oversized";
    QTest::newRow("values that are no geometry") << "nonsense";
    QTest::newRow("a size no screen has") << "huge";
}

// The window opens at the form's size, at once, and closing it leaves the path (and what a link
// there points to) as it was, or, for values that are no usable geometry, puts a state there.
void TestWindowPlace::stateThatIsNoUsableFile()
{
    QFETCH(QString, kind);
    const QString path = stateFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    TempDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QByteArray usable = QByteArray("[General]\ngeometry=@Rect(40 50 ")
                              + QByteArray::number(m_leastSize.width() + 10) + ' '
                              + QByteArray::number(m_leastSize.height() + 10) + ")\nmaximized=false\n";
    const QRect placed(QPoint(30, 40), m_leastSize + QSize(20, 20));
    QString watched = path;
    if (kind == "nonsense") {
        QVERIFY(makeFile(path, "[General]\ngeometry=nonsense\n"));
    } else if (kind == "huge") {
        QVERIFY(makeFile(path, "[General]\ngeometry=@Rect(0 0 2000000 2000000)\n"));
    } else {
        watched = plantEntry(kind, path, elsewhere.path(), usable);
        QVERIFY(!watched.isNull());
    }
    const QByteArray before = fingerprint(path);
    const QByteArray watchedBefore = fingerprint(watched);

    QElapsedTimer clock;
    clock.start();
    {
        FileSearchWin win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QCOMPARE(win.size(), m_formSize);
        win.setGeometry(placed);
        QTRY_COMPARE(win.geometry(), placed);
    }
    QVERIFY(clock.elapsed() < 1000);
    if (kind == "nonsense" || kind == "huge") {
        FileSearchWin again;
        QCOMPARE(again.geometry(), placed);
    } else {
        QCOMPARE(fingerprint(path), before);
        QCOMPARE(fingerprint(watched), watchedBefore);
    }
}

void TestWindowPlace::stateFolderFollowsTheBaseFolderRules_data()
{
    QTest::addColumn<QByteArray>("stateHome"); // null: not set at all
    QTest::addColumn<QString>("expectedUnder"); // relative to the home folder
    QTest::newRow("not set") << QByteArray() << ".local/state";
    QTest::newRow("empty") << QByteArray("") << ".local/state";
    QTest::newRow("relative, so no base folder") << QByteArray("relative/state") << ".local/state";
    QTest::newRow("an absolute folder") << QByteArray("@home/elsewhere/state") << "elsewhere/state";
}

void TestWindowPlace::stateFolderFollowsTheBaseFolderRules()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, expectedUnder);
    const QString home = QDir::homePath();
    const QString expected = stateFileUnder(home + QLatin1Char('/') + expectedUnder);
    const QString topFolder = home + QLatin1Char('/') + expectedUnder.section(QLatin1Char('/'), 0, 0);
    const auto removeMade = qScopeGuard([&topFolder] { QDir(topFolder).removeRecursively(); });
    QVERIFY(!QFileInfo::exists(topFolder));
    {
        ScopedEnvironment setting("XDG_STATE_HOME", QByteArray(stateHome).replace("@home", QFile::encodeName(home)));
        if (stateHome.isNull())
            qunsetenv("XDG_STATE_HOME");
        const QRect left(QPoint(40, 50), m_leastSize);
        leaveWindow(left, false);
        QVERIFY2(QFileInfo(expected).isFile(), qPrintable(expected));
        FileSearchWin again;
        QCOMPARE(again.geometry(), left);
    }
    // The test's own state folder is used again, and this state was not put there.
    QVERIFY(!QFileInfo::exists(stateFile()));
}

FILESEARCH_TEST_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
