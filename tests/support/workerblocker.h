#ifndef WORKERBLOCKER_H
#define WORKERBLOCKER_H

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>

// Holds the window's worker thread before its next walk, so a test can act while a search
// is known to be waiting. The walk starts on release() (or when the blocker goes).
class WorkerBlocker
{
public:
    explicit WorkerBlocker(QObject *window)
        : m_gate(std::make_shared<QSemaphore>())
    {
        auto *thread = window->findChild<QThread *>();
        if (!thread) {
            QTest::qFail("the window has no worker thread to hold", __FILE__, __LINE__);
            throw std::runtime_error("no worker thread");
        }
        auto *context = new QObject;
        context->moveToThread(thread);
        // Queued: it must run in the worker thread, ahead of the walk request.
        QMetaObject::invokeMethod(
            context,
            [gate = m_gate, context] {
                gate->acquire();
                context->deleteLater();
            },
            Qt::QueuedConnection);
    }
    ~WorkerBlocker() { release(); }
    WorkerBlocker(const WorkerBlocker &) = delete;
    WorkerBlocker &operator=(const WorkerBlocker &) = delete;

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_gate->release();
        }
    }

private:
    std::shared_ptr<QSemaphore> m_gate;
    bool m_released = false;
};

#endif
