// Result rows made from records, sorting by each header section, check all/none and Clear.

#include "testenvironment.h"
#include "filehelpers.h"
#include "filesearchwin.h"
#include "hiddencharacters.h"
#include "otheruser.h"
#include "resultcolumn.h"
#include "tempdir.h"
#include "qtreewidgetsortitem.h"
#include "searchfiledata.h"
#include "resultrow.h"
#include "resultrows.h"
#include "rowarrangement.h"
#include "searchwindow.h"
#include "workerblocker.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QImage>
#include <QRandomGenerator>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace {
struct Rec
{
    QString path;
    qint64 size;
    QDateTime create; // invalid: the file system reports none
    QDateTime modify;
};

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("yy/MM/dd hh:mm:ss")) : QString();
}

// Two long paths whose shortened texts are the same: only the middle part differs.
const QString LONG_A = QStringLiteral("/data/mmmmmmmmmm/AAA/") + QString(70, QLatin1Char('z'));
const QString LONG_C = QStringLiteral("/data/mmmmmmmmmm/ccc/") + QString(70, QLatin1Char('z'));

// Arrival order r0..r3. Keys are picked so that each column orders them differently,
// and so that ordering by display text would give a different answer than by the raw key
// ("99/..." is 1999, earlier than "23/...").
const QList<Rec> RECORDS = {
    {LONG_A, 2048, at(2023, 5, 1, 10), at(2022, 1, 1)},
    {LONG_C, 1100, at(1999, 1, 1), at(1998, 12, 31)},
    {QStringLiteral("/a/B"), 0, QDateTime(), at(2023, 1, 1)},
    {QStringLiteral("/a/b"), 5, at(2023, 5, 1, 10), at(2024, 6, 30, 23, 59, 59)},
};

CmpWalkFileInfo *recordFor(const QString &path)
{
    auto *record = new CmpWalkFileInfo;
    record->filePath = path;
    record->modifyTime = QStringLiteral("24/01/01 12:00:00");
    return record;
}


void fill(FileSearchWin &win)
{
    for (const Rec &r : RECORDS) {
        auto *record = new CmpWalkFileInfo;
        record->filePath = r.path;
        record->fileSize = r.size;
        record->createTime = timeText(r.create);
        record->modifyTime = timeText(r.modify);
        record->createMSecs = r.create.isValid() ? r.create.toMSecsSinceEpoch() : 0;
        record->modifyMSecs = r.modify.toMSecsSinceEpoch();
        deliver(&win, record);
    }
    auto *end = new CmpWalkFileInfo;
    end->fileSize = -1;
    deliver(&win, end);
}

QList<int> rowOrder(QTreeWidget *tree)
{
    QList<int> order;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString path = tree->topLevelItem(i)->toolTip(ResultColumn::Path);
        for (int r = 0; r < RECORDS.size(); ++r) {
            if (RECORDS[r].path == path)
                order << r;
        }
    }
    return order;
}

void clickSection(QHeaderView *header, int section)
{
    const QPoint pos(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                     header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}
// Watches, in the worker thread, for the end marker of the walk a test held back: the test
// must take that record in before the window goes, or it would leak.
class HeldWalkEnd
{
public:
    explicit HeldWalkEnd(FileSearchWin *win)
        : m_connection(QObject::connect(
              win->searchWorker(), &SearchFileData::s_foundFile, win->searchWorker(),
              [this](CmpWalkFileInfo *record) {
                  if (record->fileSize == -1)
                      m_ended = true;
              },
              Qt::DirectConnection))
    {
    }
    ~HeldWalkEnd() { QObject::disconnect(m_connection); }
    HeldWalkEnd(const HeldWalkEnd &) = delete;
    HeldWalkEnd &operator=(const HeldWalkEnd &) = delete;

    bool ended() const { return m_ended; }

private:
    std::atomic<bool> m_ended{false};
    QMetaObject::Connection m_connection;
};

// The list holds count rows named by stem and their number, in that order: every step-th
// and the last are compared. The caller returns when QTest::currentTestFailed().
void verifyRowsInOrder(QTreeWidget *tree, const QString &stem, int count, int step)
{
    QCOMPARE(tree->topLevelItemCount(), count);
    for (int i = 0; i < count; i += step)
        QCOMPARE(tree->topLevelItem(i)->toolTip(ResultColumn::Path), stem.arg(i));
    QCOMPARE(tree->topLevelItem(count - 1)->toolTip(ResultColumn::Path), stem.arg(count - 1));
}

// A row shows and keys the file of `record`: its paths, texts (the size text as `sizeText`), sort
// keys and directory. The caller checks QTest::currentTestFailed() afterwards.
void verifyRowHoldsRecord(const QTreeWidgetItem *row, const CmpWalkFileInfo &record, const QString &sizeText)
{
    QCOMPARE(row->toolTip(ResultColumn::Path), record.filePath);
    QCOMPARE(row->text(ResultColumn::Path), getShortFilePath(record.filePath));
    QCOMPARE(row->text(ResultColumn::Size), sizeText);
    QCOMPARE(row->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).toLongLong(), record.fileSize);
    QCOMPARE(row->text(ResultColumn::Created), record.createTime);
    QCOMPARE(row->text(ResultColumn::Modified), record.modifyTime);
    qint64 msecs = 0;
    QCOMPARE(ResultRow::timeKey(row, ResultColumn::Created, &msecs), !record.createTime.isEmpty());
    QCOMPARE(msecs, record.createMSecs);
    QVERIFY(ResultRow::timeKey(row, ResultColumn::Modified, &msecs));
    QCOMPARE(msecs, record.modifyMSecs);
    QCOMPARE(ResultRow::dirIdentity(row), record.dir);
}

} // namespace

class TestResultList : public QObject
{
    Q_OBJECT
private slots:
    void rowsFromRecords();
    void sortByHeader_data();
    void sortByHeader();
    void checkAllNoneAndClear();
    void checkAllNoneLeaveOtherStates();
    void checkBoxOfARowToggles();
    void sortByPathMatchesStringCompare();
    void longBacklogEndsWithEveryRow();
    void backlogAtTheEndMarkerEndsTheSearch_data();
    void backlogAtTheEndMarkerEndsTheSearch();
    void streamedSearchEndsWithEveryRow_data();
    void streamedSearchEndsWithEveryRow();
    void toolTipShowsPathAsPlainText_data();
    void toolTipShowsPathAsPlainText();
    void rowReadsBackWhatItWasMadeFrom_data();
    void rowReadsBackWhatItWasMadeFrom();
    void sortOfManyRowsFollowsTheRelation_data();
    void sortOfManyRowsFollowsTheRelation();
    void sortKeepsEachRowWholeAndTheSelectionOnItsFile_data();
    void sortKeepsEachRowWholeAndTheSelectionOnItsFile();
    void rowsReadBackThroughSortsDeletionsAndClear();
    void rowTouchedWhileFilesMoveHoldsItsNewFile_data();
    void rowTouchedWhileFilesMoveHoldsItsNewFile();
    void pathSortWithoutThreadsToSpare();
};

