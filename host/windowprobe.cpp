#include "windowprobe.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

WindowProbe::WindowProbe(QObject *parent)
    : QObject(parent)
{
}

bool WindowProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Tool tips and menus are windows too, but nothing a user closes.
    if (!widget->isWindow() || widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
        return false;
    std::printf("shown %s \"%s\"\n", qPrintable(widget->objectName()), qPrintable(widget->windowTitle()));
    std::fflush(stdout);
    // Closed once the show has finished, from the event loop, as a click on the title bar would.
    QPointer<QWidget> window = widget;
    QTimer::singleShot(0, this, [window] {
        if (window)
            window->close();
    });
    return false;
}
