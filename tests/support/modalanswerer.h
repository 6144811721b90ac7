#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Answers the next modal message box with the given button, from a timer, the way a user
// would. Check answered() afterwards: a box that never came is a failure of its own.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(QMessageBox::StandardButton button, int times = 1)
        : m_button(button)
        , m_left(times)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start();
    }

    bool answered() const { return m_left == 0; }
    int count() const { return m_count; }
    QString lastTitle() const { return m_title; }
    QString lastText() const { return m_text; }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox)
            return;
        QAbstractButton *button = box->button(m_button);
        if (!button)
            return;
        m_lastBox = box;
        m_title = box->windowTitle();
        m_text = box->text();
        ++m_count;
        if (--m_left == 0)
            m_timer.stop();
        button->click();
    }

    QMessageBox::StandardButton m_button;
    int m_left;
    int m_count = 0;
    QPointer<QMessageBox> m_lastBox;
    QString m_title;
    QString m_text;
    QTimer m_timer;
};

#endif