void TestResultList::rowsFromRecords()
{
    FileSearchWin win;
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    fill(win);

    QCOMPARE(tree->topLevelItemCount(), RECORDS.size());
    for (int i = 0; i < RECORDS.size(); ++i) {
        const Rec &r = RECORDS[i];
        QTreeWidgetItem *item = tree->topLevelItem(i);
        QCOMPARE(item->type(), 1000);
        QVERIFY(dynamic_cast<QTreeWidgetSortItem *>(item));
        QCOMPARE(item->childCount(), 0);
        QCOMPARE(item->text(ResultColumn::Path), r.path.size() > 80 ? r.path.left(15) + " ... " + r.path.right(60) : r.path);
        QCOMPARE(item->toolTip(ResultColumn::Path), r.path);
        QCOMPARE(item->data(ResultColumn::Path, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(item->data(ResultColumn::Size, Qt::UserRole + 1).type(), QVariant::LongLong);
        QCOMPARE(item->data(ResultColumn::Size, Qt::UserRole + 1).toLongLong(), r.size);
        QCOMPARE(item->text(ResultColumn::Created), timeText(r.create));
        QCOMPARE(item->text(ResultColumn::Modified), timeText(r.modify));
        QCOMPARE(item->text(ResultColumn::Comment), QString());
        QVERIFY(item->toolTip(ResultColumn::Size).isEmpty());
    }
    QCOMPARE(tree->topLevelItem(0)->text(ResultColumn::Size), QStringLiteral("2.00 KB"));
    QCOMPARE(tree->topLevelItem(2)->text(ResultColumn::Size), QStringLiteral("0"));
}

void TestResultList::sortByHeader_data()
{
    QTest::addColumn<int>("presortSection");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<int>>("expected");

    // One click on a fresh header shows ascending, the second descending. The relation is
    // inverted, so "ascending" lists the greatest key first; equal keys keep their order.
    QTest::newRow("path ascending: by full path, case-insensitive, equal ones stable")
        << -1 << 0 << 1 << QList<int>{1, 0, 2, 3};
    QTest::newRow("path descending") << -1 << 0 << 2 << QList<int>{2, 3, 0, 1};
    QTest::newRow("size ascending: largest stored byte count first") << -1 << 1 << 1 << QList<int>{0, 1, 3, 2};
    QTest::newRow("size descending") << -1 << 1 << 2 << QList<int>{2, 3, 1, 0};
    QTest::newRow("create ascending: by instant, 1999 before 2023, none least, equal ones stable")
        << -1 << 2 << 1 << QList<int>{0, 3, 1, 2};
    QTest::newRow("create descending") << -1 << 2 << 2 << QList<int>{2, 1, 0, 3};
    QTest::newRow("modify ascending: 98/12/31 is the earliest") << -1 << 3 << 1 << QList<int>{3, 2, 0, 1};
    QTest::newRow("modify descending") << -1 << 3 << 2 << QList<int>{1, 0, 2, 3};
    QTest::newRow("comment keeps the order a size sort left") << 1 << 4 << 1 << QList<int>{0, 1, 3, 2};
}

void TestResultList::sortByHeader()
{
    QFETCH(int, presortSection);
    QFETCH(int, section);
    QFETCH(int, clicks);
    QFETCH(QList<int>, expected);

    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    fill(win);
    QHeaderView *header = tree->header();
    // Sections are sized to the 80-character paths by a delayed layout; click only after it.
    QTRY_VERIFY(header->sectionSize(ResultColumn::Path) > 300);
    if (presortSection >= 0)
        clickSection(header, presortSection);
    for (int i = 0; i < clicks; ++i)
        clickSection(header, section);

    QCOMPARE(rowOrder(tree), expected);
    QCOMPARE(QTreeWidgetSortItem::s_sortType, section);
    QCOMPARE(header->sortIndicatorSection(), section);
    QCOMPARE(header->sortIndicatorOrder(), clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TestResultList::checkAllNoneAndClear()
{
    FileSearchWin win;
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    QVERIFY(QMetaObject::invokeMethod(&win, "on_selectAll")); // empty list: nothing to do
    fill(win);
    tree->topLevelItem(1)->setCheckState(ResultColumn::Path, Qt::Checked);

    QVERIFY(QMetaObject::invokeMethod(&win, "on_selectAll"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QCOMPARE(tree->topLevelItem(i)->checkState(ResultColumn::Path), Qt::Checked);
    QVERIFY(QMetaObject::invokeMethod(&win, "on_selectNone"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QCOMPARE(tree->topLevelItem(i)->checkState(ResultColumn::Path), Qt::Unchecked);

    tree->header()->setSortIndicator(ResultColumn::Size, Qt::DescendingOrder);
    QTest::mouseClick(WIDGET(QWidget, &win, "pushButton_4"), Qt::LeftButton);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(tree->header()->sortIndicatorSection(), 1);
    QCOMPARE(tree->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(QTreeWidgetSortItem::s_sortType, 1);
}

void TestResultList::checkAllNoneLeaveOtherStates()
{
    FileSearchWin win;
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    fill(win);
    tree->topLevelItem(0)->setCheckState(ResultColumn::Path, Qt::PartiallyChecked);
    tree->topLevelItem(3)->setCheckState(ResultColumn::Path, Qt::PartiallyChecked);
    QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);

    // Only rows reading 0 become 2, and the view learns of every row that changed.
    QVERIFY(QMetaObject::invokeMethod(&win, "on_selectAll"));
    const QList<Qt::CheckState> afterAll{Qt::PartiallyChecked, Qt::Checked, Qt::Checked, Qt::PartiallyChecked};
    for (int i = 0; i < afterAll.size(); ++i)
        QCOMPARE(tree->topLevelItem(i)->checkState(ResultColumn::Path), afterAll[i]);
    QVERIFY(!changed.isEmpty());
    for (int row : {1, 2}) {
        const bool announced = std::any_of(changed.begin(), changed.end(), [row](const QList<QVariant> &args) {
            return args.at(0).toModelIndex().row() <= row && args.at(1).toModelIndex().row() >= row;
        });
        QVERIFY2(announced, qPrintable(QStringLiteral("row %1 changed unannounced").arg(row)));
    }

    // Only rows reading 2 become 0.
    QVERIFY(QMetaObject::invokeMethod(&win, "on_selectNone"));
    const QList<Qt::CheckState> afterNone{Qt::PartiallyChecked, Qt::Unchecked, Qt::Unchecked, Qt::PartiallyChecked};
    for (int i = 0; i < afterNone.size(); ++i)
        QCOMPARE(tree->topLevelItem(i)->checkState(ResultColumn::Path), afterNone[i]);
}

void TestResultList::checkBoxOfARowToggles()
{
    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    fill(win);
    const QModelIndex cell = tree->model()->index(1, ResultColumn::Path);
    QTRY_VERIFY(!tree->visualRect(cell).isEmpty());
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QPoint box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).center();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QCOMPARE(tree->topLevelItem(1)->checkState(ResultColumn::Path), Qt::Checked);
    QCOMPARE(tree->topLevelItem(0)->checkState(ResultColumn::Path), Qt::Unchecked);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QCOMPARE(tree->topLevelItem(1)->checkState(ResultColumn::Path), Qt::Unchecked);
}

void TestResultList::sortByPathMatchesStringCompare()
{
    // Paths that share long beginnings, differ only in case, end early, or hold letters beyond
    // ASCII whose case folding is not A-Z to a-z.
    const QStringList paths{
        QStringLiteral("/srv/share/projects/alpha/src/Main.cpp"), QStringLiteral("/srv/share/projects/alpha/src/main.cpp"),
        QStringLiteral("/srv/share/projects/alpha/src/main.c"), QStringLiteral("/srv/share/projects/ALPHA/src/util.cpp"),
        QStringLiteral("/srv/share/projects/alpha"), QStringLiteral("/srv/share/projects/beta/readme.txt"),
        QStringLiteral("/srv/share/projects/\u00c9t\u00e9/a.txt"), QStringLiteral("/srv/share/projects/\u00e9t\u00e9/b.txt"),
        QStringLiteral("/srv/share/projects/\u03a3igma/c.txt"), QStringLiteral("/srv/share/projects/\u03c3igma/c.txt"),
        QStringLiteral("/srv/share/projects/stra\u00dfe/d.txt"), QStringLiteral("/srv/share/projects/Zeta/e.txt"),
        QStringLiteral("/srv/share/projects/_x/f.txt"), QStringLiteral("/srv/share/projects/alpha/src/main.cpp"),
    };
    for (const bool descending : {false, true}) {
        FileSearchWin win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
        for (const QString &path : paths)
            deliver(&win, recordFor(path));
        deliver(&win, endMarker());
        QCOMPARE(tree->topLevelItemCount(), paths.size());
        QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(tree->header()->sectionViewportPosition(0) + 5, tree->header()->height() / 2));
        if (descending)
            QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(tree->header()->sectionViewportPosition(0) + 5, tree->header()->height() / 2));
        QCOMPARE(tree->header()->sortIndicatorOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);

        // The described relation, applied to the strings themselves by a stable sort.
        QStringList expected = paths;
        std::stable_sort(expected.begin(), expected.end(), [descending](const QString &a, const QString &b) {
            const int order = QString::compare(a, b, Qt::CaseInsensitive);
            return descending ? order < 0 : order > 0;
        });
        QStringList shown;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            shown << tree->topLevelItem(i)->toolTip(ResultColumn::Path);
        QCOMPARE(shown, expected);
    }
}

void TestResultList::longBacklogEndsWithEveryRow()
{
    // More records than are made into rows at once when the end marker comes.
    FileSearchWin win;
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    const int count = 7000;
    for (int i = 0; i < count; ++i)
        deliver(&win, recordFor(QStringLiteral("/backlog/file%1.txt").arg(i)));
    deliver(&win, endMarker());
    QTRY_COMPARE(tree->topLevelItemCount(), count);
    for (int i = 0; i < count; i += 997)
        QCOMPARE(tree->topLevelItem(i)->toolTip(ResultColumn::Path), QStringLiteral("/backlog/file%1.txt").arg(i));
}

void TestResultList::backlogAtTheEndMarkerEndsTheSearch_data()
{
    QTest::addColumn<int>("count");
    // More than one batch waits, and one slice makes rows of all of it.
    QTest::newRow("just over a batch") << 2500;
    // Several slices, and the pass after the last hand-over is left to the relayout.
    QTest::newRow("long list") << 30000;
}

void TestResultList::backlogAtTheEndMarkerEndsTheSearch()
{
    // Every record and the end marker reach the search's wait in one pass, none made into a row
    // yet: the search must still end, with every row in the order found.
    QFETCH(int, count);
    FileSearchWin win;
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    prepareSearch(&win, empty.path());
    WorkerBlocker blocker(&win); // the real walk waits: only these records arrive
    QTimer::singleShot(0, &win, [&win, count] {
        // Queued, as the worker's records come; all are delivered by the wait's next pass.
        for (int i = 0; i < count; ++i)
            QMetaObject::invokeMethod(&win, "on_foundFile", Qt::QueuedConnection,
                                      Q_ARG(CmpWalkFileInfo *, recordFor(QStringLiteral("/queued/file%1.txt").arg(i))));
        QMetaObject::invokeMethod(&win, "on_foundFile", Qt::QueuedConnection, Q_ARG(CmpWalkFileInfo *, endMarker()));
    });
    clickSearch(&win); // returns once the search has ended
    verifyRowsInOrder(WIDGET(QTreeWidget, &win, "treeWidget"), QStringLiteral("/queued/file%1.txt"), count, 499);
    if (QTest::currentTestFailed())
        return;
    HeldWalkEnd heldWalk(&win);
    blocker.release();
    QTRY_VERIFY(heldWalk.ended());
    QCoreApplication::processEvents();
}

void TestResultList::streamedSearchEndsWithEveryRow_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("short list") << 5000;
    // Long enough that the pass after a hand-over is left to the list's relayout.
    QTest::newRow("long list") << 30000;
}

void TestResultList::streamedSearchEndsWithEveryRow()
{
    // Records flood in through the worker's own queued signal while the real walk is held:
    // the search must end, with every row in the list in the order found.
    QFETCH(int, count);
    FileSearchWin win;
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    prepareSearch(&win, empty.path());
    SearchFileData emitter;
    QObject::connect(&emitter, SIGNAL(s_foundFile(CmpWalkFileInfo *)), &win,
                     SLOT(on_foundFile(CmpWalkFileInfo *)), Qt::QueuedConnection);
    HeldWalkEnd heldWalk(&win);
    WorkerBlocker blocker(&win);
    std::thread feeder([&emitter, count] {
        for (int i = 0; i < count; ++i)
            emit emitter.s_foundFile(recordFor(QStringLiteral("/stream/file%1.txt").arg(i)));
        emit emitter.s_foundFile(endMarker());
    });
    clickSearch(&win); // returns once the search has ended
    feeder.join();
    verifyRowsInOrder(WIDGET(QTreeWidget, &win, "treeWidget"), QStringLiteral("/stream/file%1.txt"), count, 997);
    if (QTest::currentTestFailed())
        return;
    blocker.release();
    QTRY_VERIFY(heldWalk.ended());
    QCoreApplication::processEvents();
}

void TestResultList::toolTipShowsPathAsPlainText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a tag") << QStringLiteral("<b>bold.txt");
    QTest::newRow("entities") << QStringLiteral("a&lt;b&gt;.txt");
    QTest::newRow("an image") << QStringLiteral("<img src=\"x.png\">.txt");
    QTest::newRow("a newline") << QStringLiteral("two\nlines.txt");
    QTest::newRow("paragraph and line separators") << HiddenCharacters::forgedLine();
    QTest::newRow("a right-to-left override") << HiddenCharacters::overriddenSuffix();
    QTest::newRow("isolates and zero-width characters") << HiddenCharacters::invisible();
}

void TestResultList::toolTipShowsPathAsPlainText()
{
    QFETCH(QString, name);
    // The working folder holds the image the name points at: a tool tip taken for markup
    // would load it from there.
    TempDir dir;
    QVERIFY(dir.isValid());
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(dir.filePath(QStringLiteral("x.png"))));
    const QString previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto restoreDir = qScopeGuard([&previousDir] { QDir::setCurrent(previousDir); });

    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    const QString path = dir.filePath(name);
    deliver(&win, recordFor(path));
    deliver(&win, endMarker());
    QTreeWidgetItem *row = tree->topLevelItem(0);
    QVERIFY(row);
    QCOMPARE(row->toolTip(ResultColumn::Path), path); // the data the actions read stays exact
    QCOMPARE(row->text(ResultColumn::Path), visibleText(path));
    QCOMPARE(HiddenCharacters::firstHiddenIn(row->text(ResultColumn::Path)), -1);

    // The path's cell has a place once the view has laid the list out.
    const QModelIndex cell = tree->model()->index(0, ResultColumn::Path);
    QTRY_VERIFY(!tree->visualRect(cell).isEmpty());
    const QPoint at = tree->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QLabel *label = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            label = qobject_cast<QLabel *>(widget);
    }
    QVERIFY(label);
    // What the label shows: it reads its text as markup when Qt guesses markup.
    QTextDocument shown;
    if (Qt::mightBeRichText(label->text()))
        shown.setHtml(label->text());
    else
        shown.setPlainText(label->text());
    QToolTip::hideText();
    QCOMPARE(shown.toPlainText(), visibleText(path));
    QCOMPARE(shown.blockCount(), 1);
    QCOMPARE(HiddenCharacters::firstHiddenIn(shown.toRawText()), -1);
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            QVERIFY2(!fragment.fragment().charFormat().isImageFormat(), "the tool tip shows an image");
    }
}

