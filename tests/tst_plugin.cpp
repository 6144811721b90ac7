// Loads the built plug-in exactly as the editor does and checks the boundary from the host's side.

#include "testenvironment.h"
#include "pluginabi.h"
#include "pluginloader.h"
#include "searchwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Stands in for an installed translation of the descriptor's context.
class PrefixTranslator : public QTranslator
{
public:
    // QCoreApplication::installTranslator() reports failure for an empty translator, and a
    // QTranslator without loaded data counts as empty. Without this override the QVERIFY around
    // the install would fail.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QCoreApplication") == 0)
            return QStringLiteral("xx:") + QString::fromUtf8(sourceText);
        // A null string means "no translation here", so Qt goes on to the next translator or the
        // source text. Strings of other contexts therefore stay as they are.
        return QString();
    }
};

// Arguments of one call to the host's invoke callback, kept so that tests can compare them after
// the trigger has returned.
struct InvokeCall
{
    QWidget *window;
    int code;
    void *data;
};

} // namespace

// The slots run in declaration order and share one loaded plug-in, host window and action. The
// null-record test must come first, while nothing is registered on the host.
// storedCallbacksAreCopies() then makes the successful main() call that every later trigger
// depends on, so running a trigger test alone fails.
class TestPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nullRecordsOnAFreshLoad();
    void identifyFillsItsFieldsOnly_data();
    void identifyFillsItsFieldsOnly();
    void storedCallbacksAreCopies();
    void triggerOpensOneWindowAndTellsTheHost();
    void triggerRestoresAMinimizedWindow_data();
    void triggerRestoresAMinimizedWindow();
    void closedWindowIsBuiltAfresh();
    void triggerInTheSamePassAsTheCloseOpensAWindow();
    void hostRefusesBadLibraries_data();
    void hostRefusesBadLibraries();
    void cleanupTestCase();

private:
    QList<QMainWindow *> searchWindows() const;
    QMainWindow *openWindow();

    // Stays loaded for the whole run; cleanupTestCase() releases it after the host window is gone.
    std::unique_ptr<PluginLoader> m_plugin;
    QMainWindow *m_host = nullptr;
    QAction *m_action = nullptr;
    // Filled by the callback that storedCallbacksAreCopies() hands over. It grows across tests, so
    // a test that counts calls clears it first.
    QList<InvokeCall> m_calls;
};

void TestPlugin::initTestCase()
{
    m_plugin = std::make_unique<PluginLoader>(QStringLiteral(FILESEARCH_PLUGIN_PATH));
    QVERIFY2(m_plugin->load(), qPrintable(m_plugin->errorString()));
    m_host = new QMainWindow;
    m_action = new QAction(QStringLiteral("File Search"), m_host);
}

void TestPlugin::nullRecordsOnAFreshLoad()
{
    QCOMPARE(m_plugin->identify(nullptr), false);

    // Both callbacks capture this token, so its use count reveals how many copies of them are
    // alive. The inner block destroys the local ones before the count is read.
    auto token = std::make_shared<int>(0);
    QStringList hostArgs;
    {
        HostGetCurEdit getCurEdit = [token](QWidget *) -> QsciScintilla * { return nullptr; };
        HostInvokeMain invokeMain = [token](QWidget *, int, void *) { return true; };
        QCOMPARE(m_plugin->main(m_host, hostArgs, getCurEdit, invokeMain, nullptr), -1);
    }
    // Nothing kept a copy of the callbacks, and nothing was made.
    QCOMPARE(token.use_count(), 1L);
    QVERIFY(!m_host->findChild<QObject *>(QStringLiteral("kwvplg")));
}

void TestPlugin::identifyFillsItsFieldsOnly_data()
{
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("no translation") << false << "File Search" << "Advanced File Search";
    QTest::newRow("translation installed") << true << "xx:File Search" << "xx:Advanced File Search";
}

