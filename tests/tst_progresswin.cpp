/*
 * Drives the progress dialog through its public calls and its child widgets, and checks the bar,
 * the log, the cancel request and whether the dialog stays open. The dialog's step counter decides
 * what a close does: below the total it asks first, at or past the total it just closes. Questions
 * open a nested event loop that blocks the caller, so whatever answers them has to be in place
 * before the click or close. Every test builds its own dialog, and after each one no top-level
 * widget may remain.
 */
#include "testenvironment.h"
#include "progresswin.h"
#include "modalanswerer.h"
#include "searchwindow.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

using AnswerList = QList<QMessageBox::StandardButton>;
// Test data columns store their values as QVariant, which needs these types declared to the
// meta-type system.
Q_DECLARE_METATYPE(AnswerList)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestProgressWin : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void initialForm();
    void logLinesArePlainText();
    void cancelAndClose_data();
    void cancelAndClose();
    void stepsPastMaximum();
    void setTotalStepsMidRun();
    void stepsProcessEventsOnRequest_data();
    void stepsProcessEventsOnRequest();
    void destroyedWhileAsking_data();
    void destroyedWhileAsking();
};

static QProgressBar *bar(ProgressWin &dlg)
{
    return WIDGET(QProgressBar, &dlg, "progressBar");
}

// The object name says quit, but this is the button labelled "Cancel", as initialForm() checks.
static QPushButton *cancelButton(ProgressWin &dlg)
{
    return WIDGET(QPushButton, &dlg, "quitBt");
}

// Asks the close question's way (closeEvent) and reports whether a box came and with what.
static int closeAnswering(ProgressWin &dlg, QMessageBox::StandardButton answer)
{
    // Must exist before close(), which does not return until the question is answered. A count of
    // 0 afterwards means that the dialog closed, or stayed, without asking.
    ModalAnswerer answerer(answer);
    dlg.close();
    return answerer.count();
}

// Runs after every test function and data row, so a dialog or question box left alive is reported
// against the row that leaked it.
void TestProgressWin::cleanup()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestProgressWin::initialForm()
{
    ProgressWin dlg(nullptr);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("work progress"));
    QCOMPARE(dlg.windowModality(), Qt::WindowModal);
    // Qt adds the title and system menu that a close button needs; nothing else may be there.
    const Qt::WindowFlags implied = Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    QCOMPARE(dlg.windowFlags() & ~implied, Qt::Dialog | Qt::WindowCloseButtonHint);
    QCOMPARE(dlg.size(), QSize(553, 176));
    QCOMPARE(cancelButton(dlg)->text(), QStringLiteral("Cancel"));
    QCOMPARE(bar(dlg)->minimum(), 0);
    QCOMPARE(bar(dlg)->maximum(), 100);
    QCOMPARE(bar(dlg)->value(), 0);
    QCOMPARE(dlg.getTotalStep(), 100);
    QVERIFY(!dlg.isCancel());

    auto *log = WIDGET(QTextBrowser, &dlg, "output");
    QVERIFY(log->toPlainText().isEmpty());
    dlg.info(QStringLiteral("first"));
    // A single word of 2000 characters has no place to break and is far wider than the 553-pixel
    // dialog, so it would call for a horizontal scroll bar if lines did not wrap anywhere.
    dlg.info(QString(2000, QLatin1Char('x')));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // An empty document already has one block, so two lines must give 2; a count of 3 would mean a
    // stray blank line at the start or end.
    QCOMPARE(log->document()->blockCount(), 2);
    QCOMPARE(log->document()->firstBlock().text(), QStringLiteral("first"));
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!log->horizontalScrollBar()->isVisible());
}

void TestProgressWin::logLinesArePlainText()
{
    ProgressWin dlg(nullptr);
    auto *log = WIDGET(QTextBrowser, &dlg, "output");
    // Read as HTML, the tags and the image would vanish from the plain text and the entity would
    // turn into a bare ampersand, so the comparison below would fail.
    const QString markup = QStringLiteral("delete file /tmp/<b>report</b> &amp; <img src=\"x.png\">.txt ...");
    dlg.info(markup);
    dlg.info(QStringLiteral("two\nlines"));
    QCOMPARE(log->toPlainText(), markup + QStringLiteral("\ntwo\nlines"));
    // The first line is one block and the embedded newline splits the second into two, 1 + 2 = 3.
    QCOMPARE(log->document()->blockCount(), 3);
}

