// The stand-in host as a program: what its desktop entry starts, and what it says its version is.
// Each case runs the built program in a child process, on whatever platform CTest chose.

#include "testenvironment.h"
#include "pluginabi.h"
#include "pluginloader.h"

#include <QProcess>
#include <QtTest>

namespace {
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the host to its end; a run that does not end by itself within the time fails the test.
bool runHost(const QStringList &arguments, const QProcessEnvironment &environment, Run *run)
{
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(FILESEARCH_HOST_PATH), arguments);
    if (!host.waitForFinished(30000)) {
        host.kill();
        host.waitForFinished();
        run->err = QString::fromLocal8Bit(host.readAllStandardError());
        return false;
    }
    run->exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run->out = QString::fromLocal8Bit(host.readAllStandardOutput());
    run->err = QString::fromLocal8Bit(host.readAllStandardError());
    return true;
}
} // namespace

class TestHost : public QObject
{
    Q_OBJECT

private slots:
    void windowsShown_data();
    void windowsShown();
    void versionIsThePluginsAndNeedsNoDisplay();
};

void TestHost::windowsShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    // The probe closes each window as it is shown: a run ends only if closing that window ends it.
    const QString probe = QStringLiteral("--print-and-close-windows");
    const QString half = QStringLiteral(FILESEARCH_HALF_PLUGIN_PATH);
    QTest::newRow("standalone: the search window alone")
        << QStringList{QStringLiteral("--standalone"), probe}
        << QStringList{QStringLiteral("shown FileSearchWin \"FileSearchWin\"")} << 0 << QString();
    QTest::newRow("default: the host window with its menu")
        << QStringList{probe} << QStringList{QStringLiteral("shown HostWindow \"Editor\"")} << 0 << QString();
    QTest::newRow("standalone with a library it must refuse")
        << QStringList{QStringLiteral("--standalone"), QStringLiteral("--plugin"), half, probe} << QStringList()
        << 2 << QStringLiteral("lacks the entry point");
}

void TestHost::windowsShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    Run run;
    QVERIFY2(runHost(arguments, QProcessEnvironment::systemEnvironment(), &run),
             qPrintable(QStringLiteral("the host did not end: ") + run.err));
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), shown);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
}

void TestHost::versionIsThePluginsAndNeedsNoDisplay()
{
    // A program that made its application first would abort here: X11 asked for, no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Run run;
    QVERIFY2(runHost({QStringLiteral("--version")}, environment, &run), qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
    const QStringList words = run.out.trimmed().split(QLatin1Char(' '));
    QCOMPARE(words.size(), 2);
    QCOMPARE(words[0], QStringLiteral("filesearch-host"));
    QCOMPARE(words[1], QStringLiteral(FILESEARCH_VERSION));

    // The packages carry the project's version; the host editor reads the plug-in's own.
    PluginLoader plugin(QStringLiteral(FILESEARCH_PLUGIN_PATH));
    QVERIFY2(plugin.load(), qPrintable(plugin.errorString()));
    HostPluginRecord record;
    QVERIFY(plugin.identify(&record));
    plugin.release();
    QCOMPARE(record.version, QStringLiteral("v") + words[1]);
}

FILESEARCH_TEST_GUILESS_MAIN(TestHost)
#include "tst_host.moc"