void TestResultList::rowReadsBackWhatItWasMadeFrom_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("createTime");
    QTest::addColumn<qint64>("createMSecs");
    QTest::addColumn<qint64>("modifyMSecs");
    QTest::addColumn<quint64>("entryDevice");
    QTest::addColumn<quint64>("dirDevice");

    const QString plain = QStringLiteral("/home/someone/work/report.txt");
    const QString accented = QStringLiteral("/home/someone/r\u00e9sum\u00e9/\u6587\u4ef6.txt");
    QTest::newRow("ASCII path, small numbers") << plain << qint64(0) << QStringLiteral("24/01/01 12:00:00")
                                               << qint64(0) << qint64(1) << quint64(1) << quint64(1);
    // Two directory devices shift where the path starts by one byte, odd or even.
    for (const quint64 dirDevice : {quint64(2049), quint64(1) << 40}) {
        const QByteArray name = "path beyond ASCII, directory device " + QByteArray::number(dirDevice);
        QTest::newRow(name.constData()) << accented << qint64(1100) << QStringLiteral("99/01/01 00:00:00")
                                        << qint64(915148800000) << qint64(-1) << quint64(2050) << dirDevice;
    }
    QTest::newRow("long path, shortened for display") << QStringLiteral("/data/") + QString(100, QLatin1Char('x'))
                                                      << (qint64(1) << 53) + 1 << QString() << qint64(0)
                                                      << qint64(-86400000) << quint64(7) << quint64(7);
    QTest::newRow("long path beyond ASCII") << QStringLiteral("/data/\u00e9") + QString(100, QChar(0x4e00))
                                            << std::numeric_limits<qint64>::max() << QStringLiteral("24/01/01 12:00:00")
                                            << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max()
                                            << std::numeric_limits<quint64>::max() << quint64(0);
    QTest::newRow("control character in the name") << QStringLiteral("/tmp/two\nlines\x7f.txt") << qint64(5)
                                                   << QString() << qint64(0) << qint64(0) << quint64(3) << quint64(3);
    QTest::newRow("time text beyond ASCII") << plain << qint64(42) << QStringLiteral("\u0662\u0664/01/01 12:00:00")
                                            << qint64(1700000000000) << qint64(1700000000001) << quint64(1)
                                            << quint64(1);
}

