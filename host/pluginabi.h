#ifndef PLUGINABI_H
#define PLUGINABI_H

// The host's side of the plug-in boundary: the descriptor record and the entry points,
// declared from the host's own definition of the interface.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

class QAction;
class QWidget;
class QsciScintilla;

struct HostPluginRecord
{
    QString name;
    void *hostField1 = nullptr;
    QString description;
    QString version;
    QString author;
    int typeCode = -1;
    void *hostField2 = nullptr;
    QAction *action = nullptr;
};
static_assert(offsetof(HostPluginRecord, typeCode) == 5 * sizeof(void *), "record layout");
static_assert(offsetof(HostPluginRecord, action) == 7 * sizeof(void *), "record layout");
static_assert(sizeof(HostPluginRecord) == 8 * sizeof(void *), "record layout");

using HostGetCurEdit = std::function<QsciScintilla *(QWidget *)>;
using HostInvokeMain = std::function<bool(QWidget *, int, void *)>;

using HostIdentifyFn = bool (*)(HostPluginRecord *);
using HostMainFn = int (*)(QWidget *, QStringList &, HostGetCurEdit, HostInvokeMain, HostPluginRecord *);
using HostUnloadFn = void (*)();

inline constexpr const char *HOST_IDENTIFY_SYMBOL = "KWV_PROC_IDENTIFY";
inline constexpr const char *HOST_MAIN_SYMBOL = "KWV_PROC_MAIN";
// A plain C++ function without parameters, under the Itanium ABI's name for it.
inline constexpr const char *HOST_UNLOAD_SYMBOL = "_Z11onDllUnloadv";

// The action code a plug-in window sends when it has been built.
inline constexpr int HOST_ACTION_WINDOW_READY = 7;

#endif
