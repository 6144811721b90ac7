#include "progresswin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

ProgressWin::ProgressWin(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

ProgressWin::~ProgressWin() = default;

void ProgressWin::info(QString text)
{
    // Lines carry file names: append() would take one holding "<b>" or "<img src=...>" for
    // markup (and load the image). Inserted as plain text, each '\n' still starts a paragraph.
    QScrollBar *bar = ui.output->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextCursor cursor(ui.output->document());
    cursor.movePosition(QTextCursor::End);
    if (!ui.output->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    if (atBottom)
        bar->setValue(bar->maximum());
}

void ProgressWin::setTotalSteps(int total)
{
    ui.progressBar->setValue(0);
    ui.progressBar->setMaximum(total);
    m_curStep = 0;
}

void ProgressWin::moveStep(bool processEvents)
{
    ++m_curStep;
    ui.progressBar->setValue(m_curStep);
    ui.progressBar->repaint();
    if (processEvents)
        QApplication::processEvents();
}

void ProgressWin::setStep(int step, bool processEvents)
{
    ui.progressBar->setValue(step);
    ui.progressBar->repaint();
    m_curStep = step;
    if (processEvents)
        QApplication::processEvents();
}

int ProgressWin::getTotalStep() const
{
    return ui.progressBar->maximum();
}

bool ProgressWin::isCancel() const
{
    return m_isCancel;
}

void ProgressWin::setCancel()
{
    m_isCancel = true;
    emit quitClick();
}

void ProgressWin::slot_quitBt()
{
    // The question's event loop can deliver this dialog's destruction (its owner or the search
    // window going away meanwhile). A box on the stack would then be deleted a second time by
    // its parent, so it lives on the heap and both it and this dialog are watched.
    QPointer<ProgressWin> self(this);
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, tr("Notice"),
                                                tr("Are you sure to cancel?"),
                                                QMessageBox::Yes | QMessageBox::No, this);
    const int answer = box->exec();
    if (!self)
        return;
    delete box;
    if (answer != QMessageBox::Yes)
        return;
    m_isCancel = true;
    emit quitClick();
}

void ProgressWin::closeEvent(QCloseEvent *event)
{
    if (m_curStep >= ui.progressBar->maximum())
        return;
    QPointer<ProgressWin> self(this);
    slot_quitBt();
    if (self && !m_isCancel)
        event->ignore();
}