void TestPlugin::identifyFillsItsFieldsOnly()
{
    QFETCH(bool, translated);
    QFETCH(QString, name);
    QFETCH(QString, description);

    PrefixTranslator translator;
    if (translated)
        QVERIFY(QCoreApplication::installTranslator(&translator));

    int hostData1 = 0;
    int hostData2 = 0;
    HostPluginRecord record;
    // A stale name that identify() must overwrite, next to host-owned fields that it must leave
    // untouched.
    record.name = QStringLiteral("old name");
    record.hostField1 = &hostData1;
    record.hostField2 = &hostData2;
    record.action = m_action;
    QCOMPARE(m_plugin->identify(&record), true);
    // The record already holds its strings, so the translator can go before the comparisons, which
    // return early on failure. Removing one that was not installed does no harm.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(record.name, name);
    QCOMPARE(record.description, description);
    QCOMPARE(record.version, QStringLiteral("v1.0"));
    QCOMPARE(record.author, QStringLiteral("ruj"));
    QCOMPARE(record.typeCode, 0);
    QCOMPARE(record.hostField1, static_cast<void *>(&hostData1));
    QCOMPARE(record.hostField2, static_cast<void *>(&hostData2));
    QCOMPARE(record.action, m_action);
}

void TestPlugin::storedCallbacksAreCopies()
{
    auto token = std::make_shared<int>(0);
    // Local on purpose: the record is destroyed when this test returns, yet later tests still
    // trigger the action, so the plug-in must not depend on the record after main().
    HostPluginRecord record;
    record.action = m_action;
    QStringList hostArgs;
    {
        HostGetCurEdit getCurEdit = [token](QWidget *) -> QsciScintilla * { return nullptr; };
        HostInvokeMain invokeMain = [this, token](QWidget *window, int code, void *data) {
            m_calls.append({window, code, data});
            return true;
        };
        QCOMPARE(m_plugin->main(m_host, hostArgs, getCurEdit, invokeMain, &record), 0);
    }
    // The host's own callback objects are gone; the plug-in holds one copy of each.
    QCOMPARE(token.use_count(), 3L);
    QObject *instance = WIDGET(QObject, m_host, "kwvplg");
    QCOMPARE(instance->parent(), m_host);
}

QList<QMainWindow *> TestPlugin::searchWindows() const
{
    QList<QMainWindow *> windows;
    for (QMainWindow *w : m_host->findChildren<QMainWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->objectName() == QLatin1String("FileSearchWin"))
            windows.append(w);
    }
    return windows;
}

// Looks for the window straight after trigger(), without running events, so the plug-in has to
// create it synchronously. Returns null for no window and also for more than one, so a caller's
// check covers duplicates too.
QMainWindow *TestPlugin::openWindow()
{
    m_action->trigger();
    const QList<QMainWindow *> windows = searchWindows();
    return windows.size() == 1 ? windows.first() : nullptr;
}

void TestPlugin::triggerOpensOneWindowAndTellsTheHost()
{
    // This is the first trigger of the run, so the window has to be built and announced. With a
    // window already open the count below would stay 0.
    m_calls.clear();
    QMainWindow *window = openWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(window->parent(), m_host);
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_calls[0].window, static_cast<QWidget *>(m_host));
    QCOMPARE(m_calls[0].code, HOST_ACTION_WINDOW_READY);
    QCOMPARE(m_calls[0].data, nullptr);

    // Further triggers reuse the open window and do not announce it again.
    QCOMPARE(openWindow(), window);
    QCOMPARE(openWindow(), window);
    QCOMPARE(m_calls.size(), 1);
}

void TestPlugin::triggerRestoresAMinimizedWindow_data()
{
    QTest::addColumn<bool>("wasMaximized");
    QTest::newRow("was normal") << false;
    QTest::newRow("was maximized") << true;
}

