#include "hostwindow.h"
#include "pluginloader.h"
#include "windowprobe.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {
const char USAGE[] = "Usage: filesearch-host [--standalone | --open] [--plugin PATH]\n"
                     "  --standalone   show the plug-in's search window alone; closing it ends the\n"
                     "                 program\n"
                     "  --open         show the host window and trigger the plug-in's action at start\n"
                     "  --plugin PATH  load the plug-in library at PATH (default: the one built or\n"
                     "                 installed beside this program)\n"
                     "  --version      print the version and exit\n"
                     "  --print-and-close-windows\n"
                     "                 for checks without a screen: print each window as it is shown,\n"
                     "                 then close it\n";

struct Options
{
    QString pluginPath;
    bool open = false;
    bool standalone = false;
    bool probe = false;
};

// Opens the plug-in's window without the host's own; the program ends with that window.
bool openStandalone(HostWindow *host, QAction *action)
{
    if (!action) {
        std::fputs("filesearch-host: the plug-in made no action to open its window\n", stderr);
        return false;
    }
    action->trigger();
    QWidget *window = host->shownPluginWindow();
    if (!window) {
        std::fputs("filesearch-host: the plug-in's action opened no window\n", stderr);
        return false;
    }
    // The search window deletes itself when it is closed; the program ends with it, whatever
    // else is left, since the user never sees the host window that owns it.
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    // Our options are taken out before Qt sees the command line: Qt itself claims -plugin.
    Options options;
    std::vector<char *> qtArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--open") {
            options.open = true;
        } else if (arg == "--standalone") {
            options.standalone = true;
        } else if (arg == "--print-and-close-windows") {
            options.probe = true;
        } else if (arg == "--plugin" && i + 1 < argc) {
            options.pluginPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.rfind("--plugin=", 0) == 0) {
            options.pluginPath = QString::fromLocal8Bit(argv[i] + 9);
        } else if (arg == "--plugin") {
            std::fputs(USAGE, stderr);
            return 2;
        } else if (arg == "--version") {
            // Before the application: printing the version needs no display.
            std::puts("filesearch-host " FILESEARCH_VERSION);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else {
            qtArgs.push_back(argv[i]);
        }
    }
    int qtArgc = int(qtArgs.size());
    qtArgs.push_back(nullptr);

    QApplication app(qtArgc, qtArgs.data());
    QCoreApplication::setApplicationName(QStringLiteral("filesearch-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FILESEARCH_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(FILESEARCH_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(FILESEARCH_APP_ID)));
    if (options.probe)
        app.installEventFilter(new WindowProbe(&app));

    const QString path = options.pluginPath.isEmpty() ? PluginLoader::defaultPath() : options.pluginPath;
    PluginLoader plugin(path);
    if (!plugin.load()) {
        std::fprintf(stderr, "filesearch-host: %s\n", qPrintable(plugin.errorString()));
        return 2;
    }

    auto *window = new HostWindow;
    QAction *action = window->attachPlugin(plugin);

    int rc = 2;
    if (options.standalone) {
        if (openStandalone(window, action))
            rc = app.exec();
    } else {
        window->show();
        if (options.open && action)
            QTimer::singleShot(0, action, &QAction::trigger);
        rc = app.exec();
    }

    // The plug-in's objects are children of the main window; they must go before its code does.
    delete window;
    plugin.release();
    return rc;
}
