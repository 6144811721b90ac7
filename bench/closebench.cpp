// Times how long closing the search window holds the GUI thread while a slow search runs:
// from close() to the first event the application handles once the window is gone.
// Usage: closebench DIR PATTERN [--runs N] [--after MS]
// DIR and PATTERN as cancelbench prints them for its slow case (run it once to build the tree).

#include "filesearchwin.h"
#include "progresswin.h"
#include "searchwindow.h"
#include "testenvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Closing ends the walk within one file's test: the window must not seem to hang.
constexpr double CLOSE_TARGET_MS = 100;

// One search of DIR by PATTERN, closed after afterMs; returns close-to-next-event in ms, or
// -1 when no search was running at the close.
double closeOnce(const QString &dir, const QString &pattern, int afterMs)
{
    auto *win = new FileSearchWin;
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->show();
    WIDGET(QLineEdit, win, "searchDirLineEdit")->setText(dir);
    WIDGET(QCheckBox, win, "isFileNameRegularMatch")->setChecked(true);
    WIDGET(QComboBox, win, "fileNameRe")->setEditText(pattern);
    QElapsedTimer clock;
    qint64 closedNs = -1;
    qint64 nextNs = -1;
    QEventLoop loop;
    // Posted once the window is destroyed: it runs as soon as the GUI thread is free again.
    QObject::connect(win, &QObject::destroyed, [&] {
        QTimer::singleShot(0, [&] {
            nextNs = clock.nsecsElapsed();
            loop.quit();
        });
    });
    bool wasSearching = false;
    QTimer::singleShot(afterMs, [&] {
        wasSearching = win->findChild<ProgressWin *>() != nullptr;
        closedNs = clock.nsecsElapsed();
        win->close();
    });
    clock.start();
    QMetaObject::invokeMethod(WIDGET(QPushButton, win, "pushButton_3"), "click", Qt::QueuedConnection);
    loop.exec();
    return wasSearching ? (nextNs - closedNs) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The window saves its history on close: keep it out of the user's settings.
    TestEnvironment environment;
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: closebench DIR PATTERN [--runs N] [--after MS]\n";
        return 2;
    }
    int runs = 5;
    int afterMs = 500;
    for (int i = 3; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--after")
            afterMs = args[i + 1].toInt();
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = closeOnce(args[1], args[2], afterMs);
        if (ms < 0) {
            QTextStream(stderr) << "the search had ended (or never started) before the close\n";
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    out << "close to the next event, " << runs << " runs, closed " << afterMs
        << " ms after the click: median " << QString::number(times[times.size() / 2], 'f', 1)
        << " ms (min " << QString::number(times.front(), 'f', 1) << ", max "
        << QString::number(times.back(), 'f', 1) << "); target every run at most "
        << CLOSE_TARGET_MS << " ms: " << (times.back() <= CLOSE_TARGET_MS ? "met" : "MISSED")
        << Qt::endl;
    return 0;
}