// One row per way of ending up with or without a cancel request: Cancel clicks answered in
// turn, then optionally the window's close or Escape.
void TestProgressWin::cancelAndClose_data()
{
    QTest::addColumn<int>("total");        // -1: never set, the bar keeps 0..100
    QTest::addColumn<int>("steps");
    QTest::addColumn<AnswerList>("clicks");
    QTest::addColumn<QString>("finish");   // "", "close" or "escape"
    QTest::addColumn<QMessageBox::StandardButton>("finishAnswer");
    // How many boxes the finish itself may raise; those from the Cancel clicks are checked
    // separately.
    QTest::addColumn<int>("finishQuestions");
    QTest::addColumn<bool>("cancelled");
    // Counts quitClick emissions, which differ from the cancelled flag: the flag stays set, while
    // the signal comes once per Yes.
    QTest::addColumn<int>("signalled");
    QTest::addColumn<bool>("visible");

    const auto Yes = QMessageBox::Yes, No = QMessageBox::No;
    QTest::newRow("cancel, No") << -1 << 0 << AnswerList{No} << "" << No << 0 << false << 0 << true;
    QTest::newRow("cancel, Yes") << -1 << 0 << AnswerList{Yes} << "" << No << 0 << true << 1 << true;
    QTest::newRow("cancel, Yes twice")
        << -1 << 0 << AnswerList{Yes, Yes} << "" << No << 0 << true << 2 << true;
    // A later No does not take back an earlier Yes: the request stands and no second signal is
    // sent.
    QTest::newRow("cancel, Yes then No")
        << -1 << 0 << AnswerList{Yes, No} << "" << No << 0 << true << 1 << true;
    // With no total set the bar runs to 100 and the counter is at 0, so the close counts as
    // premature and asks.
    QTest::newRow("close before any total, No")
        << -1 << 0 << AnswerList{} << "close" << No << 1 << false << 0 << true;
    QTest::newRow("close below maximum, No")
        << 3 << 2 << AnswerList{} << "close" << No << 1 << false << 0 << true;
    QTest::newRow("close below maximum, Yes")
        << 3 << 2 << AnswerList{} << "close" << Yes << 1 << true << 1 << false;
    // An earlier Yes does not silence the close question at 0 of 3 steps. No keeps the dialog open
    // but leaves the request in place.
    QTest::newRow("close after an earlier Yes, No")
        << 3 << 0 << AnswerList{Yes} << "close" << No << 1 << true << 1 << false;
    QTest::newRow("close at maximum") << 3 << 3 << AnswerList{} << "close" << No << 0 << false << 0
                                      << false;
    // With a total of 0 the counter is not below it, so the close goes through without a question.
    QTest::newRow("close after zero total")
        << 0 << 0 << AnswerList{} << "close" << No << 0 << false << 0 << false;
    // Escape hides the dialog at 1 of 3 steps without a question, a cancel request or a signal,
    // unlike a close at the same point.
    QTest::newRow("escape") << 3 << 1 << AnswerList{} << "escape" << No << 0 << false << 0 << false;
}

void TestProgressWin::cancelAndClose()
{
    QFETCH(int, total);
    QFETCH(int, steps);
    QFETCH(AnswerList, clicks);
    QFETCH(QString, finish);
    QFETCH(QMessageBox::StandardButton, finishAnswer);
    QFETCH(int, finishQuestions);
    QFETCH(bool, cancelled);
    QFETCH(int, signalled);
    QFETCH(bool, visible);

    ProgressWin dlg(nullptr);
    QSignalSpy quits(&dlg, &ProgressWin::quitClick);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Only -1 leaves the total untouched; 0 is a real value and is passed on.
    if (total >= 0)
        dlg.setTotalSteps(total);
    for (int i = 0; i < steps; ++i)
        dlg.moveStep(false);

    for (QMessageBox::StandardButton answer : clicks) {
        // A fresh answerer for each click keeps its count and texts to that one question. The
        // click returns once the box has been answered.
        ModalAnswerer answerer(answer);
        cancelButton(dlg)->click();
        QVERIFY(answerer.answered());
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Notice"));
        QCOMPARE(answerer.lastText(), QStringLiteral("Are you sure to cancel?"));
        // Even a Yes leaves the dialog on screen; it records the request and closes nothing.
        QVERIFY(dlg.isVisible());
    }

    // Set up even when no question is expected, so that an unexpected box is answered and counted
    // instead of blocking the test.
    ModalAnswerer answerer(finishAnswer);
    if (finish == QLatin1String("close"))
        dlg.close();
    else if (finish == QLatin1String("escape"))
        QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(answerer.count(), finishQuestions);
    if (finishQuestions > 0)
        QCOMPARE(answerer.lastText(), QStringLiteral("Are you sure to cancel?"));

    QCOMPARE(dlg.isCancel(), cancelled);
    QCOMPARE(quits.count(), signalled);
    QCOMPARE(dlg.isVisible(), visible);
}

