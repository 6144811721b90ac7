#ifndef TESTENVIRONMENT_H
#define TESTENVIRONMENT_H

#include "tempdir.h"
#include "testhomes.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

// What every test program sets up before its application exists, so that a run by CTest and a
// run by hand are the same: the user's settings, data, cache and session bus stay out of reach,
// and a hung test function fails within a minute with its name.
class TestEnvironment
{
public:
    TestEnvironment()
        : m_home(TestHomes::newHomeTemplate())
    {
        if (!m_home.isValid()) {
            std::fprintf(stderr, "cannot make a private home for the test: %s\n",
                         qPrintable(m_home.errorString()));
            std::exit(2);
        }
        // The home too: a chooser or an opener that starts at home must not list the user's own.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Qt resolves these once, on first use: they must be in place before the application.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_home.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, QFile::encodeName(dir));
        }
        // The actions that reveal a file would otherwise reach the user's own file manager.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "60000");
    }

private:
    TempDir m_home;
};

// In place of QTEST_MAIN and QTEST_GUILESS_MAIN: the environment above outlives the application.
#define FILESEARCH_TEST_MAIN_WITH(AppClass, TestObject)                                        \
    int main(int argc, char *argv[])                                                          \
    {                                                                                         \
        TestEnvironment environment;                                                          \
        AppClass app(argc, argv);                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                              \
        TestObject tc;                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                            \
        return QTest::qExec(&tc, argc, argv);                                                 \
    }

#define FILESEARCH_TEST_MAIN(TestObject) FILESEARCH_TEST_MAIN_WITH(QApplication, TestObject)
#define FILESEARCH_TEST_GUILESS_MAIN(TestObject) FILESEARCH_TEST_MAIN_WITH(QCoreApplication, TestObject)

#endif
