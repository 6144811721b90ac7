// Times deleting the files of N checked rows through a shown search window.
// Usage: bench_delete [N]   (default 2000; run with QT_QPA_PLATFORM=offscreen where no display is)

#include "fileidentity.h"
#include "filesearchwin.h"
#include "resultrow.h"
#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    if (!dir.isValid() || count <= 0)
        return 1;

    auto *win = new FileSearchWin;
    win->show();
    if (!QTest::qWaitForWindowExposed(win))
        return 1;
    auto *list = win->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("file-%1.txt").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The identities a search would have recorded: without them nothing is deleted.
        CmpWalkFileInfo record;
        record.filePath = path;
        record.entry = entryIdentityOf(path);
        record.dir = dirIdentityOf(path);
        QTreeWidgetItem *row = ResultRow::make(record);
        row->setCheckState(0, Qt::Checked);
        list->addTopLevelItem(row);
    }
    QCoreApplication::processEvents();

    ModalAnswerer yes(QMessageBox::Yes);
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(win, "on_delSelectedFiles");
    const qint64 ms = timer.elapsed();
    std::printf("deleted %d files in %lld ms (%.3f ms per file): %s\n", count, ms, double(ms) / count,
                qPrintable(win->findChild<QStatusBar *>()->currentMessage()));
    delete win;
    return yes.answered() ? 0 : 1;
}
