// Dragging found files out of the result list: what the drag offers (file URLs that keep the
// names' bytes, the paths as text, copying only), which rows go, and which presses start one.

#include "testenvironment.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "resultcolumn.h"
#include "resultdrag.h"
#include "resultrows.h"
#include "searchwindow.h"
#include "scopedenvironment.h"

#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>
#include <QTextCodec>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

QByteArrayList uriLines(const QMimeData &data)
{
    QByteArrayList lines = data.data(QStringLiteral("text/uri-list")).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestResultDrag : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void offeredFilesKeepTheirNames_data();
    void offeredFilesKeepTheirNames();
    void checkedRowTakesAllCheckedRows_data();
    void checkedRowTakesAllCheckedRows();
    void relativePathsBecomeURLsFromTheRoot();
    void pressesAndDrags_data();
    void pressesAndDrags();
};

void TestResultDrag::cleanup()
{
    QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestResultDrag::offeredFilesKeepTheirNames_data()
{
    QTest::addColumn<QByteArray>("name"); // the name's bytes on disk
    QTest::addColumn<QByteArray>("codec"); // the locale's encoding while the name is found

    QTest::newRow("spaces") << QByteArray("annual report 2024.txt") << QByteArray("UTF-8");
    QTest::newRow("percent signs, one that looks encoded") << QByteArray("100% %41 done.txt") << QByteArray("UTF-8");
    QTest::newRow("a newline") << QByteArray("two\nlines.txt") << QByteArray("UTF-8");
    QTest::newRow("URL syntax") << QByteArray("a#b?c=d&e;f.txt") << QByteArray("UTF-8");
    QTest::newRow("UTF-8 letters") << QByteArray("gr\xc3\xbc\xc3\x9f" "e.txt") << QByteArray("UTF-8");
    // Found where names are Latin-1; as UTF-8 these bytes are no text.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("caf\xe9 \xff.txt") << QByteArray("ISO-8859-1");
}

// Each file is found by a search, so its row holds the path as the walk makes it; the URL the
// drag offers must lead back to the same bytes, whatever the name holds.
void TestResultDrag::offeredFilesKeepTheirNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, codec);
    QTextCodec *previous = QTextCodec::codecForLocale();
    const auto restore = qScopeGuard([previous] { QTextCodec::setCodecForLocale(previous); });
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec));
    TempDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes = QFile::encodeName(dir.path()) + '/' + name;
    const int fd = ::open(bytes.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    FileSearchWin win;
    prepareSearch(&win, dir.path(), QString());
    WIDGET(QCheckBox, &win, "isFileSuffixType")->setChecked(false);
    WIDGET(QCheckBox, &win, "isFileSizeGreaterThan")->setChecked(false);
    WIDGET(QCheckBox, &win, "isFileNameRegularMatch")->setChecked(true);
    WIDGET(QComboBox, &win, "fileNameRe")->setEditText(QStringLiteral("."));
    clickSearch(&win);
    QTreeWidget *list = resultList(&win);
    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem *row = list->topLevelItem(0);
    const QString path = row->toolTip(ResultColumn::Path);
    QCOMPARE(QFile::encodeName(path), bytes);

    const std::unique_ptr<QMimeData> data(ResultDrag::mimeData(ResultDrag::draggedPaths(list, row)));
    QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
    QCOMPARE(data->text(), path);
    const QByteArrayList lines = uriLines(*data);
    QCOMPARE(lines.size(), 1);
    QByteArray url = lines.first();
    QVERIFY2(url.endsWith('\r'), url.constData());
    url.chop(1);
    // One line of plain ASCII, without blanks: every other byte is percent-encoded.
    for (const char c : url)
        QVERIFY2(c > ' ' && c < 0x7f, url.constData());
    QVERIFY2(url.startsWith("file:///"), url.constData());
    const QByteArray named = QByteArray::fromPercentEncoding(url.mid(int(strlen("file://"))));
    QCOMPARE(named, bytes);
    QVERIFY(::access(named.constData(), F_OK) == 0);
}

void TestResultDrag::checkedRowTakesAllCheckedRows_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<QStringList>("offered");
    // Rows a, b, c, d; b and d are checked.
    QTest::newRow("an unchecked row goes alone") << 2 << QStringList{"/data/c.txt"};
    QTest::newRow("a checked row takes every checked row, in list order") << 3
                                                                        << QStringList{"/data/b.txt", "/data/d.txt"};
}

