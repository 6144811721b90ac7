#ifndef FILESEARCHEXPORT_H
#define FILESEARCHEXPORT_H

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class QsciScintilla; // the host's editor widget; only named, never used
class FileSearchWin;

#define FILESEARCH_EXPORT __attribute__((visibility("default")))

// The record through which the host and the plug-in describe each other.
// The host owns it and fixes its layout; the plug-in keeps no pointer to it.
struct PluginDescriptor
{
    QString name;
    void *hostField1;
    QString description;
    QString version;
    QString author;
    int typeCode;
    void *hostField2;
    QAction *action;
};

using GetCurEditFun = std::function<QsciScintilla *(QWidget *)>;
using InvokeMainFun = std::function<bool(QWidget *, int, void *)>;

// The host's callbacks, copied in by KWV_PROC_MAIN.
extern GetCurEditFun s_getCurEdit;
extern InvokeMainFun s_invokeMainFun;

// Answers the host's menu action by opening the search window or bringing it back.
class InstanceObj : public QObject
{
public:
    explicit InstanceObj(QWidget *parentWidget);
    ~InstanceObj() override;

    void doMainWork();

private:
    QWidget *m_parentWidget;
    QPointer<FileSearchWin> m_searchWin;
};

extern "C" {
FILESEARCH_EXPORT bool KWV_PROC_IDENTIFY(PluginDescriptor *descriptor);
// hostArgs is the host's own business; the plug-in never reads it.
FILESEARCH_EXPORT int KWV_PROC_MAIN(QWidget *parentWindow, QStringList &hostArgs,
                                    GetCurEditFun getCurEdit, InvokeMainFun invokeMain,
                                    PluginDescriptor *descriptor);
}
FILESEARCH_EXPORT void onDllUnload();

#endif
