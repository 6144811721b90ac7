// The result list's keys for what its context menu offers: the Menu key and Shift+F10 open the
// menu at the current row, the Copy key copies the current row's full path, Delete deletes the
// checked rows' files after the same question as the menu's entry.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "modalanswerer.h"
#include "resultcolumn.h"
#include "resultrow.h"
#include "resultrows.h"
#include "searchwindow.h"
#include "workerblocker.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

const QString LONG_DIR = QStringLiteral("/srv/projects/quarterly-reports/regional-offices/north-east/"
                                        "archive");

// A shown window with rows whose paths are longer than the list shows them; the list has the
// keyboard focus, as after a click on it.
struct Fixture
{
    explicit Fixture(int rows = 2)
    {
        win.show();
        list = resultList(&win);
        for (int i = 0; i < rows; ++i)
            addResultRow(&win, LONG_DIR + QStringLiteral("/report-%1-with-a-long-name.txt").arg(i));
        list->setCurrentItem(list->topLevelItem(0));
        list->setFocus();
    }

    QMenu *menu() const { return win.findChild<QMenu *>(); }

    FileSearchWin win;
    QTreeWidget *list;
};

// What the platform sends for the Menu key where it makes a context-menu event of it (xcb).
void sendKeyboardContextMenu(QWidget *widget)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
}

void pressMenuKeys(QWidget *widget, const QString &keys)
{
    if (keys == "Menu")
        QTest::keyClick(widget, Qt::Key_Menu);
    else if (keys == "Shift+F10")
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
    else if (keys == "F10")
        QTest::keyClick(widget, Qt::Key_F10);
    else if (keys == "Ctrl+Shift+F10")
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    else if (keys == "context-menu event")
        sendKeyboardContextMenu(widget);
    else
        QFAIL(qPrintable("unknown keys " + keys));
}

} // namespace

class TestListKeys : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void menuKeysOpenTheMenuAtTheCurrentRow_data();
    void menuKeysOpenTheMenuAtTheCurrentRow();
    void keyboardMenuIsTheRightPressMenu();
    void copyKeysCopyTheFullPath();
    void copyKeyWithoutACurrentRowLeavesTheClipboard();
    void deleteKeyDeletesTheCheckedFilesAfterTheQuestion_data();
    void deleteKeyDeletesTheCheckedFilesAfterTheQuestion();
    void deleteKeyIsRefusedWhileASearchRuns();
};

void TestListKeys::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestListKeys::menuKeysOpenTheMenuAtTheCurrentRow_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("current"); // the current row; -1: none
    QTest::addColumn<bool>("opens");

    QTest::newRow("Menu key") << "Menu" << 1 << true;
    QTest::newRow("Shift+F10") << "Shift+F10" << 1 << true;
    QTest::newRow("the platform's keyboard context-menu event") << "context-menu event" << 1 << true;
    QTest::newRow("Menu key, current row out of sight below") << "Menu" << 59 << true;
    QTest::newRow("Menu key without a current row") << "Menu" << -1 << false;
    QTest::newRow("Shift+F10 without a current row") << "Shift+F10" << -1 << false;
    QTest::newRow("context-menu event without a current row") << "context-menu event" << -1 << false;
    QTest::newRow("F10 alone") << "F10" << 1 << false;
    QTest::newRow("Ctrl+Shift+F10") << "Ctrl+Shift+F10" << 1 << false;
}

void TestListKeys::menuKeysOpenTheMenuAtTheCurrentRow()
{
    QFETCH(QString, keys);
    QFETCH(int, current);
    QFETCH(bool, opens);

    Fixture f(60);
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QTreeWidgetItem *row = current < 0 ? nullptr : f.list->topLevelItem(current);
    f.list->setCurrentItem(row);
    f.list->scrollToTop();
    // Far from every row: a menu placed at the pointer would be found wrong.
    QCursor::setPos(f.win.mapToGlobal(QPoint(f.win.width() - 5, 5)));

    pressMenuKeys(f.list, keys);

    if (!opens) {
        QVERIFY(!f.menu() || !f.menu()->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        return;
    }
    QVERIFY(f.menu() && f.menu()->isVisible());
    const QRect visible = f.list->viewport()->rect();
    const QRect rowRect = f.list->visualItemRect(row);
    QVERIFY2(rowRect.top() >= visible.top() && rowRect.bottom() <= visible.bottom(),
             "the current row was brought into sight");
    // The menu's corner sits just below the row, inside the row's width.
    const QPoint corner = f.list->viewport()->mapFromGlobal(f.menu()->windowHandle()->framePosition());
    QVERIFY2(corner.y() > rowRect.center().y() && corner.y() <= rowRect.bottom() + 2,
             qPrintable(QStringLiteral("menu at y %1, row from %2 to %3").arg(corner.y()).arg(rowRect.top()).arg(rowRect.bottom())));
    QVERIFY(corner.x() >= 0 && corner.x() < rowRect.right());
    f.menu()->close();
}

// One menu, however it was opened: the same object, the same entries, none with a shortcut or
// an icon, and its "&Copy FilePath" acts on the current row.
void TestListKeys::keyboardMenuIsTheRightPressMenu()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QTreeWidgetItem *second = f.list->topLevelItem(1);
    const QPoint at = f.list->visualItemRect(second).center();
    QTest::mousePress(f.list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(f.list->viewport(), Qt::RightButton, {}, at);
    QMenu *pressed = f.menu();
    QVERIFY(pressed && pressed->isVisible());
    pressed->close();

    f.list->setCurrentItem(f.list->topLevelItem(0));
    QTest::keyClick(f.list, Qt::Key_Menu);
    QCOMPARE(f.menu(), pressed);
    QVERIFY(pressed->isVisible());
    QCOMPARE(f.win.findChildren<QMenu *>().size(), 1);
    QCOMPARE(menuEntries(pressed), QStringList({"&Select All", "&Select None", "&Copy FilePath",
                                                "&Show File in Explorer...", "--", "&Delete Selected Files"}));

    QGuiApplication::clipboard()->clear();
    pressed->actions().at(2)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), f.list->topLevelItem(0)->toolTip(ResultColumn::Path));
    pressed->close();
}