void TestProgressWin::stepsPastMaximum()
{
    ProgressWin dlg(nullptr);
    dlg.setTotalSteps(2);
    for (int i = 0; i < 3; ++i)
        dlg.moveStep(false);
    QCOMPARE(bar(dlg)->value(), 2);
    // QProgressBar ignores a value outside its range, so the bar keeps showing 2 while the step
    // given is 7.
    dlg.setStep(7, false);
    QCOMPARE(bar(dlg)->value(), 2);
    QCOMPARE(dlg.getTotalStep(), 2);

    // The counter went past the bar, so a close is no longer questioned.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Answering No would keep the dialog open if it did ask, so a wrong question shows up in both
    // checks.
    QCOMPARE(closeAnswering(dlg, QMessageBox::No), 0);
    QVERIFY(!dlg.isVisible());
}

void TestProgressWin::setTotalStepsMidRun()
{
    ProgressWin dlg(nullptr);
    dlg.setTotalSteps(3);
    dlg.setStep(3, false);
    QCOMPARE(bar(dlg)->value(), 3);
    dlg.setTotalSteps(5);
    QCOMPARE(bar(dlg)->value(), 0);
    QCOMPARE(dlg.getTotalStep(), 5);

    // The counter is back at 0 as well: closing asks again, and one step shows as 1.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(closeAnswering(dlg, QMessageBox::No), 1);
    QVERIFY(dlg.isVisible());
    // Had the counter kept its old 3, this step would bring it to 4 instead of 1.
    dlg.moveStep(false);
    QCOMPARE(bar(dlg)->value(), 1);
}

void TestProgressWin::stepsProcessEventsOnRequest_data()
{
    QTest::addColumn<bool>("viaSetStep");
    QTest::addColumn<bool>("processEvents");
    QTest::newRow("moveStep(false)") << false << false;
    QTest::newRow("moveStep(true)") << false << true;
    QTest::newRow("setStep(1, false)") << true << false;
    QTest::newRow("setStep(1, true)") << true << true;
}

void TestProgressWin::stepsProcessEventsOnRequest()
{
    QFETCH(bool, viaSetStep);
    QFETCH(bool, processEvents);
    ProgressWin dlg(nullptr);
    bool delivered = false;
    // The queued call waits in the event queue, so the flag turns true only if something processes
    // events. That shows whether the step itself did so.
    QMetaObject::invokeMethod(&dlg, [&] { delivered = true; }, Qt::QueuedConnection);
    if (viaSetStep)
        dlg.setStep(1, processEvents);
    else
        dlg.moveStep(processEvents);
    QCOMPARE(bar(dlg)->value(), 1);
    QCOMPARE(delivered, processEvents);
    // In the rows without event processing, this shows that the call was merely waiting and not
    // lost.
    QTRY_VERIFY(delivered);
}

void TestProgressWin::destroyedWhileAsking_data()
{
    QTest::addColumn<bool>("viaClose");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("window close") << true;
}

// The question's event loop delivers an owner that closes itself meanwhile: the dialog and
// its question go down with it, and nothing touches them afterwards.
void TestProgressWin::destroyedWhileAsking()
{
    QFETCH(bool, viaClose);
    QPointer<QWidget> owner = new QWidget;
    owner->setAttribute(Qt::WA_DeleteOnClose);
    // Allocated on the heap because the owner deletes it as a child; a dialog on the stack would
    // be destroyed twice.
    auto *dlg = new ProgressWin(owner);
    owner->show();
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));

    bool closedOwner = false;
    bool askedOnDialog = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        // The progress dialog is modal too, so the cast tells the question box apart from it.
        // Until the box is up, the timer simply tries again 10 ms later.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && owner) {
            askedOnDialog = box->parentWidget() == dlg;
            closedOwner = true;
            // Stopped before the close, so the handler cannot run a second time while the owner is
            // being torn down.
            poll.stop();
            // The deletion is deferred to the question's own event loop, so it happens while the
            // code that asked is still waiting for an answer.
            owner->close();
        }
    });
    poll.start(10);
    // Started from the event loop because the question blocks its caller; the test itself goes on
    // to the wait below, and the nested loop runs inside that.
    if (viaClose)
        QTimer::singleShot(0, dlg, &QWidget::close);
    else
        QTimer::singleShot(0, cancelButton(*dlg), &QPushButton::click);
    QTRY_VERIFY(owner.isNull());
    QVERIFY(closedOwner);
    QVERIFY(askedOnDialog);
}

FILESEARCH_TEST_MAIN(TestProgressWin)
#include "tst_progresswin.moc"
