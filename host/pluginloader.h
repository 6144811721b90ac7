#ifndef PLUGINLOADER_H
#define PLUGINLOADER_H

#include "pluginabi.h"

#include <QLibrary>
#include <QString>

// Loads the plug-in library and resolves its three entry points, as the editor does.
class PluginLoader
{
public:
    explicit PluginLoader(const QString &path);

    // False with errorString() naming the file and what went wrong.
    bool load();
    QString errorString() const { return m_error; }

    HostIdentifyFn identify = nullptr;
    HostMainFn main = nullptr;
    HostUnloadFn unload = nullptr;

    // Calls onDllUnload and unloads; everything the plug-in made must be gone by then.
    void release();

    // The library built beside the host, else the one installed beside the host's bin folder.
    static QString defaultPath();

private:
    QLibrary m_library;
    QString m_error;
};

#endif