void TestResultList::rowReadsBackWhatItWasMadeFrom()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(QString, createTime);
    QFETCH(qint64, createMSecs);
    QFETCH(qint64, modifyMSecs);
    QFETCH(quint64, entryDevice);
    QFETCH(quint64, dirDevice);

    CmpWalkFileInfo record;
    record.filePath = path;
    record.fileSize = size;
    record.createTime = createTime;
    record.modifyTime = QStringLiteral("23/12/31 23:59:59");
    record.createMSecs = createMSecs;
    record.modifyMSecs = modifyMSecs;
    record.entry = {entryDevice, 0x123456789abcdefULL};
    record.dir = {dirDevice, 77};
    std::unique_ptr<QTreeWidgetItem> row(ResultRow::make(record));
    std::unique_ptr<QTreeWidgetItem> copy(row->clone());

    for (const QTreeWidgetItem *item : {row.get(), copy.get()}) {
        const QString shortPath = getShortFilePath(path);
        QCOMPARE(item->text(ResultColumn::Path), hasHiddenCharacter(shortPath) ? visibleText(shortPath) : shortPath);
        QCOMPARE(item->toolTip(ResultColumn::Path), path);
        QCOMPARE(ResultRow::fullPath(item), path);
        QCOMPARE(item->text(ResultColumn::Size), tranFileSize(size));
        QCOMPARE(item->text(ResultColumn::Created), createTime);
        QCOMPARE(item->text(ResultColumn::Modified), record.modifyTime);
        QCOMPARE(item->text(ResultColumn::Comment), QString());
        QCOMPARE(item->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).type(), QVariant::LongLong);
        QCOMPARE(item->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).toLongLong(), size);
        QCOMPARE(item->checkState(ResultColumn::Path), Qt::Unchecked);
        qint64 msecs = 0;
        QCOMPARE(ResultRow::timeKey(item, ResultColumn::Created, &msecs), !createTime.isEmpty());
        if (!createTime.isEmpty())
            QCOMPARE(msecs, createMSecs);
        QVERIFY(ResultRow::timeKey(item, ResultColumn::Modified, &msecs));
        QCOMPARE(msecs, modifyMSecs);
        QCOMPARE(ResultRow::entryIdentity(item), record.entry);
        QCOMPARE(ResultRow::dirIdentity(item), record.dir);
        ResultRow::PathRef ref;
        QVERIFY(ResultRow::pathRef(item, &ref));
        QCOMPARE(ref.latin1 ? QString::fromLatin1(ref.latin1, ref.size) : QString(ref.utf16, ref.size), path);
        if (ref.utf16)
            QCOMPARE(quintptr(ref.utf16) % alignof(QChar), quintptr(0));
    }

    // A text set on the row shows instead of its own, and the key it sorts by stays.
    row->setText(ResultColumn::Size, QStringLiteral("changed"));
    row->setText(ResultColumn::Comment, QStringLiteral("del success "));
    row->setCheckState(ResultColumn::Path, Qt::Checked);
    QCOMPARE(row->text(ResultColumn::Size), QStringLiteral("changed"));
    QCOMPARE(row->text(ResultColumn::Comment), QStringLiteral("del success "));
    QCOMPARE(row->text(ResultColumn::Created), createTime);
    QCOMPARE(row->checkState(ResultColumn::Path), Qt::Checked);
    QCOMPARE(row->data(ResultColumn::Size, QTreeWidgetSortItem::SORT_KEY_ROLE).toLongLong(), size);
    QCOMPARE(copy->text(ResultColumn::Size), tranFileSize(size));
}

