// Pressing a row of the result list: the status-bar path, the context menu and its entries, and
// the gestures that open a row's file.

#include "testenvironment.h"
#include "filehelpers.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "hiddencharacters.h"
#include "resultcolumn.h"
#include "resultrows.h"
#include "argumentrecorder.h"
#include "modalanswerer.h"
#include "scopedenvironment.h"

#include <QClipboard>
#include <QMenu>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

// Drives a shown search window with synthetic mouse and key events and checks what a gesture on a
// result row leaves behind: a path in the status bar, a context menu, or an attempt to open the
// row's file. Each test builds a Fixture, waits until its window is exposed, and then sends events
// to the list's viewport at positions taken from the laid-out rows. The menu comes into being with
// the first right press, so a test goes through openMenuOn before it looks up an entry and
// triggers it. Held mouse buttons and open windows are application-wide state, and cleanup checks
// that no test run leaves either behind.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// 67 characters long, so the two fixture paths come to 101 and 102 characters, well above the 80
// to which a shown path is cut.
const QString LONG_DIR = QStringLiteral("/srv/projects/quarterly-reports/regional-offices/north-east/"
                                        "archive");

// Leaves the button down, so each call needs a matching releaseOnRow. The row must be laid out,
// because the position is the centre of its current rectangle.
void pressOnRow(QTreeWidget *list, QTreeWidgetItem *row, Qt::MouseButton button)
{
    QTest::mousePress(list->viewport(), button, {}, list->visualItemRect(row).center());
}

void releaseOnRow(QTreeWidget *list, QTreeWidgetItem *row, Qt::MouseButton button)
{
    QTest::mouseRelease(list->viewport(), button, {}, list->visualItemRect(row).center());
}

// A shown window with two rows whose paths are longer than the list shows them.
struct Fixture
{
    // The first row is made current, so a test that acts on the second one can tell the pressed
    // row from the row that was current before.
    Fixture()
    {
        win.show();
        first = addResultRow(&win, LONG_DIR + "/first-report-with-a-long-name.txt");
        second = addResultRow(&win, LONG_DIR + "/second-report-with-a-long-name.txt");
        list = resultList(&win);
        list->setCurrentItem(first);
    }

    // Null until a menu has been created somewhere below the window; pressRules relies on this to
    // show that no menu was made.
    QMenu *menu() { return win.findChild<QMenu *>(); }

    // Opens the menu with a right press (and release) on a row.
    QMenu *openMenuOn(QTreeWidgetItem *row)
    {
        // The menu is already up after the press. The release goes straight to the viewport all
        // the same, or the button would still count as held in cleanup.
        pressOnRow(list, row, Qt::RightButton);
        releaseOnRow(list, row, Qt::RightButton);
        return menu();
    }

