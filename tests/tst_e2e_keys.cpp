// On a real X server, through the host, with input sent through the server as a user's keys
// and pointer would come: the Menu key and Shift+F10 open the rows' menu, the Copy and Delete
// keys act as the menu's entries, Enter in a time field searches, and a row dragged onto a
// window of the test's own offers its file for copying.

#include "testenvironment.h"
#include "hostsession.h"
#include "modalanswerer.h"
#include "fixturefiles.h"
#include "resultcolumn.h"
#include "scopedenvironment.h"
#include "searchwindow.h"
#include "x11input.h"

#include <QAction>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// A window of another program, as far as the drag can tell: it takes any drop and notes what
// came.
class DropTarget : public QWidget
{
public:
    DropTarget() { setAcceptDrops(true); }

    bool dropped = false;
    Qt::DropActions possible;
    QByteArray uriList;
    QString text;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        possible = event->possibleActions();
        uriList = event->mimeData()->data(QStringLiteral("text/uri-list"));
        text = event->mimeData()->text();
        event->acceptProposedAction();
        dropped = true;
    }
};

} // namespace

class TestE2eKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void menuKeysOpenTheMenuAtTheCurrentRow_data();
    void menuKeysOpenTheMenuAtTheCurrentRow();
    void copyKeyCopiesTheFullPath();
    void deleteKeyAsksThenDeletesTheCheckedFile();
    void enterInATimeFieldSearches();
    void draggedRowIsOfferedForCopying();
    void cleanupTestCase();

private:
    QTreeWidgetItem *rowOf(const QString &path) const;
    // Every event sent before it has been handled: the pointer's arrival is the last of them.
    void settle();

    HostSession m_session;
    QMainWindow *m_win = nullptr;
    QTreeWidget *m_list = nullptr;
    QTemporaryDir m_dir;
    QString m_longPath;
    QPoint m_settlePoint;
};

void TestE2eKeys::initTestCase()
{
    QVERIFY(X11Input::available());
    QVERIFY(m_dir.isValid());
    const QString deep = m_dir.filePath("a-folder-with-a-rather-long-name/and-another-one-below-it");
    m_longPath = deep + "/the-report-whose-path-is-longer-than-the-list-shows.txt";
    QVERIFY(makeFile(m_longPath, "x"));
    QVERIFY(m_longPath.size() > 80);
    QVERIFY(makeFile(m_dir.filePath("b.txt"), "x"));

    m_session.open();
    m_win = m_session.window();
    m_list = m_session.list();
}

// Each test starts from a fresh search of the fixture, with the window active and the list
// holding the keyboard focus.
void TestE2eKeys::init()
{
    if (auto *popup = QApplication::activePopupWidget())
        popup->close();
    search(m_win, m_dir.path());
    QTRY_COMPARE(statusText(m_win), QString("Found 2 files ."));
    m_win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_win));
    m_list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_list);
}

QTreeWidgetItem *TestE2eKeys::rowOf(const QString &path) const
{
    return rowWithPath(m_list, path);
}

void TestE2eKeys::settle()
{
    m_settlePoint = m_settlePoint == QPoint(3, 3) ? QPoint(4, 4) : QPoint(3, 3);
    X11Input::movePointer(m_settlePoint);
    QTRY_COMPARE(QCursor::pos(), m_settlePoint);
}

void TestE2eKeys::menuKeysOpenTheMenuAtTheCurrentRow_data()
{
    QTest::addColumn<QByteArrayList>("keys");
    QTest::newRow("Menu key") << QByteArrayList{"Menu"};
    QTest::newRow("Shift+F10") << QByteArrayList{"Shift_L", "F10"};
}

void TestE2eKeys::menuKeysOpenTheMenuAtTheCurrentRow()
{
    QFETCH(QByteArrayList, keys);
    QTreeWidgetItem *row = rowOf(m_longPath);
    QVERIFY(row);
    m_list->setCurrentItem(row);
    settle();

    X11Input::chord(keys);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    settle();
    // Open still once the whole key has arrived: what the platform sent opened it once.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu && menu->isVisible());
    QCOMPARE(m_win->findChildren<QMenu *>(), QList<QMenu *>{menu});
    QCOMPARE(menu->actions().size(), 6);
    const QRect rowOnScreen(m_list->viewport()->mapToGlobal(m_list->visualItemRect(row).topLeft()),
                            m_list->visualItemRect(row).size());
    const QPoint corner = menu->windowHandle()->framePosition();
    QVERIFY2(qAbs(corner.y() - rowOnScreen.bottom()) <= 2 && corner.x() >= rowOnScreen.left() - 2,
             qPrintable(QStringLiteral("menu at %1,%2; row at %3,%4").arg(corner.x()).arg(corner.y())
                            .arg(rowOnScreen.left()).arg(rowOnScreen.bottom())));

    // Its entries act on the row the keys opened it for.
    QGuiApplication::clipboard()->clear();
    X11Input::chord({"c"}); // the entry's mnemonic
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), m_longPath);
}

