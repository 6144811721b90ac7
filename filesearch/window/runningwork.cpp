/*
 * Ties a window-modal progress dialog to one piece of work at a time and counts what may disturb
 * that work. A Scope opens the dialog and sets the kind; its end() deletes the dialog and returns
 * to Idle. Meanwhile the window's close events and the model's removals and resets each raise
 * m_interruptions.
 */
#include "runningwork.h"

#include "progresswin.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QWidget>

RunningWork::RunningWork(QWidget *window, QAbstractItemModel *rows)
    : m_window(window)
{
    window->installEventFilter(this);
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++m_interruptions; });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_interruptions; });
}

void RunningWork::showDialog() const
{
    if (!m_dialog)
        return;
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool RunningWork::eventFilter(QObject *, QEvent *event)
{
    // Noted before the window handles it: with delete-on-close its deferred delete would
    // otherwise come only one file later.
    if (event->type() == QEvent::Close)
        ++m_interruptions;
    // False lets the window still receive the event.
    return false;
}

RunningWork::Scope::Scope(RunningWork &work, Kind kind, const QString &firstLine)
    : m_work(&work)
{
    // A second Scope would overwrite the first one's kind and dialog.
    Q_ASSERT(!work.isRunning());
    work.m_kind = kind;
    work.m_dialog = new ProgressWin(work.m_window);
    work.m_dialog->setWindowModality(Qt::WindowModal);
    work.m_dialog->info(firstLine);
    work.m_dialog->show();
}

bool RunningWork::Scope::cancelled() const
{
    // With no dialog the work counts as not cancelled.
    const ProgressWin *progress = dialog();
    return progress && progress->isCancel();
}

void RunningWork::Scope::end()
{
    // m_work is null after the first call, so calling again does nothing.
    if (!m_work)
        return;
    delete m_work->m_dialog.data();
    m_work->m_kind = Idle;
    m_work = nullptr;
}
