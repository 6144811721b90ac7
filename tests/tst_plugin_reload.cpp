// A host that unloads the plug-in and loads it again, at another address, can still search.

#include "testenvironment.h"
#include "pluginabi.h"
#include "pluginloader.h"
#include "searchwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <dlfcn.h>
#include <sys/mman.h>

class TestPluginReload : public QObject
{
    Q_OBJECT

private slots:
    void searchAfterReload();

private:
    // Loads the plug-in, searches dir for *.txt through its window and unloads it again.
    // Returns the status text; base receives the address the library was loaded at.
    QString searchOnce(const QString &dir, void **base);
};

QString TestPluginReload::searchOnce(const QString &dir, void **base)
{
    PluginLoader plugin(QStringLiteral(FILESEARCH_PLUGIN_PATH));
    if (!plugin.load())
        return plugin.errorString();
    Dl_info info{};
    dladdr(reinterpret_cast<void *>(plugin.main), &info);
    *base = info.dli_fbase;

    auto *host = new QMainWindow;
    auto *action = new QAction(QStringLiteral("File Search"), host);
    QString status;
    {
        HostPluginRecord record;
        plugin.identify(&record);
        record.action = action;
        QStringList hostArgs;
        plugin.main(
            host, hostArgs, [](QWidget *) -> QsciScintilla * { return nullptr; },
            [](QWidget *, int, void *) { return true; }, &record);
    }
    action->trigger();
    if (auto *window = host->findChild<QMainWindow *>(QStringLiteral("FileSearchWin"))) {
        search(window, dir);
        status = statusText(window);
    }
    delete host;
    plugin.release();
    return status;
}

void TestPluginReload::searchAfterReload()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    void *firstBase = nullptr;
    QCOMPARE(searchOnce(dir.path(), &firstBase), QStringLiteral("Found 1 files ."));
    // Nothing of the unloaded library may stay behind in Qt's process-wide registry.
    QCOMPARE(QMetaType::type("CmpWalkFileInfo*"), int(QMetaType::UnknownType));

    // Keep the old place taken, so that the second load lands elsewhere and stale pointers
    // into the first one fault instead of happening to work.
    void *reserved = mmap(firstBase, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    QVERIFY(reserved != MAP_FAILED);
    void *secondBase = nullptr;
    QCOMPARE(searchOnce(dir.path(), &secondBase), QStringLiteral("Found 1 files ."));
    QVERIFY(secondBase != firstBase);
    munmap(reserved, 4096);
}

FILESEARCH_TEST_MAIN(TestPluginReload)
#include "tst_plugin_reload.moc"