void TestResultDrag::checkedRowTakesAllCheckedRows()
{
    QFETCH(int, dragged);
    QFETCH(QStringList, offered);
    FileSearchWin win;
    for (const QString name : {"a", "b", "c", "d"}) {
        QTreeWidgetItem *row = addResultRow(&win, "/data/" + name + ".txt");
        row->setCheckState(ResultColumn::Path, name == "b" || name == "d" ? Qt::Checked : Qt::Unchecked);
    }
    QTreeWidget *list = resultList(&win);
    const QStringList paths = ResultDrag::draggedPaths(list, list->topLevelItem(dragged));
    QCOMPARE(paths, offered);
    const std::unique_ptr<QMimeData> data(ResultDrag::mimeData(paths));
    QCOMPARE(data->text(), offered.join('\n'));
    QByteArrayList expected;
    for (const QString &path : offered)
        expected << "file://" + path.toUtf8() + '\r';
    QCOMPARE(uriLines(*data), expected);
}

// A folder typed as a relative path gives rows with relative paths; their URLs start at the
// root, from the folder the search ran in.
void TestResultDrag::relativePathsBecomeURLsFromTheRoot()
{
    const std::unique_ptr<QMimeData> data(ResultDrag::mimeData({QStringLiteral("docs/../a b.txt")}));
    const QByteArray expected = "file://" + QDir::currentPath().toUtf8().toPercentEncoding("/") + "/docs/../a%20b.txt\r";
    QCOMPARE(uriLines(*data), QByteArrayList{expected});
}

void TestResultDrag::pressesAndDrags_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("distance"); // moved along the list, in units of the drag distance
    QTest::addColumn<bool>("drags");
    QTest::addColumn<bool>("menu");

    QTest::newRow("left press, moved past the drag distance") << Qt::LeftButton << 3 << true << false;
    QTest::newRow("left press, moved less than the drag distance") << Qt::LeftButton << 0 << false << false;
    QTest::newRow("right press, moved past the drag distance") << Qt::RightButton << 3 << false << true;
}

// Offscreen a drag returns at once, with nothing dropped: what shows is the drag object, which
// goes only once events run, and what the press did as it always has.
void TestResultDrag::pressesAndDrags()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, distance);
    QFETCH(bool, drags);
    QFETCH(bool, menu);
    // No opener: a drag that opened the file would say so in the status bar.
    TempDir noTools;
    QVERIFY(noTools.isValid());
    const ScopedEnvironment pathVariable("PATH", QFile::encodeName(noTools.path()));

    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QTreeWidget *list = resultList(&win);
    for (int i = 0; i < 5; ++i)
        addResultRow(&win, QStringLiteral("/data/row %1.txt").arg(i));
    QTreeWidgetItem *pressed = list->topLevelItem(1);
    const QPoint from = list->visualItemRect(pressed).center();
    // Down the list, over the rows below: a move that reached the list would make them current.
    const int step = qMax(1, distance * QApplication::startDragDistance());
    const QPoint to = from + QPoint(0, distance == 0 ? QApplication::startDragDistance() / 2 : step);
    QVERIFY(list->itemAt(to) != pressed || distance == 0);

    QTest::mousePress(list->viewport(), button, {}, from);
    const auto release = qScopeGuard([&] { QTest::mouseRelease(list->viewport(), button, {}, to); });
    // A move with the button held, as the window system reports it.
    QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);

    auto *drag = list->findChild<QDrag *>();
    QCOMPARE(bool(drag), drags);
    if (drag) {
        QCOMPARE(drag->supportedActions(), Qt::CopyAction);
        QCOMPARE(drag->defaultAction(), Qt::CopyAction);
        QCOMPARE(drag->mimeData()->text(), pressed->toolTip(ResultColumn::Path));
        QCOMPARE(list->currentItem(), pressed);
    }
    auto *popup = win.findChild<QMenu *>();
    QCOMPARE(popup && popup->isVisible(), menu);
    if (popup)
        popup->close();
    // The press's rules hold whether or not it became a drag; a drag opens nothing.
    QCOMPARE(statusText(&win), menu ? QString() : pressed->toolTip(ResultColumn::Path));
}

FILESEARCH_TEST_MAIN(TestResultDrag)
#include "tst_resultdrag.moc"
