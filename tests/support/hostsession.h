#ifndef HOSTSESSION_H
#define HOSTSESSION_H

// The built plug-in loaded into the stand-in host, and its search window opened through the
// host's action, as the end-to-end tests begin; closed and released again as they end.

#include "hostwindow.h"
#include "pluginloader.h"
#include "searchwindow.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <memory>

class HostSession
{
public:
    // A failure fails the running test function.
    void open(const QString &pluginPath = QStringLiteral(FILESEARCH_PLUGIN_PATH))
    {
        m_plugin = std::make_unique<PluginLoader>(pluginPath);
        QVERIFY2(m_plugin->load(), qPrintable(m_plugin->errorString()));
        m_host = new HostWindow;
        QAction *action = m_host->attachPlugin(*m_plugin);
        QVERIFY(action);
        m_host->show();
        action->trigger();
        m_win = WIDGET(QMainWindow, m_host, "FileSearchWin");
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        m_list = WIDGET(QTreeWidget, m_win, "treeWidget");
    }

    // Closes the window, lets the host go and releases the plug-in; nothing may be left open.
    void close()
    {
        if (m_win)
            m_win->close();
        QTRY_VERIFY(m_win.isNull());
        delete m_host;
        m_host = nullptr;
        if (m_plugin)
            m_plugin->release();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    QMainWindow *window() const { return m_win; }
    QTreeWidget *list() const { return m_list; }

private:
    std::unique_ptr<PluginLoader> m_plugin;
    HostWindow *m_host = nullptr;
    QPointer<QMainWindow> m_win;
    QTreeWidget *m_list = nullptr;
};

#endif