void TestE2eKeys::copyKeyCopiesTheFullPath()
{
    QTreeWidgetItem *row = rowOf(m_longPath);
    QVERIFY(row);
    QVERIFY(row->text(ResultColumn::Path) != m_longPath);
    m_list->setCurrentItem(row);
    // An editor's own Copy, bound for the whole application, must not take the list's key.
    QShortcut hostCopy(QKeySequence::Copy, m_win->parentWidget());
    hostCopy.setContext(Qt::ApplicationShortcut);
    QSignalSpy hostCopied(&hostCopy, &QShortcut::activated);
    QGuiApplication::clipboard()->clear();
    X11Input::chord({"Control_L", "c"});
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), m_longPath);
    QCOMPARE(hostCopied.count(), 0);
}

void TestE2eKeys::deleteKeyAsksThenDeletesTheCheckedFile()
{
    const QString doomed = m_dir.filePath("doomed.txt");
    QVERIFY(makeFile(doomed, "x"));
    search(m_win, m_dir.path());
    QTRY_COMPARE(statusText(m_win), QString("Found 3 files ."));
    m_list->setFocus();
    QTreeWidgetItem *row = rowOf(doomed);
    QVERIFY(row);
    row->setCheckState(ResultColumn::Path, Qt::Checked);
    m_list->setCurrentItem(rowOf(m_longPath)); // the current row is not what goes

    ModalAnswerer yes(QMessageBox::Yes);
    X11Input::chord({"Delete"});
    QTRY_VERIFY(yes.answered());
    QCOMPARE(yes.lastText(), QString("Do you want to delete these 1 files"));
    QTRY_COMPARE(statusText(m_win), QString("Select 1 files, Delete 1 files, failed 0 files ."));
    QVERIFY(!QFile::exists(doomed));
    QVERIFY(QFile::exists(m_longPath));
}

void TestE2eKeys::enterInATimeFieldSearches()
{
    m_list->clear();
    WIDGET(QStatusBar, m_win, "statusBar")->clearMessage();
    auto *field = WIDGET(QDateTimeEdit, m_win, "modifyEarlierDateTime");
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    X11Input::chord({"Return"});
    QTRY_COMPARE(statusText(m_win), QString("Found 2 files ."));
    QCOMPARE(m_list->topLevelItemCount(), 2);
}

// The drag runs its own loop until the drop: a timer of the test moves the pointer on once the
// drag has begun.
void TestE2eKeys::draggedRowIsOfferedForCopying()
{
    QTemporaryDir noTools; // no opener: opening the file would say so in the status bar
    QVERIFY(noTools.isValid());
    const ScopedEnvironment path("PATH", QFile::encodeName(noTools.path()));
    DropTarget target;
    const QRect screen = m_win->screen()->geometry();
    target.setGeometry(screen.right() - 220, screen.bottom() - 220, 200, 200);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    QVERIFY(!target.frameGeometry().intersects(m_win->frameGeometry()));

    QTreeWidgetItem *row = rowOf(m_longPath);
    QVERIFY(row);
    m_list->scrollToItem(row);
    const QPoint from = m_list->viewport()->mapToGlobal(m_list->visualItemRect(row).center());
    const QPoint onTarget = target.mapToGlobal(target.rect().center());
    X11Input::movePointer(from);
    QTRY_COMPARE(QCursor::pos(), from);
    X11Input::button(1, true);
    QTRY_COMPARE(QGuiApplication::mouseButtons(), Qt::LeftButton);

    bool dragSeen = false;
    QTimer mover;
    mover.setInterval(20);
    connect(&mover, &QTimer::timeout, this, [&] {
        if (!dragSeen) {
            dragSeen = m_list->findChild<QDrag *>() != nullptr;
            if (!dragSeen)
                return;
            // Through a few places, as a hand would go, so the target learns it is entered.
            for (int i = 1; i <= 4; ++i)
                X11Input::movePointer(from + (onTarget - from) * i / 4);
            return;
        }
        if (target.rect().contains(target.mapFromGlobal(QCursor::pos()))) {
            mover.stop();
            X11Input::button(1, false);
        }
    });
    mover.start();
    for (int i = 1; i <= 3; ++i)
        X11Input::movePointer(from + QPoint(0, i * QApplication::startDragDistance()));
    QTRY_VERIFY_WITH_TIMEOUT(target.dropped, 20000);

    QVERIFY(dragSeen);
    QCOMPARE(target.possible, Qt::DropActions(Qt::CopyAction));
    QCOMPARE(target.uriList, QUrl::fromLocalFile(m_longPath).toEncoded() + "\r\n");
    QCOMPARE(target.text, m_longPath);
    QVERIFY(QFile::exists(m_longPath));
    QTRY_COMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    QCOMPARE(statusText(m_win), m_longPath); // the press's rule; nothing was opened
}

void TestE2eKeys::cleanupTestCase()
{
    m_session.close();
}

FILESEARCH_TEST_MAIN(TestE2eKeys)
#include "tst_e2e_keys.moc"
