// Times deleting the files of N checked rows through a shown search window.
// Usage: bench_delete [N]   (default 2000; run with QT_QPA_PLATFORM=offscreen where no display is)

#include "filesearchwin.h"
#include "fixturefiles.h"
#include "modalanswerer.h"
#include "resultcolumn.h"
#include "testenvironment.h"
#include "resultrows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// A thousand checked files gone within a second behind the progress dialog: each costs a few
// opens and stats to check its identity, a removal and a row's Comment.
constexpr double PER_FILE_TARGET_MS = 1.0;

int main(int argc, char *argv[])
{
    // The window keeps its history in the user's settings: a run must not change them.
    TestEnvironment environment;
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    if (!dir.isValid() || count <= 0)
        return 1;

    auto *win = new FileSearchWin;
    win->show();
    if (!QTest::qWaitForWindowExposed(win))
        return 1;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("file-%1.txt").arg(i));
        if (!makeFile(path))
            return 1;
        addResultRow(win, path)->setCheckState(ResultColumn::Path, Qt::Checked);
    }
    QCoreApplication::processEvents();

    ModalAnswerer yes(QMessageBox::Yes);
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(win, "on_delSelectedFiles");
    const qint64 ms = timer.elapsed();
    const int left = int(QDir(dir.path()).entryList(QDir::Files).size());
    const double perFile = double(ms) / count;
    std::printf("deleted %d files in %lld ms (%.3f ms per file): %s\n", count, ms, perFile,
                qPrintable(statusText(win)));
    std::printf("files left %d (target none); per file at most %.1f ms: %s\n", left,
                PER_FILE_TARGET_MS, left == 0 && perFile <= PER_FILE_TARGET_MS ? "met" : "MISSED");
    delete win;
    return yes.answered() && left == 0 ? 0 : 1;
}
