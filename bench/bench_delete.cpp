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
    std::printf("deleted %d files in %lld ms (%.3f ms per file): %s\n", count, ms, double(ms) / count,
                qPrintable(statusText(win)));
    delete win;
    return yes.answered() ? 0 : 1;
}