// Qt's own view copies the text its current cell shows, here the shortened path: the list
// must copy the full path instead, on every key the platform binds to Copy.
void TestListKeys::copyKeysCopyTheFullPath()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QTreeWidgetItem *second = f.list->topLevelItem(1);
    f.list->setCurrentItem(second);
    const QString full = second->toolTip(ResultColumn::Path);
    QVERIFY(full.size() > 80 && second->text(ResultColumn::Path) != full);

    // The fault this guards against, shown on a plain view holding the same row.
    QTreeWidget plain;
    CmpWalkFileInfo record;
    record.filePath = full;
    plain.addTopLevelItem(ResultRow::make(record));
    plain.setCurrentItem(plain.topLevelItem(0));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&plain, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), second->text(ResultColumn::Path));

    const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Copy);
    QVERIFY(bindings.contains(QKeySequence(Qt::CTRL | Qt::Key_C)));
    for (const QKeySequence &binding : bindings) {
        QGuiApplication::clipboard()->clear();
        const auto key = Qt::Key(binding[0] & ~Qt::KeyboardModifierMask);
        const auto modifiers = Qt::KeyboardModifiers(binding[0] & Qt::KeyboardModifierMask);
        QTest::keyClick(f.list, key, modifiers);
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), full);
    }
}

void TestListKeys::copyKeyWithoutACurrentRowLeavesTheClipboard()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    f.list->setCurrentItem(nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
    QTest::keyClick(f.list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied before"));
}

void TestListKeys::deleteKeyDeletesTheCheckedFilesAfterTheQuestion_data()
{
    QTest::addColumn<QList<bool>>("checked"); // per file a, b, c; b is the current row
    QTest::addColumn<int>("answer");          // the button that answers the box
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("status");      // empty: none

    QTest::newRow("two checked, the current one not, Yes")
        << QList<bool>{true, false, true} << int(QMessageBox::Yes) << "Do you want to delete these 2 files"
        << "Select 2 files, Delete 2 files, failed 0 files .";
    QTest::newRow("two checked, No") << QList<bool>{true, false, true} << int(QMessageBox::No)
                                     << "Do you want to delete these 2 files" << QString();
    QTest::newRow("nothing checked") << QList<bool>{false, false, false} << int(QMessageBox::Ok)
                                     << "Please check and select file first !" << QString();
}

void TestListKeys::deleteKeyDeletesTheCheckedFilesAfterTheQuestion()
{
    QFETCH(QList<bool>, checked);
    QFETCH(int, answer);
    QFETCH(QString, boxText);
    QFETCH(QString, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    Fixture f(0);
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    QStringList files;
    for (int i = 0; i < checked.size(); ++i) {
        files << dir.filePath(QStringLiteral("%1.txt").arg(QChar('a' + i)));
        QVERIFY(makeFile(files.last(), "x"));
        addResultRow(&f.win, files.last())->setCheckState(ResultColumn::Path, checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    f.list->setCurrentItem(f.list->topLevelItem(1));

    ModalAnswerer answerer{QMessageBox::StandardButton(answer)};
    QTest::keyClick(f.list, Qt::Key_Delete);
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.lastText(), boxText);
    QCOMPARE(statusText(&f.win), status);
    const bool deleted = answer == QMessageBox::Yes;
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(QFile::exists(files[i]), !(deleted && checked[i]));
}

// Escape hid the dialog of a waiting search: Delete is refused as the menu's entry is, and
// brings the dialog back; nothing is asked or deleted.
void TestListKeys::deleteKeyIsRefusedWhileASearchRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("a.txt");
    QVERIFY(makeFile(file, "x"));
    Fixture f(0);
    QVERIFY(QTest::qWaitForWindowExposed(&f.win));
    addResultRow(&f.win, file)->setCheckState(ResultColumn::Path, Qt::Checked);
    prepareSearch(&f.win, dir.path(), QStringLiteral("none"));

    WorkerBlocker blocker(&f.win);
    ModalAnswerer refusal(QMessageBox::Ok);
    bool pressed = false;
    QTimer::singleShot(0, &f.win, [&] {
        hideProgressWithEscape(&f.win);
        // The search cleared the list; a row checked now would be what a deletion takes.
        addResultRow(&f.win, file)->setCheckState(ResultColumn::Path, Qt::Checked);
        f.list->setFocus();
        QTest::keyClick(f.list, Qt::Key_Delete);
        pressed = true;
        blocker.release();
        QVERIFY(WIDGET(QDialog, &f.win, "ProgressWin")->isVisible());
    });
    clickSearch(&f.win);

    QVERIFY(pressed);
    QVERIFY(refusal.answered());
    QCOMPARE(refusal.count(), 1);
    QCOMPARE(refusal.lastText(), QString("Please wait until the running work has ended !"));
    QVERIFY(QFile::exists(file));
}

FILESEARCH_TEST_MAIN(TestListKeys)
#include "tst_listkeys.moc"
