/*
 * Gathers a walk's text lines and step count between ticks of a shared timer, then shows them
 * together. take() queues them and starts an idle timer; flush() shows what waits, or puts itself
 * off when the last show was too recent. A new total bypasses the queue.
 */
#include "progressrelay.h"

#include "guislices.h"
#include "progresswin.h"
#include "searchfiledata.h"

#include <QTimer>

using GuiSlices::FLUSH_INTERVAL_MS;

ProgressRelay::ProgressRelay(QTimer &flushTimer)
    : m_flushTimer(flushTimer)
{
}

void ProgressRelay::start()
{
    m_progressStep = 0;
    m_isStepPending = false;
    m_sinceShown.invalidate();
}

void ProgressRelay::take(ProgressWin *dialog, int type, const QString &msg, qint64 value)
{
    if (!dialog)
        return;
    switch (type) {
    case WALK_MSG_TEXT:
        m_pendingInfo.append(msg);
        if (!m_flushTimer.isActive())
            m_flushTimer.start(FLUSH_INTERVAL_MS);
        break;
    case WALK_MSG_TOTAL_STEPS:
        dialog->setTotalSteps(int(value));
        m_progressStep = 0;
        m_isStepPending = false;
        break;
    case WALK_MSG_STEP:
        // Each step shown on its own repaints the dialog at once; the batch shows the last one.
        ++m_progressStep;
        m_isStepPending = true;
        if (!m_flushTimer.isActive())
            m_flushTimer.start(FLUSH_INTERVAL_MS);
        break;
    default:
        break;
    }
}

void ProgressRelay::flush(ProgressWin *dialog)
{
    if (m_pendingInfo.isEmpty() && !m_isStepPending)
        return;
    // An invalid clock, as start() leaves it, counts as a full interval, so a walk's first batch
    // need not wait.
    const qint64 sinceShown = m_sinceShown.isValid() ? m_sinceShown.elapsed() : FLUSH_INTERVAL_MS;
    if (dialog && sinceShown < FLUSH_INTERVAL_MS) {
        const int wait = int(FLUSH_INTERVAL_MS - sinceShown);
        // Shown 30 ms ago, the batch waits 70 ms more; a timer due sooner is left alone, as that
        // flush works out the rest anew.
        if (!m_flushTimer.isActive() || m_flushTimer.remainingTime() > wait)
            m_flushTimer.start(wait);
        return;
    }
    m_sinceShown.start();
    if (!m_pendingInfo.isEmpty()) {
        // One append of several lines lays the log out once; each line is still a paragraph.
        if (dialog)
            dialog->info(m_pendingInfo.join(QLatin1Char('\n')));
        m_pendingInfo.clear();
    }
    if (m_isStepPending) {
        if (dialog)
            dialog->setStep(m_progressStep, false);
        m_isStepPending = false;
    }
}
