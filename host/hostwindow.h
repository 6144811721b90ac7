#ifndef HOSTWINDOW_H
#define HOSTWINDOW_H

#include <QMainWindow>

class QAction;
class PluginLoader;

// The stand-in editor's main window: a plug-in menu and a status bar.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    HostWindow();

    QAction *addPluginAction(const QString &name, const QString &description);

    // Introduces a loaded plug-in the way the editor does: identify, a menu action under the
    // plug-in's name, then main with this window and both callbacks. Returns the action, or
    // null when the plug-in refused.
    QAction *attachPlugin(const PluginLoader &plugin);

    // The editor's action callback: code 7 is a plug-in window announcing itself.
    bool invokeMain(QWidget *window, int code, void *data);

    // A shown window that a plug-in made as a child of this one, or null.
    QWidget *shownPluginWindow() const;

private:
    QMenu *m_pluginMenu;
};

#endif
