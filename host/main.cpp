#include "hostwindow.h"
#include "pluginloader.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {
const char USAGE[] = "Usage: filesearch-host [--plugin PATH] [--open]\n"
                     "  --plugin PATH  load the plug-in library at PATH (default: the one built or\n"
                     "                 installed beside this program)\n"
                     "  --open         trigger the plug-in's action at start\n";
}

int main(int argc, char *argv[])
{
    // Our options are taken out before Qt sees the command line: Qt itself claims -plugin.
    QString pluginPath;
    bool open = false;
    std::vector<char *> qtArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--open") {
            open = true;
        } else if (arg == "--plugin" && i + 1 < argc) {
            pluginPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.rfind("--plugin=", 0) == 0) {
            pluginPath = QString::fromLocal8Bit(argv[i] + 9);
        } else if (arg == "--plugin") {
            std::fputs(USAGE, stderr);
            return 2;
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

    const QString path = pluginPath.isEmpty() ? PluginLoader::defaultPath() : pluginPath;
    PluginLoader plugin(path);
    if (!plugin.load()) {
        std::fprintf(stderr, "filesearch-host: %s\n", qPrintable(plugin.errorString()));
        return 2;
    }

    auto *window = new HostWindow;
    QAction *action = window->attachPlugin(plugin);

    window->show();
    if (open && action)
        QTimer::singleShot(0, action, &QAction::trigger);
    const int rc = app.exec();

    // The plug-in's objects are children of the main window; they must go before its code does.
    delete window;
    plugin.release();
    return rc;
}
