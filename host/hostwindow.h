#ifndef HOSTWINDOW_H
#define HOSTWINDOW_H

#include <QMainWindow>

class QAction;

// The stand-in editor's main window: a plug-in menu and a status bar.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    HostWindow();

    QAction *addPluginAction(const QString &name, const QString &description);

    // The editor's action callback: code 7 is a plug-in window announcing itself.
    bool invokeMain(QWidget *window, int code, void *data);

private:
    QMenu *m_pluginMenu;
};

#endif
