#include "filesearchexport.h"

#include "filesearchwin.h"

#include <QAction>
#include <QCoreApplication>

GetCurEditFun s_getCurEdit;
InvokeMainFun s_invokeMainFun;

InstanceObj::InstanceObj(QWidget *parentWidget)
    : QObject(parentWidget)
    , m_parentWidget(parentWidget)
{
}

// The window deletes itself on close and dies with the host window otherwise.
InstanceObj::~InstanceObj() = default;

void InstanceObj::doMainWork()
{
    // A closed window is deleted only once control is back in the event loop, and Qt takes its
    // delete-on-close mark off as it schedules that. Such a window is gone for the user: deleted
    // now, it also saves its history before the fresh window reads it.
    if (m_searchWin && !m_searchWin->testAttribute(Qt::WA_DeleteOnClose))
        delete m_searchWin.data();
    if (m_searchWin.isNull()) {
        m_searchWin = new FileSearchWin(m_parentWidget);
        m_searchWin->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (m_searchWin->isMinimized()) {
        if (m_searchWin->isMaximized())
            m_searchWin->showMaximized();
        else
            m_searchWin->showNormal();
    } else {
        m_searchWin->show();
    }
}

bool KWV_PROC_IDENTIFY(PluginDescriptor *descriptor)
{
    if (!descriptor)
        return false;
    descriptor->name = QCoreApplication::translate("QCoreApplication", "File Search");
    descriptor->description = QCoreApplication::translate("QCoreApplication", "Advanced File Search");
    // Built at run time: the host may keep these strings after the library is unloaded.
    descriptor->version = QString::fromLatin1("v1.0");
    descriptor->author = QString::fromLatin1("ruj");
    descriptor->typeCode = 0;
    return true;
}

int KWV_PROC_MAIN(QWidget *parentWindow, QStringList &, GetCurEditFun getCurEdit,
                  InvokeMainFun invokeMain, PluginDescriptor *descriptor)
{
    if (!descriptor)
        return -1;
    auto *instance = new InstanceObj(parentWindow);
    instance->setObjectName(QStringLiteral("kwvplg"));
    s_getCurEdit = getCurEdit;
    s_invokeMainFun = invokeMain;
    // A host without an action gets nothing connected, as Qt would do, but without its warning.
    if (descriptor->action)
        QObject::connect(descriptor->action, &QAction::triggered, instance, &InstanceObj::doMainWork,
                     Qt::UniqueConnection);
    return 0;
}

void onDllUnload()
{
}