void TestPlugin::triggerRestoresAMinimizedWindow()
{
    QFETCH(bool, wasMaximized);
    QMainWindow *window = openWindow();
    QVERIFY(window);
    window->setWindowState(wasMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    // Adds the minimized flag on top of the earlier state, giving for example maximized and
    // minimized together. Restoring must clear just the minimized bit.
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    QVERIFY(window->isMinimized());

    QCOMPARE(openWindow(), window);
    QVERIFY(!window->isMinimized());
    // A restore that simply reset the state to normal would pass the first row and fail here on
    // the second.
    QCOMPARE(window->isMaximized(), wasMaximized);
    QVERIFY(window->isVisible());
    // The window stays open and is reused by the next row and the next test, so it goes back to
    // its normal state.
    window->setWindowState(Qt::WindowNoState);
}

void TestPlugin::closedWindowIsBuiltAfresh()
{
    QPointer<QMainWindow> window = openWindow();
    QVERIFY(window);
    auto *list = WIDGET(QTreeWidget, window, "treeWidget");
    // Marks the old window: if it were hidden and shown again instead of rebuilt, the count below
    // would be 1, not 0.
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("left over")}));

    m_calls.clear();
    QVERIFY(window->close());
    // WA_DeleteOnClose defers the deletion, so events have to run before the guarded pointer turns
    // null.
    QTRY_VERIFY(window.isNull());
    QVERIFY(searchWindows().isEmpty());

    QMainWindow *fresh = openWindow();
    QVERIFY(fresh);
    QCOMPARE(WIDGET(QTreeWidget, fresh, "treeWidget")->topLevelItemCount(), 0);
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_calls[0].code, HOST_ACTION_WINDOW_READY);
}

// The closed window is deleted only when control returns to the event loop; a trigger before
// that must not take it for the open one.
void TestPlugin::triggerInTheSamePassAsTheCloseOpensAWindow()
{
    QPointer<QMainWindow> closing = openWindow();
    QVERIFY(closing);
    // A pattern the closing window has recorded and not yet saved.
    QTemporaryDir searchDir;
    QVERIFY(searchDir.isValid());
    WIDGET(QLineEdit, closing, "searchDirLineEdit")->setText(searchDir.path());
    WIDGET(QCheckBox, closing, "isFileNameRegularMatch")->setChecked(true);
    WIDGET(QComboBox, closing, "fileNameRe")->setEditText(QStringLiteral("reopened"));
    clickSearch(closing);

    m_calls.clear();
    QVERIFY(closing->close());
    // No events run between close() and this trigger, so the closed window is still a child of the
    // host when the action fires.
    m_action->trigger();
    QTRY_VERIFY(closing.isNull());

    const QList<QMainWindow *> windows = searchWindows();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    QCOMPARE(m_calls.size(), 1);
    // The new window was built while the old one still existed, so the pattern must already have
    // been handed on by then, not at the old window's destruction.
    QCOMPARE(WIDGET(QComboBox, windows.first(), "fileNameRe")->itemText(0), QStringLiteral("reopened"));
    QCOMPARE(openWindow(), windows.first());
}

void TestPlugin::hostRefusesBadLibraries_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "/nonexistent/libfilesearch.so" << "cannot load the plug-in /nonexistent/libfilesearch.so";
    // The path macro is a string literal, so the compiler joins it with its neighbours into one
    // expected message.
    QTest::newRow("missing entry point") << FILESEARCH_HALF_PLUGIN_PATH
                                         << "the plug-in " FILESEARCH_HALF_PLUGIN_PATH " lacks the entry point KWV_PROC_MAIN";
}

void TestPlugin::hostRefusesBadLibraries()
{
    QFETCH(QString, library);
    QFETCH(QString, message);
    // Runs the host as a separate process, so that its exit code and error output can be checked
    // as a user would meet them.
    QProcess host;
    host.start(QStringLiteral(FILESEARCH_HOST_PATH), {QStringLiteral("--plugin"), library, QStringLiteral("--open")});
    // Also false when the host could not be started at all.
    QVERIFY(host.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 2);
    QVERIFY2(host.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
}

void TestPlugin::cleanupTestCase()
{
    // The plug-in's objects are children of the host window and must go before its code.
    delete m_host;
    m_plugin->release();
}

FILESEARCH_TEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
