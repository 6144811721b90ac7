// On a real X server, through the host: a window closed with its "Close" button is given back
// at the size and place it was left by the next trigger of the host's action.

#include "testenvironment.h"
#include "hostwindow.h"
#include "pluginloader.h"
#include "searchwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <memory>

class TestE2eWindowPlace : public QObject
{
    Q_OBJECT
private slots:
    void nextTriggerOpensWhereTheWindowWasLeft();
};

void TestE2eWindowPlace::nextTriggerOpensWhereTheWindowWasLeft()
{
    PluginLoader plugin(QStringLiteral(FILESEARCH_PLUGIN_PATH));
    QVERIFY2(plugin.load(), qPrintable(plugin.errorString()));
    // Goes before the plug-in is let go: it holds the plug-in's objects.
    auto host = std::make_unique<HostWindow>();
    QAction *action = host->attachPlugin(plugin);
    QVERIFY(action);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));

    action->trigger();
    QPointer<QWidget> win = WIDGET(QWidget, host.get(), "FileSearchWin");
    QVERIFY(QTest::qWaitForWindowExposed(win));
    const QRect screen = win->screen()->availableGeometry();
    const QRect left(screen.topLeft() + QPoint(70, 90), win->minimumSizeHint() + QSize(30, 20));
    QVERIFY(screen.contains(left));
    QVERIFY(win->geometry() != left);
    win->setGeometry(left);
    QTRY_COMPARE(win->geometry(), left);
    QTest::mouseClick(WIDGET(QAbstractButton, win, "pushButton_5"), Qt::LeftButton);
    QTRY_VERIFY(win.isNull());

    action->trigger();
    win = WIDGET(QWidget, host.get(), "FileSearchWin");
    QVERIFY(QTest::qWaitForWindowExposed(win));
    QTRY_COMPARE(win->geometry(), left);
    QTest::mouseClick(WIDGET(QAbstractButton, win, "pushButton_5"), Qt::LeftButton);
    QTRY_VERIFY(win.isNull());
    host.reset();
    plugin.release();
}

FILESEARCH_TEST_MAIN(TestE2eWindowPlace)
#include "tst_e2e_windowplace.moc"
