/*
 * Resolves the plug-in's entry points through QLibrary and keeps a failure as text. The pointers
 * may be called only between a successful load() and release(). defaultPath() only picks a path
 * and loads nothing.
 */
#include "pluginloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const char PLUGIN_FILE[] = "libfilesearch.so";
}

PluginLoader::PluginLoader(const QString &path)
    : m_library(path)
{
}

bool PluginLoader::load()
{
    // Taken before loading, since QLibrary may report a fuller name afterwards.
    const QString file = m_library.fileName();
    if (!m_library.load()) {
        m_error = QStringLiteral("cannot load the plug-in %1: %2").arg(file, m_library.errorString());
        return false;
    }
    identify = reinterpret_cast<HostIdentifyFn>(m_library.resolve(HOST_IDENTIFY_SYMBOL));
    main = reinterpret_cast<HostMainFn>(m_library.resolve(HOST_MAIN_SYMBOL));
    unload = reinterpret_cast<HostUnloadFn>(m_library.resolve(HOST_UNLOAD_SYMBOL));
    // Names the first gap only: with main and unload both null, the message gives KWV_PROC_MAIN.
    const char *missing = !identify ? HOST_IDENTIFY_SYMBOL
                          : !main   ? HOST_MAIN_SYMBOL
                          : !unload ? HOST_UNLOAD_SYMBOL
                                    : nullptr;
    if (missing) {
        m_error = QStringLiteral("the plug-in %1 lacks the entry point %2").arg(file, QLatin1String(missing));
        m_library.unload();
        return false;
    }
    return true;
}

void PluginLoader::release()
{
    // Must precede the library's unload, as this function's code lives in it.
    if (unload)
        unload();
    m_library.unload();
}

QString PluginLoader::defaultPath()
{
    const QDir binDir(QCoreApplication::applicationDirPath());
    const QString beside = binDir.filePath(QLatin1String(PLUGIN_FILE));
    if (QFileInfo::exists(beside))
        return beside;
    // Existence isn't checked here, so a missing file surfaces in load().
    return QDir::cleanPath(binDir.filePath(QStringLiteral(FILESEARCH_PLUGIN_RELDIR "/") + QLatin1String(PLUGIN_FILE)));
}
