#ifndef SEARCHWINUTIL_H
#define SEARCHWINUTIL_H

// Helpers for the tests that drive a whole search through the window.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <memory>

// Holds the window's worker thread before its next walk, so a test can act while a search
// is known to be waiting. The walk starts on release() (or when the blocker goes).
class WorkerBlocker
{
public:
    explicit WorkerBlocker(QObject *window)
        : m_gate(std::make_shared<QSemaphore>())
    {
        auto *thread = window->findChild<QThread *>();
        Q_ASSERT(thread);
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

inline bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QByteArray(int(size), 'x')) == size;
}

template<typename T>
T *child(QObject *window, const char *name)
{
    T *widget = window->findChild<T *>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

// The search runs to its end inside the click.
inline void clickSearch(QObject *window)
{
    QTest::mouseClick(child<QPushButton>(window, "pushButton_3"), Qt::LeftButton);
}

#endif
