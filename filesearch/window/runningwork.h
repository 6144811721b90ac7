#ifndef RUNNINGWORK_H
#define RUNNINGWORK_H

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractItemModel;
class QWidget;
class ProgressWin;

// What the search window is busy with, and the one place its guards ask: whether work runs
// (a search waits or a deletion works through its files, both processing events, so a click
// now would start work nested inside it), the progress dialog of that work, what must end a
// deletion between two files, whether the window is still there after a nested event loop,
// and whether it is being destroyed.
class RunningWork : public QObject
{
public:
    enum Kind { Idle, Searching, Deleting };

    // Watches `window` for closing and `rows` for rows leaving the list.
    RunningWork(QWidget *window, QAbstractItemModel *rows);

    Kind kind() const { return m_kind; }
    bool isRunning() const { return m_kind != Idle; }
    // The dialog of the running work; null while idle, or once something else deleted it.
    ProgressWin *dialog() const { return m_dialog; }
    // Brings the dialog back: Escape may have hidden it, and its Cancel with it. Shown again,
    // it also blocks the window's input as before.
    void showDialog() const;

    // Counts each request to close the window and each time rows leave the list ("Clear", a new
    // search): a deletion compares the count with the one taken when the user confirmed, since
    // only rows still in the list were confirmed, and their items must not be touched after.
    quint64 interruptions() const { return m_interruptions; }

    // Set by the window's destructor: records still queued to it are then only freed.
    void setClosing() { m_isClosing = true; }
    bool isClosing() const { return m_isClosing; }

    // One piece of work, from its start to its end, with its window-modal progress dialog.
    // Nested event loops may destroy the window, and this object with it: the scope then says
    // so, and the caller must return without touching the window.
    class Scope
    {
    public:
        Scope(RunningWork &work, Kind kind, const QString &firstLine);
        ~Scope() { end(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

        bool windowAlive() const { return !m_work.isNull(); }
        ProgressWin *dialog() const { return m_work ? m_work->dialog() : nullptr; }
        // Whether the user confirmed a cancel in the dialog.
        bool cancelled() const;
        // Deletes the dialog and makes the window idle again; once only.
        void end();

    private:
        QPointer<RunningWork> m_work;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Kind m_kind = Idle;
    QPointer<ProgressWin> m_dialog;
    quint64 m_interruptions = 0;
    bool m_isClosing = false;
};

#endif