    // Needs an existing menu, so openMenuOn comes first. The text must match exactly, including
    // the "&" that marks the shortcut letter; without a match the result is null.
    QAction *entry(const QString &text)
    {
        for (QAction *action : menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Owns the list and its rows; the three pointers below are borrowed and dangle once the window
    // is gone.
    FileSearchWin win;
    QTreeWidget *list;
    QTreeWidgetItem *first;
    QTreeWidgetItem *second;
};

// A style, as some desktops have, under which one click activates an item.
class SingleClickActivation : public QProxyStyle
{
public:
    // Changes one hint and hands the others to the base style, so the list otherwise looks and
    // behaves as usual.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

class TestContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pressRules_data();
    void pressRules();
    void menuIsBuiltOnceWithFiveEntries();
    void copyPutsTheFullPathOfThePressedRowOnTheClipboard();
    void statusShowsHiddenCharactersVisiblyAndCopyKeepsThem_data();
    void statusShowsHiddenCharactersVisiblyAndCopyKeepsThem();
    void selectEntriesCheckAndUncheckEveryRow();
    void showEntryReachesTheFileManager();
    void deleteEntryReachesTheDeletion();
    void openingGestures_data();
    void openingGestures();
};

// Guards the premise of the tests on full paths: if 101 characters were not cut to 80, the shown
// text and the full path would be equal and those tests would prove nothing. When this fails, Qt
// Test runs none of the test functions.
void TestContextMenu::initTestCase()
{
    // The rows' paths are long enough to be shown shortened.
    QCOMPARE(getShortFilePath(LONG_DIR + "/first-report-with-a-long-name.txt").size(), 80);
}

void TestContextMenu::cleanup()
{
    // Runs after each data row too. A button still down here would turn the next row's plain press
    // into a press with two buttons.
    QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    // Polls instead of checking once, since windows closed with deferred deletion go away only
    // when the event loop runs.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestContextMenu::pressRules_data()
{
    // A column of this type, and the QFETCH that reads it, need the metatype declaration at the
    // top.
    QTest::addColumn<Qt::MouseButton>("held");    // already down, pressed below the rows
    QTest::addColumn<Qt::MouseButton>("pressed"); // on the second row; none: the signal alone
    // Read only when no button is pressed: it decides whether the bare signal carries the second
    // row or null.
    QTest::addColumn<bool>("onItem");
    QTest::addColumn<bool>("menu");

    QTest::newRow("right alone") << Qt::NoButton << Qt::RightButton << true << true;
    QTest::newRow("left") << Qt::NoButton << Qt::LeftButton << true << false;
    QTest::newRow("middle") << Qt::NoButton << Qt::MiddleButton << true << false;
    // The menu belongs to the right button alone. With another button down as well, in either
    // order, the press counts as a plain one and shows the path.
    QTest::newRow("right while left is held") << Qt::LeftButton << Qt::RightButton << true << false;
    QTest::newRow("left while right is held") << Qt::RightButton << Qt::LeftButton << true << false;
    QTest::newRow("no button, with a row") << Qt::NoButton << Qt::NoButton << true << true;
    QTest::newRow("no button, without a row") << Qt::NoButton << Qt::NoButton << false << false;
}

void TestContextMenu::pressRules()
{
    QFETCH(Qt::MouseButton, held);
    QFETCH(Qt::MouseButton, pressed);
    QFETCH(bool, onItem);
    QFETCH(bool, menu);

    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    const QPoint pointer(210, 170);
    // The menu is expected at the mouse cursor, not at the pressed row, so the cursor is first put
    // at a known point.
    QCursor::setPos(pointer);

    const QPoint emptySpot(10, f.list->viewport()->height() - 5); // below the two rows
    QVERIFY(!f.list->itemAt(emptySpot));
    // A press without its release would leave the button held for the next row.
    const auto release = qScopeGuard([&] {
        // Runs on an early return from a failed check as well. The guard is declared after the
        // fixture and so fires before the list is destroyed.
        if (pressed != Qt::NoButton)
            releaseOnRow(f.list, f.second, pressed);
        if (held != Qt::NoButton)
            QTest::mouseRelease(f.list->viewport(), held, {}, emptySpot);
    });
    if (held != Qt::NoButton)
        QTest::mousePress(f.list->viewport(), held, {}, emptySpot);
    if (pressed != Qt::NoButton) {
        pressOnRow(f.list, f.second, pressed);
    } else {
        // A bare signal does not move the current row as a real press would. The status bar is
        // expected to show the second row's path even when the signal carries no row, so that row
        // is made current first.
        f.list->setCurrentItem(f.second);
        emit f.list->itemPressed(onItem ? f.second : nullptr, 0);
    }

    if (menu) {
        QVERIFY(f.menu() && f.menu()->isVisible());
        QCOMPARE(f.menu()->windowHandle()->framePosition(), pointer);
        // A press that opens the menu writes no path to the status bar.
        QCOMPARE(statusText(&f.win), QString());
    } else {
        // Stronger than "not visible": the menu must not even have been created, also not by a
        // right press on the empty spot.
        QVERIFY(!f.menu());
        QCOMPARE(statusText(&f.win), f.second->toolTip(ResultColumn::Path));
    }
}

void TestContextMenu::menuIsBuiltOnceWithFiveEntries()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QMenu *menu = f.openMenuOn(f.first);
    QVERIFY(menu && menu->isVisible());
    menu->close();
    // The second press must show the same object again; a new menu for each press would pile up
    // below the window.
    QCOMPARE(f.openMenuOn(f.second), menu);
    QVERIFY(menu->isVisible());
    QCOMPARE(f.win.findChildren<QMenu *>().size(), 1);

    QCOMPARE(menuEntries(menu), QStringList({"&Select All", "&Select None", "&Copy FilePath",
                                             "&Show File in Explorer...", "--", "&Delete Selected Files"}));
    QCOMPARE(menu->title(), QString());
    menu->close();
}

void TestContextMenu::copyPutsTheFullPathOfThePressedRowOnTheClipboard()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    // Emptied first, so that text left from an earlier copy cannot pass the check below.
    QGuiApplication::clipboard()->clear();
    QCOMPARE(f.list->currentItem(), f.first);

    f.openMenuOn(f.second);
    f.entry("&Copy FilePath")->trigger();
    const QString full = f.second->toolTip(ResultColumn::Path);
    // The tooltip holds the uncut 102 characters, while the cell's text is shortened. The copy
    // must therefore come from the full path and not from what the list displays.
    QVERIFY(full.size() > 80);
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), full);
    QVERIFY(f.second->text(ResultColumn::Path) != full);
}

