#ifndef PROGRESSRELAY_H
#define PROGRESSRELAY_H

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class ProgressWin;
class QTimer;

// Passes the walk's progress messages to the progress dialog in batches: each line or step
// shown on its own lays the log out or repaints the dialog at once. The owner's flush timer
// calls flush(); this class starts it when something is waiting. The dialog is the one the
// owner shows at the time of each call, or null when none is shown.
class ProgressRelay
{
public:
    explicit ProgressRelay(QTimer &flushTimer);

    // A new walk runs: its steps count from zero.
    void start();
    // One message of the walk (its kinds are the WalkMsgType values); dropped
    // when no dialog is shown, and ignored when of another kind.
    void take(ProgressWin *dialog, int type, const QString &msg, qint64 value);
    // Shows what is waiting, at most once per flush interval (the timer then comes back for
    // the rest); without a dialog it is dropped.
    void flush(ProgressWin *dialog);

private:
    QTimer &m_flushTimer;
    // Since the dialog last showed lines or a step: each show repaints it at once, and the
    // flush timer also serves the rows, which come far more often.
    QElapsedTimer m_sinceShown;
    // Progress lines and the step not yet in the dialog.
    QStringList m_pendingInfo;
    // The step the progress dialog is to show, counted from the walk's last total.
    int m_progressStep = 0;
    bool m_isStepPending = false;
};

#endif
