/*
 * Shows log lines and a step bar in a dialog, and holds a cancel flag that can be polled or learnt
 * of by signal.
 */
#include "progresswin.h"

#include <QCloseEvent>

ProgressWin::ProgressWin(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

ProgressWin::~ProgressWin() = default;

void ProgressWin::info(QString text)
{
    ui.output->append(text);
}

void ProgressWin::setTotalSteps(int total)
{
    ui.progressBar->setValue(0);
    ui.progressBar->setMaximum(total);
    m_curStep = 0;
}

void ProgressWin::moveStep(bool)
{
    // The bar ignores values above its maximum: with a total of 10, an eleventh step leaves it at
    // 10.
    ++m_curStep;
    ui.progressBar->setValue(m_curStep);
}

void ProgressWin::setStep(int step, bool)
{
    m_curStep = step;
    ui.progressBar->setValue(step);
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
    // Set before the signal, so directly connected slots already see isCancel() true.
    m_isCancel = true;
    emit quitClick();
}

void ProgressWin::slot_quitBt()
{
}

void ProgressWin::closeEvent(QCloseEvent *)
{
}