void TestResultList::sortOfManyRowsFollowsTheRelation_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("beyondAscii");
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("rows");
    for (const int section : {ResultColumn::Path, ResultColumn::Size, ResultColumn::Created, ResultColumn::Modified}) {
        for (const bool beyondAscii : {false, true}) {
            const QByteArray name = "section " + QByteArray::number(section)
                + (beyondAscii ? ", some paths beyond ASCII" : ", ASCII paths");
            QTest::newRow(name.constData()) << section << beyondAscii << QString() << 600;
        }
        // The ranks of the first click serve the second only while the rows hold the same files.
        for (const char *between : {"row replaced", "other column sorted"}) {
            const QByteArray name = "section " + QByteArray::number(section) + ", " + between + " between the clicks";
            QTest::newRow(name.constData()) << section << false << QString::fromLatin1(between) << 600;
        }
    }
    // Enough paths to be read and put in order on several threads, where the processors allow.
    for (const bool beyondAscii : {false, true}) {
        QTest::newRow(beyondAscii ? "section 0, 40000 paths, some beyond ASCII" : "section 0, 40000 ASCII paths")
            << int(ResultColumn::Path) << beyondAscii << QString() << 40000;
    }
}

// Many rows with many equal keys, against the relation applied to the records themselves by a
// stable sort: paths that share long beginnings, end at every length, differ only in case, and
// (in some rows) hold letters whose case folding meets ASCII (the Kelvin sign folds to "k").
void TestResultList::sortOfManyRowsFollowsTheRelation()
{
    QFETCH(int, section);
    QFETCH(bool, beyondAscii);
    QFETCH(QString, between);
    QFETCH(int, rows);

    QRandomGenerator random(section * 2 + int(beyondAscii) + 1);
    const QStringList parts{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("src/"),
                            QStringLiteral("SRC/"), QStringLiteral("module_"), QStringLiteral("0"), QStringLiteral("_"),
                            QStringLiteral("long/shared/folder/name/")};
    const QStringList wide{QStringLiteral("\u212a"), QStringLiteral("k"), QStringLiteral("\u00e9"),
                           QStringLiteral("\u00c9"), QStringLiteral("\u017f"), QStringLiteral("\U0001F600")};
    struct Made
    {
        QString path;
        qint64 size;
        bool hasCreate;
        qint64 create;
        qint64 modify;
    };
    QVector<Made> made;
    for (int i = 0; i < rows; ++i) {
        QString path = QStringLiteral("/srv/share/");
        const int pieces = random.bounded(1, 9);
        for (int p = 0; p < pieces; ++p) {
            path += beyondAscii && random.bounded(6) == 0 ? wide.at(random.bounded(wide.size()))
                                                         : parts.at(random.bounded(parts.size()));
        }
        const qint64 size = random.bounded(3) == 0 ? (qint64(1) << 53) + random.bounded(3) : random.bounded(20);
        made.append({path, size, random.bounded(4) != 0, qint64(random.bounded(5)) - 2, qint64(random.bounded(7)) * 1000});
    }

    FileSearchWin win;
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    for (int i = 0; i < made.size(); ++i) {
        auto *record = new CmpWalkFileInfo;
        record->filePath = made[i].path;
        record->fileSize = made[i].size;
        record->createTime = made[i].hasCreate ? QStringLiteral("24/01/01 12:00:00") : QString();
        record->createMSecs = made[i].create;
        record->modifyTime = QStringLiteral("24/01/01 12:00:00");
        record->modifyMSecs = made[i].modify;
        // The inode tells the rows apart where their keys are equal.
        record->entry = {1, quint64(i)};
        deliver(&win, record);
    }
    deliver(&win, endMarker());
    // A long backlog becomes rows in slices after the end marker.
    QTRY_COMPARE(tree->topLevelItemCount(), made.size());
    QCOMPARE(tree->topLevelItemCount(), made.size());

    const auto greater = [section](const Made &a, const Made &b) {
        switch (section) {
        case ResultColumn::Path:
            return QString::compare(a.path, b.path, Qt::CaseInsensitive) > 0;
        case ResultColumn::Size:
            return double(a.size) > double(b.size);
        case ResultColumn::Created:
            return (a.hasCreate ? a.create : std::numeric_limits<qint64>::min())
                > (b.hasCreate ? b.create : std::numeric_limits<qint64>::min());
        default:
            return a.modify > b.modify;
        }
    };
    QVector<int> expected;
    const auto readOrder = [tree, &expected] {
        expected.clear();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            expected << int(ResultRow::entryIdentity(tree->topLevelItem(i)).inode);
    };
    // A different order first, so that each sort starts from a shuffled list.
    const int other = section == ResultColumn::Modified ? ResultColumn::Path : section + 1;
    QVERIFY(QMetaObject::invokeMethod(&win, "on_sort", Q_ARG(int, other), Q_ARG(Qt::SortOrder, Qt::AscendingOrder)));
    readOrder();
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        if (order == Qt::DescendingOrder && between == QLatin1String("row replaced")) {
            // As many rows as before, the new one perhaps where the old one lay in memory; its
            // keys are greater than every other, so that a rank left over would misplace it.
            delete tree->takeTopLevelItem(40);
            made.append({QStringLiteral("/srv/share/zz"), qint64(1) << 60, true, 1000, 1000000});
            CmpWalkFileInfo record;
            record.filePath = made.last().path;
            record.fileSize = made.last().size;
            record.createTime = record.modifyTime = QStringLiteral("24/01/01 12:00:00");
            record.createMSecs = made.last().create;
            record.modifyMSecs = made.last().modify;
            record.entry = {1, quint64(made.size() - 1)};
            tree->insertTopLevelItem(40, ResultRow::make(record));
        } else if (order == Qt::DescendingOrder && between == QLatin1String("other column sorted")) {
            QVERIFY(QMetaObject::invokeMethod(&win, "on_sort", Q_ARG(int, other),
                                              Q_ARG(Qt::SortOrder, Qt::DescendingOrder)));
        }
        readOrder();
        QVERIFY(QMetaObject::invokeMethod(&win, "on_sort", Q_ARG(int, section), Q_ARG(Qt::SortOrder, order)));
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? greater(made[a], made[b]) : greater(made[b], made[a]);
        });
        QVector<int> shown;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            shown << int(ResultRow::entryIdentity(tree->topLevelItem(i)).inode);
        QCOMPARE(shown, expected);
    }
}

