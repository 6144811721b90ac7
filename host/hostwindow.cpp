/*
 * Connects a plug-in to a bare main window. attachPlugin hands the plug-in this window and a
 * callback; requests made through it reach invokeMain, which only reports their code in the status
 * bar. shownPluginWindow later finds an open plug-in window by searching this window's children.
 */
#include "hostwindow.h"

#include "pluginabi.h"
#include "pluginloader.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

HostWindow::HostWindow()
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(tr("Editor"));
    resize(640, 400);
    auto *placeholder = new QLabel(tr("No document open."), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    m_pluginMenu = menuBar()->addMenu(tr("&Plugins"));
    // The first call creates the bar, so it is there before any message.
    statusBar();
}

QAction *HostWindow::addPluginAction(const QString &name, const QString &description)
{
    QAction *action = m_pluginMenu->addAction(name);
    action->setObjectName(QStringLiteral("pluginAction"));
    action->setStatusTip(description);
    return action;
}

QAction *HostWindow::attachPlugin(const PluginLoader &plugin)
{
    // The record lives only for these calls: the plug-in keeps no pointer to it.
    HostPluginRecord record;
    if (!plugin.identify(&record))
        return nullptr;
    // Needs the name and description from identify, and must precede main, which receives the
    // action in the record.
    record.action = addPluginAction(record.name, record.description);
    QStringList hostArgs;
    // The second callback captures this window, so it must not be called after the window is gone.
    const int result = plugin.main(
        this, hostArgs, [](QWidget *) -> QsciScintilla * { return nullptr; },
        [this](QWidget *window, int code, void *payload) { return invokeMain(window, code, payload); }, &record);
    return result == 0 ? record.action : nullptr;
}

bool HostWindow::invokeMain(QWidget *, int code, void *)
{
    if (code == HOST_ACTION_WINDOW_READY)
        statusBar()->showMessage(tr("Plug-in window opened (action %1)").arg(code));
    else
        statusBar()->showMessage(tr("Plug-in asked for action %1").arg(code));
    return true;
}

QWidget *HostWindow::shownPluginWindow() const
{
    // The menu bar and central label are direct children too; isWindow() rules them out.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible())
            return child;
    }
    return nullptr;
}