void TestContextMenu::statusShowsHiddenCharactersVisiblyAndCopyKeepsThem_data()
{
    QTest::addColumn<QString>("odd");
    QTest::addColumn<QString>("shown");
    // Control characters appear as their Unicode pictures, at U+2400 plus the code: newline 0x0a
    // becomes U+240A and escape 0x1b becomes U+241B. Markup stays as literal text.
    QTest::newRow("markup, a newline and an escape")
        << QStringLiteral("/srv/<b>two\nlines</b>\x1b[31m.txt") << QStringLiteral("/srv/<b>two\u240alines</b>\u241b[31m.txt");
    // Characters without such a picture are spelled out: U+202E becomes the six plain characters
    // of its escape, so it can no longer reverse the text after it.
    QTest::newRow("a right-to-left override")
        << "/srv/" + HiddenCharacters::overriddenSuffix() << QStringLiteral("/srv/report\\u202etxt.exe");
    QTest::newRow("paragraph and line separators")
        << "/srv/" + HiddenCharacters::forgedLine()
        << QStringLiteral("/srv/x\\u2029delete file /home/user/thesis.odt ...\\u2028y.txt");
}

void TestContextMenu::statusShowsHiddenCharactersVisiblyAndCopyKeepsThem()
{
    QFETCH(QString, odd);
    QFETCH(QString, shown);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QTreeWidgetItem *row = addResultRow(&f.win, odd);

    // The status bar is checked before the menu is opened, because a left press shows the path and
    // the right press does not.
    pressOnRow(f.list, row, Qt::LeftButton);
    releaseOnRow(f.list, row, Qt::LeftButton);
    QCOMPARE(statusText(&f.win), shown);

    QGuiApplication::clipboard()->clear();
    f.openMenuOn(row);
    f.entry("&Copy FilePath")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), odd);
}

void TestContextMenu::selectEntriesCheckAndUncheckEveryRow()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    // Starts from a mixed state. An entry that merely toggled each row would uncheck this one
    // instead of leaving it checked.
    f.second->setCheckState(ResultColumn::Path, Qt::Checked);
    f.openMenuOn(f.first);
    f.entry("&Select All")->trigger();
    QCOMPARE(f.first->checkState(ResultColumn::Path), Qt::Checked);
    QCOMPARE(f.second->checkState(ResultColumn::Path), Qt::Checked);
    f.entry("&Select None")->trigger();
    QCOMPARE(f.first->checkState(ResultColumn::Path), Qt::Unchecked);
    QCOMPARE(f.second->checkState(ResultColumn::Path), Qt::Unchecked);
}