void TestResultList::sortKeepsEachRowWholeAndTheSelectionOnItsFile_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("rowHoldsOwnText");
    QTest::addColumn<int>("rows");
    for (const int section : {ResultColumn::Path, ResultColumn::Size, ResultColumn::Created, ResultColumn::Modified})
        QTest::newRow(qPrintable(QStringLiteral("section %1").arg(section))) << section << false << 300;
    // A text of its own cannot go with a file to another row: the rows themselves move then.
    QTest::newRow("size, a row holding a size text of its own") << int(ResultColumn::Size) << true << 300;
    // Enough rows for their files to move on other threads while the list sorts.
    QTest::newRow("section 0, 20000 rows") << int(ResultColumn::Path) << false << 20000;
}

// After a sort, every row's texts, full path, keys, identities, check mark, "Comment" and flags
// belong to one file, the selection and the current row are on the rows of the files they were
// on, and the view has not scrolled.
void TestResultList::sortKeepsEachRowWholeAndTheSelectionOnItsFile()
{
    QFETCH(int, section);
    QFETCH(bool, rowHoldsOwnText);
    QFETCH(int, rows);

    // Made once, each time text formatted once: formatting them for every row and check took
    // most of a minute under a sanitizer.
    QHash<qint64, QString> timeTexts;
    const auto timeText = [&timeTexts](qint64 msecs) {
        auto found = timeTexts.find(msecs);
        if (found == timeTexts.end())
            found = timeTexts.insert(msecs, QDateTime::fromMSecsSinceEpoch(msecs).toString("yy/MM/dd hh:mm:ss"));
        return *found;
    };
    std::vector<CmpWalkFileInfo> records(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        CmpWalkFileInfo &record = records[size_t(i)];
        // Arrival order is not the order of any key; sizes and times repeat.
        const int shuffled = i * 7919 % rows;
        record.filePath = QStringLiteral("/data/dir%1/File%2.txt").arg(shuffled % 7).arg(shuffled);
        record.fileSize = qint64(i * 37 % 50) * 1000;
        record.createMSecs = i % 3 ? 1600000000000LL + qint64(i % 11) * 1000 : 0;
        record.createTime = i % 3 ? timeText(record.createMSecs) : QString();
        record.modifyMSecs = 1500000000000LL + qint64(shuffled % 13) * 60000;
        record.modifyTime = timeText(record.modifyMSecs);
        record.entry = {1, quint64(i)};
        record.dir = {1, quint64(1000 + shuffled % 7)};
    }
    const auto checked = [](int i) { return i % 5 == 0; };
    const auto comment = [](int i) { return i % 7 == 0 ? QStringLiteral("del failed %1").arg(i) : QString(); };
    const auto disabled = [](int i) { return i == 13; };
    constexpr int SELECTED = 42;
    constexpr int CURRENT = 250;
    constexpr int OWN_TEXT = 3;

    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    for (const CmpWalkFileInfo &record : records)
        deliver(&win, new CmpWalkFileInfo(record));
    deliver(&win, endMarker());
    // A long backlog becomes rows in slices after the end marker, in a shown window: slowly
    // under a sanitizer.
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), rows, 30000);
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem *row = tree->topLevelItem(i);
        if (checked(i))
            row->setCheckState(ResultColumn::Path, Qt::Checked);
        if (!comment(i).isEmpty())
            row->setText(ResultColumn::Comment, comment(i));
        if (disabled(i))
            row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
    }
    if (rowHoldsOwnText)
        tree->topLevelItem(OWN_TEXT)->setText(ResultColumn::Size, QStringLiteral("changed"));
    QItemSelectionModel *selection = tree->selectionModel();
    selection->select(tree->model()->index(SELECTED, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(tree->model()->index(CURRENT, ResultColumn::Size), QItemSelectionModel::NoUpdate);
    tree->scrollToTop();
    QVector<QTreeWidgetItem *> madeRows;
    for (int i = 0; i < rows; ++i)
        madeRows << tree->topLevelItem(i);

    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QVERIFY(QMetaObject::invokeMethod(&win, "on_sort", Q_ARG(int, section), Q_ARG(Qt::SortOrder, order)));
        QApplication::processEvents();
        QCOMPARE(tree->verticalScrollBar()->value(), 0);
        QVector<bool> seen(rows);
        for (int place = 0; place < rows; ++place) {
            const QTreeWidgetItem *row = tree->topLevelItem(place);
            const int i = int(ResultRow::entryIdentity(row).inode);
            QVERIFY(i >= 0 && i < rows && !seen[i]);
            seen[i] = true;
            const CmpWalkFileInfo &record = records[size_t(i)];
            verifyRowHoldsRecord(row, record,
                                 rowHoldsOwnText && i == OWN_TEXT ? QStringLiteral("changed") : tranFileSize(record.fileSize));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(row->checkState(ResultColumn::Path), checked(i) ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(row->text(ResultColumn::Comment), comment(i));
            QCOMPARE(row->isDisabled(), disabled(i));
            QCOMPARE(row->isSelected(), i == SELECTED);
            QCOMPARE(selection->isRowSelected(place, QModelIndex()), i == SELECTED);
        }
        QCOMPARE(int(ResultRow::entryIdentity(tree->currentItem()).inode), CURRENT);
        QCOMPARE(selection->currentIndex().column(), int(ResultColumn::Size));
        QCOMPARE(selection->selectedRows().size(), 1);
        // The rows themselves stay where they were made, unless one holds what cannot move.
        QVector<QTreeWidgetItem *> rowsNow;
        for (int i = 0; i < rows; ++i)
            rowsNow << tree->topLevelItem(i);
        QCOMPARE(rowsNow == madeRows, !rowHoldsOwnText);
    }
}

// Rows keep their files in records of their own, which move between rows with a sort (or with
// their rows, where one row holds a text of its own) and go with a row or with Clear: every row
// reads back its own file whatever came before it, a check
// mark set on one row is announced for that row, and a list made after Clear reads back too.
void TestResultList::rowsReadBackThroughSortsDeletionsAndClear()
{
    constexpr int ROWS = 700;
    // A path longer than any block of records, and paths beyond ASCII among plain ones.
    const QString longPath = QStringLiteral("/deep/") + QString(40000, QChar(0x4e00));
    const auto recordOf = [&longPath](int i) {
        auto *record = new CmpWalkFileInfo;
        const int shuffled = i * 7919 % ROWS;
        record->filePath = i == 100 ? longPath
            : i % 5 ? QStringLiteral("/data/dir%1/file%2.txt").arg(shuffled % 9).arg(shuffled)
                    : QStringLiteral("/data/r\u00e9sum\u00e9/%1.txt").arg(shuffled);
        record->fileSize = qint64(shuffled) * 1021;
        record->createMSecs = i % 3 ? 1600000000000LL + qint64(i) * 1000 : 0;
        record->createTime = i % 3 ? QStringLiteral("20/09/13 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')) : QString();
        record->modifyMSecs = 1500000000000LL + qint64(shuffled) * 60000;
        record->modifyTime = i % 4 ? QStringLiteral("17/07/14 02:40:%1").arg(i % 60, 2, 10, QLatin1Char('0'))
                                   : QStringLiteral("\u0661\u0667/07/14 02:40:00");
        record->entry = {1, quint64(i)};
        record->dir = {i % 11 ? quint64(1) : quint64(2), quint64(1000 + shuffled % 9)};
        return record;
    };
    const auto verifyRows = [&recordOf](QTreeWidget *tree, const QVector<bool> &gone, int ownText) {
        QVector<bool> seen(ROWS);
        for (int place = 0; place < tree->topLevelItemCount(); ++place) {
            const QTreeWidgetItem *row = tree->topLevelItem(place);
            const int i = int(ResultRow::entryIdentity(row).inode);
            QVERIFY(i >= 0 && i < ROWS && !seen[i] && !gone[i]);
            seen[i] = true;
            const std::unique_ptr<CmpWalkFileInfo> record(recordOf(i));
            verifyRowHoldsRecord(row, *record, i == ownText ? QStringLiteral("own") : tranFileSize(record->fileSize));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(row->checkState(ResultColumn::Path), i % 6 == 0 ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(row->columnCount(), i == ownText ? int(ResultColumn::Size) + 1 : 1);
        }
        QCOMPARE(int(std::count(seen.begin(), seen.end(), true)), ROWS - int(std::count(gone.begin(), gone.end(), true)));
    };

    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    auto *tree = WIDGET(QTreeWidget, &win, "treeWidget");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < ROWS; ++i)
            deliver(&win, recordOf(i));
        deliver(&win, endMarker());
        QCOMPARE(tree->topLevelItemCount(), ROWS);
        QVERIFY(QMetaObject::invokeMethod(&win, "on_selectAll"));
        QVERIFY(QMetaObject::invokeMethod(&win, "on_selectNone"));
        for (int i = 0; i < ROWS; i += 6)
            tree->topLevelItem(i)->setCheckState(ResultColumn::Path, Qt::Checked);
        // The second time one row holds a text of its own: the sorts move the rows themselves,
        // and Clear finds them out of their order in memory.
        const int ownText = round == 1 ? 7 : -1;
        if (ownText >= 0)
            tree->topLevelItem(ownText)->setText(ResultColumn::Size, QStringLiteral("own"));
        QVector<bool> gone(ROWS);
        for (const int section : {int(ResultColumn::Size), int(ResultColumn::Path), int(ResultColumn::Modified)}) {
            QVERIFY(QMetaObject::invokeMethod(&win, "on_sort", Q_ARG(int, section), Q_ARG(Qt::SortOrder, Qt::DescendingOrder)));
            // Rows freed between sorts, here and there in the list and in memory.
            for (int place = section; place < tree->topLevelItemCount(); place += 97) {
                QTreeWidgetItem *row = tree->topLevelItem(place);
                gone[int(ResultRow::entryIdentity(row).inode)] = true;
                delete row;
            }
            verifyRows(tree, gone, ownText);
            if (QTest::currentTestFailed())
                return;
        }

        // A check mark set on one row is announced for that row alone, and reads back.
        const int place = tree->topLevelItemCount() / 2;
        QTreeWidgetItem *row = tree->topLevelItem(place);
        const Qt::CheckState was = row->checkState(ResultColumn::Path);
        QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy itemChanged(tree, &QTreeWidget::itemChanged);
        for (const Qt::CheckState state : {was == Qt::Checked ? Qt::Unchecked : Qt::Checked, was}) {
            row->setCheckState(ResultColumn::Path, state);
            QCOMPARE(row->checkState(ResultColumn::Path), state);
        }
        QCOMPARE(changed.size(), 2);
        for (const QList<QVariant> &args : qAsConst(changed)) {
            QCOMPARE(args.at(0).toModelIndex(), tree->model()->index(place, ResultColumn::Path));
            QCOMPARE(args.at(1).toModelIndex(), tree->model()->index(place, ResultColumn::Path));
            QCOMPARE(args.at(2).value<QVector<int>>(), QVector<int>{Qt::CheckStateRole});
        }
        QCOMPARE(itemChanged.size(), 2);

        // A copy keeps its file when the row it came from goes.
        const int copied = int(ResultRow::entryIdentity(row).inode);
        const std::unique_ptr<QTreeWidgetItem> copy(row->clone());
        delete row;
        QCOMPARE(copy->toolTip(ResultColumn::Path), std::unique_ptr<CmpWalkFileInfo>(recordOf(copied))->filePath);
        gone[copied] = true;
        verifyRows(tree, gone, ownText);
        if (QTest::currentTestFailed())
            return;

        QTest::mouseClick(WIDGET(QWidget, &win, "pushButton_4"), Qt::LeftButton);
        QCOMPARE(tree->topLevelItemCount(), 0);
    }
}

void TestResultList::rowTouchedWhileFilesMoveHoldsItsNewFile_data()
{
    QTest::addColumn<QString>("touch");
    for (const char *touch : {"text read", "path read in place", "row copied", "check mark set", "row freed"})
        QTest::newRow(touch) << QString::fromLatin1(touch);
}

// A long list's files move between its rows on other threads after the arrangement returns:
// a row read, copied, changed or freed right then holds its new file, and so do all the others.
void TestResultList::rowTouchedWhileFilesMoveHoldsItsNewFile()
{
    QFETCH(QString, touch);
    // Enough rows for their files to move on other threads.
    constexpr int ROWS = 20000;
    const auto pathOf = [](int file) { return QStringLiteral("/srv/moving/dir%1/file%2.txt").arg(file % 13).arg(file); };
    QTreeWidget list;
    QList<QTreeWidgetItem *> made;
    for (int i = 0; i < ROWS; ++i) {
        CmpWalkFileInfo record;
        record.filePath = pathOf(i);
        record.fileSize = i;
        record.modifyTime = QStringLiteral("24/01/01 12:00:00");
        record.entry = {1, quint64(i)};
        made.append(ResultRow::make(record));
    }
    list.addTopLevelItems(made);
    std::vector<QTreeWidgetItem *> rows(made.begin(), made.end());
    // Row i takes the file of row ROWS - 1 - i.
    std::vector<int> from(ROWS);
    for (int i = 0; i < ROWS; ++i)
        from[size_t(i)] = ROWS - 1 - i;
    QVERIFY(RowArrangement::arrange(&list, rows, from));

    constexpr int TOUCHED = 17;
    const QString touchedPath = pathOf(ROWS - 1 - TOUCHED);
    QTreeWidgetItem *row = list.topLevelItem(TOUCHED);
    if (touch == QLatin1String("text read")) {
        QCOMPARE(row->toolTip(ResultColumn::Path), touchedPath);
    } else if (touch == QLatin1String("path read in place")) {
        ResultRow::PathRef ref;
        QVERIFY(ResultRow::pathRef(row, &ref));
        QCOMPARE(QLatin1String(ref.latin1, ref.size), touchedPath);
    } else if (touch == QLatin1String("row copied")) {
        const std::unique_ptr<QTreeWidgetItem> copy(row->clone());
        QCOMPARE(ResultRow::fullPath(copy.get()), touchedPath);
    } else if (touch == QLatin1String("check mark set")) {
        row->setCheckState(ResultColumn::Path, Qt::Checked);
        QCOMPARE(row->toolTip(ResultColumn::Path), touchedPath);
    } else {
        delete row;
    }
    const bool isFreed = touch == QLatin1String("row freed");
    const bool isChecked = touch == QLatin1String("check mark set");
    QCOMPARE(list.topLevelItemCount(), isFreed ? ROWS - 1 : ROWS);
    for (int place = 0; place < list.topLevelItemCount(); ++place) {
        const int i = isFreed && place >= TOUCHED ? place + 1 : place;
        const QTreeWidgetItem *moved = list.topLevelItem(place);
        QCOMPARE(moved->toolTip(ResultColumn::Path), pathOf(ROWS - 1 - i));
        QCOMPARE(ResultRow::sizeKey(moved), qint64(ROWS - 1 - i));
        QCOMPARE(moved->checkState(ResultColumn::Path), isChecked && i == TOUCHED ? Qt::Checked : Qt::Unchecked);
    }
}

// A user at the limit of its processes can start no thread: a header click that would read and
// order paths on several threads then does all of it on the one it runs on, and still sorts.
void TestResultList::pathSortWithoutThreadsToSpare()
{
    if (!OtherUser::available())
        QSKIP("needs root and setpriv to act as another user");
    QByteArray output;
    const int code = otherUserC.run(QStringLiteral(FILESEARCH_RANKER_PATH), {}, &output);
    QVERIFY2(code == 0, qPrintable(QStringLiteral("exit %1: %2").arg(code).arg(QString::fromLocal8Bit(output))));
}

FILESEARCH_TEST_MAIN(TestResultList)
#include "tst_resultlist.moc"
