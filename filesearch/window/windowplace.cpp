#include "windowplace.h"

#include "settingsfile.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {
// Built at run time, for the reason the history's keys are (Qt's settings cache keeps them).
const QString GEOMETRY = QString::fromLatin1("geometry");
const QString MAXIMIZED = QString::fromLatin1("maximized");

// A saved place is used when at least this much of the window (or all of a smaller one) shows
// on one screen: enough to reach its title bar and drag it back.
constexpr int MIN_SHOWN = 48;
// No screen of today is wider or taller; a size beyond it is no size a window was left at, and
// would cost its whole area in memory for the window's buffer.
constexpr int MAX_EDGE = 16384;

SettingsFile stateFile()
{
    // A relative path is no base folder, as the desktop's base folder rules say.
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(stateHome))
        stateHome = QDir::homePath() + QLatin1String("/.local/state");
    return SettingsFile(stateHome + QLatin1String("/vextral"), QStringLiteral("filesearchwin.ini"));
}

bool isOnSomeScreen(const QRect &rect)
{
    const int minWidth = qMin(MIN_SHOWN, rect.width());
    const int minHeight = qMin(MIN_SHOWN, rect.height());
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(rect);
        if (shown.width() >= minWidth && shown.height() >= minHeight)
            return true;
    }
    return false;
}
} // namespace

WindowPlace::WindowPlace(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    const QVariantMap stored = stateFile().read();
    const QVariant geometry = stored.value(GEOMETRY);
    if (geometry.userType() != QMetaType::QRect)
        return;
    const QRect rect = geometry.toRect();
    if (rect.width() <= 0 || rect.height() <= 0 || rect.width() > MAX_EDGE || rect.height() > MAX_EDGE)
        return;
    if (isOnSomeScreen(rect))
        window->setGeometry(rect);
    else
        window->resize(rect.size());
    if (stored.value(MAXIMIZED).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void WindowPlace::save() const
{
    if (!m_shown)
        return;
    // The normal geometry even of a maximized window: un-maximized later, it returns there.
    stateFile().write({{GEOMETRY, m_window->normalGeometry()}, {MAXIMIZED, m_window->isMaximized()}});
}

bool WindowPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show)
        m_shown = true;
    return false;
}