// The file manager is asked over the session bus; a stub dbus-send on PATH stands in for it and
// writes down its arguments.
void TestContextMenu::showEntryReachesTheFileManager()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    // XDG_DATA_HOME is pointed at "data" below, which puts this file where the services of a
    // session bus are declared.
    QVERIFY(makeFile(dir.filePath("data/dbus-1/services/org.freedesktop.FileManager1.service"),
                     "[D-BUS Service]\nName=org.freedesktop.FileManager1\n"));
    const QString stub = dir.filePath("bin/dbus-send");
    QVERIFY(makeArgumentRecorder(stub));

    // First on PATH, before any real one.
    const ScopedEnvironment path("PATH", dir.filePath("bin").toUtf8() + ':' + qgetenv("PATH"));
    // No socket is created at this address, so a client that uses it cannot reach the real session
    // bus.
    const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus").toUtf8());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", dir.filePath("data").toUtf8());

    // Built after the environment is set and destroyed before those variables go out of scope.
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    f.openMenuOn(f.second);
    f.entry("&Show File in Explorer...")->trigger();

    // The stub is a separate process, so its record may appear some time after the trigger
    // returns.
    QTRY_VERIFY(!recordedArguments(stub).isEmpty());
    const QString received = QString::fromUtf8(recordedArguments(stub).join('\n'));
    QVERIFY2(received.contains(QUrl::fromLocalFile(f.second->toolTip(ResultColumn::Path)).toString(QUrl::FullyEncoded)),
             qPrintable(received));
    // Only the pressed row may be passed on, not the other one.
    QVERIFY(!received.contains(QUrl::fromLocalFile(f.first->toolTip(ResultColumn::Path)).toString(QUrl::FullyEncoded)));
}

void TestContextMenu::deleteEntryReachesTheDeletion()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    f.openMenuOn(f.first);
    // Must exist before the trigger, which does not return until the message box has been
    // answered.
    ModalAnswerer ok(QMessageBox::Ok);
    f.entry("&Delete Selected Files")->trigger();
    QVERIFY(ok.answered());
    // No row is checked, so this refusal shows that the entry reached the deletion without any
    // file being at stake.
    QCOMPARE(ok.lastText(), QString("Please check and select file first !"));
}

void TestContextMenu::openingGestures_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("opens");
    QTest::newRow("double-click") << "double-click" << true;
    QTest::newRow("Return on the current row") << "Return" << true;
    QTest::newRow("keypad Enter on the current row") << "Enter" << true;
    QTest::newRow("one click, though the style activates on it") << "click" << false;
    QTest::newRow("Return without a current row") << "Return, no row" << false;
}

// With no opener on PATH, every attempt to open says so in the status bar at once; a gesture
// that opens nothing leaves the press's path there, or nothing.
void TestContextMenu::openingGestures()
{
    QFETCH(QString, gesture);
    QFETCH(bool, opens);
    QTemporaryDir noTools;
    QVERIFY(noTools.isValid());
    // An empty directory as the whole PATH means xdg-open cannot be found.
    const ScopedEnvironment path("PATH", QFile::encodeName(noTools.path()));

    SingleClickActivation style; // outlives the list that uses it
    Fixture f;
    f.list->setStyle(&style);
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QSignalSpy activated(f.list, &QAbstractItemView::activated);
    if (gesture == "double-click") {
        doubleClickRow(f.list, f.second);
    } else if (gesture == "click") {
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.list->visualItemRect(f.second).center());
        QCOMPARE(activated.count(), 1); // the hint is in force
    } else {
        // A null current item leaves Return with nothing to act on.
        f.list->setCurrentItem(gesture.endsWith("no row") ? nullptr : f.second);
        const bool keypad = gesture == "Enter";
        QTest::keyClick(f.list, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad ? Qt::KeypadModifier : Qt::NoModifier);
    }

    const QString secondPath = f.second->toolTip(ResultColumn::Path);
    // Stays empty for Return without a row: no press took place, so there is no path to show
    // either.
    QString expected;
    if (opens)
        expected = QStringLiteral("Cannot open %1 : xdg-open could not be started .").arg(secondPath);
    else if (gesture == "click")
        expected = secondPath;
    QCOMPARE(statusText(&f.win), expected);
    QVERIFY(!QApplication::activePopupWidget());
}

FILESEARCH_TEST_MAIN(TestContextMenu)
#include "tst_contextmenu.moc"
