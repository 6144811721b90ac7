// The window closed (as a host closing its windows would) while one of its own boxes or its
// directory chooser waits for an answer: it goes cleanly, and nothing unconfirmed happens.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "resultcolumn.h"
#include "resultrows.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Closes the search window while one of its own modal dialogs is open, once for each row of the
// data function. A row names the slot that opens the dialog, whether a result row is checked
// first, and the dialog class to wait for. The slot call blocks in the dialog, so a timer set up
// beforehand does the closing from inside it.
class TestSearchWinModalClose : public QObject
{
    Q_OBJECT
private slots:
    void closeWhileAsking_data();
    void closeWhileAsking();
};

void TestSearchWinModalClose::closeWhileAsking_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<bool>("checkedRow");
    QTest::addColumn<QByteArray>("dialogClass");
    QTest::newRow("refusal of an empty directory") << QByteArray("on_search") << false << QByteArray("QMessageBox");
    QTest::newRow("directory chooser") << QByteArray("on_selectDir") << false << QByteArray("QFileDialog");
    QTest::newRow("nothing checked to delete") << QByteArray("on_delSelectedFiles") << false << QByteArray("QMessageBox");
    QTest::newRow("deletion question") << QByteArray("on_delSelectedFiles") << true << QByteArray("QMessageBox");
}

void TestSearchWinModalClose::closeWhileAsking()
{
    QFETCH(QByteArray, slot);
    QFETCH(bool, checkedRow);
    QFETCH(QByteArray, dialogClass);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("keep.txt"));
    QVERIFY(makeFile(file, "x"));
    QPointer<FileSearchWin> window = new FileSearchWin;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    if (checkedRow)
        addResultRow(window, file)->setCheckState(ResultColumn::Path, Qt::Checked);

    bool closed = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Once closed is set, later ticks stop here, which matters because window may be null by
        // then. The class check keeps the timer from closing the window under a different dialog
        // than the row asks for.
        if (closed || !modal || !modal->inherits(dialogClass.constData()))
            return;
        closed = true;
        window->close();
    });
    poll.start(10);
    QVERIFY(QMetaObject::invokeMethod(window, slot.constData()));

    QVERIFY(closed);
    // Deletion on close may be deferred to the event loop, so the pointer is given time to become
    // null.
    QTRY_VERIFY(window.isNull());
    // In the deletion question row this file is checked in the list, so closing must not count as
    // a yes.
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(!QApplication::activeModalWidget());
}

FILESEARCH_TEST_MAIN(TestSearchWinModalClose)
#include "tst_searchwin_modalclose.moc"
