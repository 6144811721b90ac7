// A search through the window: the refusals, the request it sends, the rows it makes, cancel
// and the result limit. Fixture trees live in a QTemporaryDir.

#include "testenvironment.h"
#include "filehelpers.h"
#include "filesearchwin.h"
#include "resultcolumn.h"
#include "resultrows.h"
#include "fixturefiles.h"
#include "searchfiledata.h"
#include "searchwindow.h"
#include "workerblocker.h"
#include "modalanswerer.h"
#include "requestspy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

namespace {
// A file system that records no creation time yields an invalid QDateTime, for which the cell is
// expected to be empty. Both time columns are checked through this one format.
QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("yy/MM/dd hh:mm:ss")) : QString();
}
} // namespace

// Qt Test pairs a slot with the `_data` slot of the same name and runs it once per data row, with
// `init()` before each run. No window or directory is shared between runs; each one builds its
// own.
class TestSearchWin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void refusals_data();
    void refusals();
    void requestValues_data();
    void requestValues();
    void rowsMatchTheFiles();
    void sectionsSizedAsByTheStyleAtTheOutcome();
    void cancelKeepsRows();
    void resultLimitKeepsTheLastDirectory();
    void progressStepsReachTheDialog();
    void enterSearchesAsTheButtonDoes_data();
    void enterSearchesAsTheButtonDoes();
    void dropStartsNoSearch();
};

// Every window saves its history on close; each test starts from none.
void TestSearchWin::init()
{
    // Leftover history would upset the tests that count drop-down entries, such as the 0 expected
    // after a refusal and the 1 expected for the suffix field. The settings object is destroyed at
    // the end of `init()`, which writes the cleared state out before a test makes its window.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vextral/filesearch"), QString());
    settings.clear();
}

void TestSearchWin::refusals_data()
{
    // The rows fix the order of the checks as well as their texts: the directory comes first, then
    // the pattern, then whether there is a criterion at all. The texts are compared whole, so the
    // blank before the exclamation mark counts.
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("patternOn");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("suffixOn");
    QTest::addColumn<QString>("text");

    const QString noDir = QStringLiteral("Please select search Dir filepath !");
    const QString badRe = QStringLiteral("FileName Regular Match invalid, please check !");
    const QString noCriteria = QStringLiteral("Please enter at least one search criteria !");
    QTest::newRow("empty directory, criteria on") << QString() << true << "a" << true << noDir;
    // Two reasons to refuse apply at once here, and the directory's message must win.
    QTest::newRow("empty directory beats no criteria") << QString() << false << "" << false << noDir;
    // An unclosed group makes the pattern invalid. The suffix switch is on as well, so a search
    // that stored its history before testing the pattern would leave an entry in the suffix
    // drop-down, which `refusals()` expects to be empty.
    QTest::newRow("invalid pattern, before the suffix is recorded") << "/" << true << "(" << true << badRe;
    QTest::newRow("invalid pattern switched off counts as no criterion") << "/" << false << "(" << false << noCriteria;
    QTest::newRow("NoSymLinks and a limit are no criteria") << "/" << false << "" << false << noCriteria;
}

// Gives the window a row and a status text, fills in the fields of the data row and clicks Search.
// Apart from the one message box, nothing may have changed: no request, no progress dialog, no new
// history, the same row and the same status.
void TestSearchWin::refusals()
{
    QFETCH(QString, dir);
    QFETCH(bool, patternOn);
    QFETCH(QString, pattern);
    QFETCH(bool, suffixOn);
    QFETCH(QString, text);

    FileSearchWin win;
    // A previous result and status, which a refusal must leave alone.
    auto *record = new CmpWalkFileInfo;
    record->filePath = QStringLiteral("/old/row");
    // The slot is called by name, in the same thread and therefore directly, so the row exists
    // when the call returns. The call yields false if the slot's name or argument type no longer
    // matches, which QVERIFY turns into a failure.
    QVERIFY(QMetaObject::invokeMethod(&win, "on_foundFile", Q_ARG(CmpWalkFileInfo *, record)));
    // A size of -1 marks the end of the results and makes no row: two records go in, yet the list
    // is expected to hold one.
    auto *end = new CmpWalkFileInfo;
    end->fileSize = -1;
    QVERIFY(QMetaObject::invokeMethod(&win, "on_foundFile", Q_ARG(CmpWalkFileInfo *, end)));
    // Set after the records, so that whatever they wrote to the status bar is replaced and
    // "before" is the text that has to survive.
    WIDGET(QStatusBar, &win, "statusBar")->showMessage(QStringLiteral("before"));

    WIDGET(QLineEdit, &win, "searchDirLineEdit")->setText(dir);
    WIDGET(QCheckBox, &win, "isFileNameRegularMatch")->setChecked(patternOn);
    WIDGET(QComboBox, &win, "fileNameRe")->setEditText(pattern);
    WIDGET(QCheckBox, &win, "isFileSuffixType")->setChecked(suffixOn);
    WIDGET(QComboBox, &win, "fileSuffixType")->setEditText(QStringLiteral("txt"));
    RequestSpy requests(&win);

    // Must exist before the click, because the message box blocks inside `clickSearch()` and
    // nothing after that call runs until the box is answered.
    ModalAnswerer ok(QMessageBox::Ok);
    clickSearch(&win);
    QVERIFY(ok.answered());
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.lastTitle(), QStringLiteral("Error"));
    QCOMPARE(ok.lastText(), text);
    QCOMPARE(requests.count(), 0);
    QCOMPARE(resultList(&win)->topLevelItemCount(), 1);
    QCOMPARE(statusText(&win), QStringLiteral("before"));
    // `setEditText()` changes the typed text but adds no entry, so a count of 0 shows that the
    // refused search recorded neither field.
    QCOMPARE(WIDGET(QComboBox, &win, "fileNameRe")->count(), 0);
    QCOMPARE(WIDGET(QComboBox, &win, "fileSuffixType")->count(), 0);
    QVERIFY(!win.findChild<QDialog *>(QStringLiteral("ProgressWin")));
}

void TestSearchWin::requestValues_data()
{
    QTest::addColumn<bool>("allOn");
    QTest::newRow("every switch on") << true;
    QTest::newRow("only modify-earlier on, the other values still sent") << false;
}

// Sets each field, clicks Search and compares the one request with the expected values. The
// directory does not exist, so the search ends at once with 0 files and needs no fixture.
void TestSearchWin::requestValues()
{
    QFETCH(bool, allOn);
    FileSearchWin win;
    // The blanks at both ends are part of the test: the path has to be sent exactly as typed.
    const QString dir = QStringLiteral(" /no such dir ");
    // Four different times, so that two of them swapped in the request show up in the comparison.
    const QDateTime t1(QDate(2020, 1, 2), QTime(3, 4, 5));
    const QDateTime t2(QDate(2021, 6, 7), QTime(8, 9, 10));
    const QDateTime t3(QDate(2022, 11, 12), QTime(13, 14, 15));
    const QDateTime t4(QDate(2024, 2, 29), QTime(23, 59, 59));

    WIDGET(QLineEdit, &win, "searchDirLineEdit")->setText(dir);
    WIDGET(QSpinBox, &win, "maxResultNum")->setValue(777);
    // Set opposite to the other switches, so that neither data row has all its flags alike and a
    // flag sent in the wrong place can be noticed.
    WIDGET(QCheckBox, &win, "isNoSymlink")->setChecked(!allOn);
    WIDGET(QCheckBox, &win, "isFileNameRegularMatch")->setChecked(allOn);
    WIDGET(QComboBox, &win, "fileNameRe")->setEditText(QStringLiteral("^a.*\\.TXT$"));
    WIDGET(QCheckBox, &win, "isFileSuffixType")->setChecked(allOn);
    // Empty parts are kept when the text is split: this gives "txt", "", "TXT" and "". With the
    // switch off the list is sent empty, unlike the size and the times, which are sent either way.
    WIDGET(QComboBox, &win, "fileSuffixType")->setEditText(QStringLiteral("txt||TXT|"));
    WIDGET(QCheckBox, &win, "isFileSizeGreaterThan")->setChecked(allOn);
    // The field counts in units of 1048576 bytes, so the request must carry 9999999 * 1048576 =
    // 10485758951424. That is beyond 32 bits, hence the 64-bit constant in the expected value.
    WIDGET(QSpinBox, &win, "fileSizeGreaterThan")->setValue(9999999);
    WIDGET(QCheckBox, &win, "isFileCreateTimeLater")->setChecked(allOn);
    WIDGET(QDateTimeEdit, &win, "createLaterDateTime")->setDateTime(t1);
    WIDGET(QCheckBox, &win, "isFileCreateTimeEarlier")->setChecked(allOn);
    WIDGET(QDateTimeEdit, &win, "createEarlierDateTime")->setDateTime(t2);
    WIDGET(QCheckBox, &win, "isFileModifyTimeLater")->setChecked(allOn);
    WIDGET(QDateTimeEdit, &win, "modifyLaterDateTime")->setDateTime(t3);
    WIDGET(QCheckBox, &win, "isFileModifyTimeEarlier")->setChecked(true);
    WIDGET(QDateTimeEdit, &win, "modifyEarlierDateTime")->setDateTime(t4);

    RequestSpy requests(&win);
    clickSearch(&win);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.first().size(), RequestSpy::ARGUMENT_COUNT);
    // In the request's order: path, limit, symlinks, pattern, suffixes, size, the four times.
    const WalkRequest expected{dir, 777, !allOn,
                               allOn, QStringLiteral("^a.*\\.TXT$"),
                               allOn, allOn ? QStringList{"txt", "", "TXT", ""} : QStringList(),
                               allOn, Q_INT64_C(9999999) * 1048576,
                               allOn, t1, allOn, t2, allOn, t3, true, t4};
    compareRequests(requests.request(0), expected);
    // A comparison that fails inside `compareRequests()` returns from that helper alone, so the
    // test has to stop itself here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(statusText(&win), QStringLiteral("Found 0 files ."));
}

// Checks each cell against the file on disk, and the order of the rows. Sub2 is expected before
// sub1, which is descending order regardless of case; by character code "s" (115) is above "S"
// (83) and sub1 would come first.
void TestSearchWin::rowsMatchTheFiles()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    // With 74 characters the name is long enough for the path to be shortened in its cell, which
    // is checked on row 2 below.
    const QString longName = QString(70, QLatin1Char('n')) + QStringLiteral(".txt");
    // In walk order: the start's own files by name, then subdirectories in descending name order.
    const QStringList files = {root + "/a.txt", root + "/b.txt", root + "/Sub2/deep/" + longName,
                               root + "/sub1/c.txt"};
    // Matched to `files` by index. The 0 makes sure that an empty file is listed too.
    const QList<qint64> sizes = {0, 1500, 10, 3000};
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(makeFile(files[i], sizes[i]));
    // Lies beside a file that is found but has another suffix, so five files exist and four may be
    // listed.
    QVERIFY(makeFile(root + "/sub1/skip.dat", 5));

    FileSearchWin win;
    win.show();
    search(&win, root);

    QCOMPARE(statusText(&win), QStringLiteral("Found 4 files ."));
    QTreeWidget *list = resultList(&win);
    QCOMPARE(list->topLevelItemCount(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo info(files[i]);
        QTreeWidgetItem *item = list->topLevelItem(i);
        QCOMPARE(item->toolTip(ResultColumn::Path), files[i]);
        QCOMPARE(item->text(ResultColumn::Path), getShortFilePath(files[i]));
        QCOMPARE(item->text(ResultColumn::Size), tranFileSize(sizes[i]));
        // The cell's text is formatted for reading; the exact byte count is kept under this role
        // and must not be rounded.
        QCOMPARE(item->data(ResultColumn::Size, Qt::UserRole + 1).toLongLong(), sizes[i]);
        QCOMPARE(item->text(ResultColumn::Created), timeText(info.birthTime()));
        QCOMPARE(item->text(ResultColumn::Modified), timeText(info.lastModified()));
        QCOMPARE(item->checkState(ResultColumn::Path), Qt::Unchecked);
    }
    QVERIFY(list->topLevelItem(2)->text(ResultColumn::Path).contains(QStringLiteral(" ... ")));
    for (int section = 0; section < 5; ++section)
        QCOMPARE(list->header()->sectionResizeMode(section), QHeaderView::ResizeToContents);
    QVERIFY(!win.findChild<QDialog *>(QStringLiteral("ProgressWin")));

    // The next search starts from an empty list.
    QVERIFY(QFile::remove(files[0]));
    // Rows added to the old ones would make 4 + 3 = 7. A fresh list has 3 and starts with b.txt,
    // now that a.txt is gone.
    clickSearch(&win);
    QCOMPARE(list->topLevelItemCount(), files.size() - 1);
    QCOMPARE(list->topLevelItem(0)->toolTip(ResultColumn::Path), files[1]);
}

// The list remembers measured cells; its widths must still be those that a plain list sized to
// its contents gets from the style, when the outcome shows and after a cell has changed.
void TestSearchWin::sectionsSizedAsByTheStyleAtTheOutcome()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Lengths run from 1 to 89 and differ for each `i`, while wide and narrow letters alternate.
    // The longest name, 89 times "i" at `i` = 22, is therefore not the widest: 85 times "W" at `i`
    // = 21 takes more room in a proportional font. A width guessed from the number of characters
    // would be wrong.
    for (int i = 0; i < 30; ++i) {
        const QString name = QString(i * 4 % 90 + 1, QLatin1Char(i % 2 ? 'W' : 'i'));
        QVERIFY(makeFile(QStringLiteral("%1/d%2/%3.txt").arg(tmp.path()).arg(i % 3).arg(name), i * 97));
    }
    FileSearchWin win;
    win.show();
    search(&win, tmp.path());
    QCOMPARE(statusText(&win), QStringLiteral("Found 30 files ."));

    QTreeWidget *list = resultList(&win);
    QTreeWidget plain;
    plain.setHeaderItem(list->headerItem()->clone());
    // The sort indicator takes room in the header, so the plain list needs the same one in the
    // same section for its widths to be comparable.
    plain.header()->setSortIndicatorShown(true);
    plain.header()->setSortIndicator(list->header()->sortIndicatorSection(),
                                     list->header()->sortIndicatorOrder());
    plain.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        plain.addTopLevelItem(list->topLevelItem(row)->clone());
    plain.show();
    const auto sameWidths = [&] {
        // `resizeSections()` is a protected slot of QHeaderView and so is called by name. The
        // direct call makes the widths final before they are read.
        QMetaObject::invokeMethod(plain.header(), "resizeSections", Qt::DirectConnection);
        // The last section also stretches to the list's width, which differs between the two.
        for (int column = 0; column < list->columnCount() - 1; ++column) {
            if (list->header()->sectionSize(column) != plain.header()->sectionSize(column)) {
                qWarning("column %d: %d, sized by the style: %d", column,
                         list->header()->sectionSize(column), plain.header()->sectionSize(column));
                return false;
            }
        }
        return true;
    };
    QVERIFY(sameWidths());

    const QString wide = QString(120, QLatin1Char('M'));
    // The plain list holds clones, which do not follow the originals, so each change has to be
    // made in both lists.
    list->topLevelItem(5)->setText(ResultColumn::Size, wide);
    plain.topLevelItem(5)->setText(ResultColumn::Size, wide);
    QMetaObject::invokeMethod(list->header(), "resizeSections", Qt::DirectConnection);
    // Shows that the changed cell was measured again: a remembered width would be too small for
    // 120 letters.
    QVERIFY(list->header()->sectionSize(ResultColumn::Size) > list->fontMetrics().horizontalAdvance(wide));
    QVERIFY(sameWidths());

    // A style sheet set anew keeps the style object but changes what every cell measures.
    for (const char *sheet : {"QTreeView::item { padding: 1px; }", "QTreeView::item { padding: 30px; }"}) {
        // The first sheet can still bring in a new style object. The second changes nothing but
        // the padding, from 1 to 30 pixels, so widths remembered per style object would be out of
        // date there.
        list->setStyleSheet(QLatin1String(sheet));
        plain.setStyleSheet(QLatin1String(sheet));
        QMetaObject::invokeMethod(list->header(), "resizeSections", Qt::DirectConnection);
        QVERIFY2(sameWidths(), sheet);
    }
}

// Steps are shown in batches; the dialog must still come to show every one of them.
void TestSearchWin::progressStepsReachTheDialog()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    FileSearchWin win;
    win.show();
    WIDGET(QLineEdit, &win, "searchDirLineEdit")->setText(tmp.path());
    // Gives the search a criterion; without one it would be refused and no dialog would appear.
    WIDGET(QCheckBox, &win, "isFileSuffixType")->setChecked(true);

    // Holds the worker, so that the search stays open and the dialog remains up while the messages
    // below are handled.
    WorkerBlocker blocker(&win);
    // `clickSearch()` does not return until the search is over, so the messages are posted from a
    // timer that fires in the event loop running inside it.
    QTimer::singleShot(0, &win, [&] {
        // Queued, as the worker's messages come.
        QMetaObject::invokeMethod(&win, "on_childThreadMsg", Qt::QueuedConnection, Q_ARG(int, 2),
                                  Q_ARG(QString, QString()), Q_ARG(qint64, 10));
        // Message 2 set the maximum to 10; each message 3 stands for one step, so the bar has to
        // reach 3 of 10.
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(&win, "on_childThreadMsg", Qt::QueuedConnection, Q_ARG(int, 3),
                                      Q_ARG(QString, QString()), Q_ARG(qint64, 0));
    });
    bool shown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &win, [&] {
        // The bar may not exist yet at the first ticks, hence the null test. Once the expected
        // state is seen, the worker is released, which lets the search end and `clickSearch()`
        // return.
        auto *bar = WIDGET(QProgressBar, &win, "progressBar");
        if (bar && bar->maximum() == 10 && bar->value() == 3) {
            shown = true;
            blocker.release();
        }
    });
    watch.start(5);
    // Without this a bar that never reaches 3 would keep the search waiting for good; now the test
    // goes on and fails at `shown`.
    QTimer::singleShot(5000, &win, [&] { blocker.release(); });
    clickSearch(&win);

    QVERIFY(shown);
    QCOMPARE(statusText(&win), QStringLiteral("Found 0 files ."));
}

void TestSearchWin::cancelKeepsRows()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Twenty directories with a file each, plus first.txt at the top, make 21 files: enough for a
    // cancelled walk to leave some unvisited.
    for (int i = 0; i < 20; ++i)
        QVERIFY(makeFile(QStringLiteral("%1/d%2/f.txt").arg(tmp.path()).arg(i), 1));
    QVERIFY(makeFile(tmp.path() + "/first.txt", 1));

    FileSearchWin win;
    win.show();
    prepareSearch(&win, tmp.path());

    // The walk is held until the user's confirmed cancel has reached the worker.
    WorkerBlocker blocker(&win);
    // Answers the question that the click on the quit button raises, and so must be in place
    // before that click.
    ModalAnswerer yes(QMessageBox::Yes);
    // Runs inside the event loop of `clickSearch()`, when the progress dialog is already up.
    QTimer::singleShot(0, &win, [&] {
        auto *progress = WIDGET(QDialog, &win, "ProgressWin");
        QVERIFY(progress->isVisible());
        QTest::mouseClick(WIDGET(QPushButton, progress, "quitBt"), Qt::LeftButton);
    });
    // A cancel that never reaches the worker lets the walk go after a while and fails below.
    QElapsedTimer giveUp;
    giveUp.start();
    QTimer release;
    connect(&release, &QTimer::timeout, &win, [&] {
        // The release waits for the worker's own cancel flag and not for the click. Released
        // earlier, the walk could finish all 21 files before the cancel arrived.
        if (win.searchWorker()->isCancel() || giveUp.hasExpired(5000))
            blocker.release();
    });
    release.start(5);
    clickSearch(&win);

    QVERIFY(yes.answered());
    QCOMPARE(statusText(&win), QStringLiteral("User cancel ..."));
    // The file handed over when the walk saw the cancel stays; the rest was never visited.
    QVERIFY(resultList(&win)->topLevelItemCount() >= 1);
    // All 21 rows would mean that the cancel had no effect.
    QVERIFY(resultList(&win)->topLevelItemCount() < 21);
    // A directory's own files come before its subdirectories, so first.txt is the file that has
    // been handed over by then.
    QCOMPARE(resultList(&win)->topLevelItem(0)->toolTip(ResultColumn::Path), tmp.path() + "/first.txt");
    QVERIFY(!win.findChild<QDialog *>(QStringLiteral("ProgressWin")));
}

void TestSearchWin::resultLimitKeepsTheLastDirectory()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (const char *dir : {"d1", "d2", "d3"}) {
        for (int i = 0; i < 60; ++i)
            QVERIFY(makeFile(QStringLiteral("%1/%2/f%3.txt").arg(tmp.path(), dir).arg(i, 2, 10, QLatin1Char('0')), 1));
    }

    FileSearchWin win;
    // There are 180 files in three directories. After d3 the count is 60, below 100, and the walk
    // goes on; after d2 it is 120 and the walk stops, so d1 is never listed.
    WIDGET(QSpinBox, &win, "maxResultNum")->setValue(100);
    search(&win, tmp.path());

    // d3 then d2 are walked; the limit is tested after each directory, so all of d2 stays.
    QCOMPARE(resultList(&win)->topLevelItemCount(), 120);
    QCOMPARE(statusText(&win), QStringLiteral("Found 120 files ."));
    QVERIFY(resultList(&win)->topLevelItem(0)->toolTip(ResultColumn::Path).contains(QStringLiteral("/d3/")));
    QVERIFY(resultList(&win)->topLevelItem(119)->toolTip(ResultColumn::Path).contains(QStringLiteral("/d2/")));
}

void TestSearchWin::enterSearchesAsTheButtonDoes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");    // replaces the field's text first; empty: left as it is
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("searches");
    QTest::addColumn<int>("listed");       // entries of a drop-down that read `typed` afterwards

    // In the last column -1 means that no drop-down entries are counted.
    QTest::newRow("folder field") << "searchDirLineEdit" << QString() << false << true << -1;
    QTest::newRow("pattern field, its switch off") << "fileNameRe" << "not listed" << false << true << 0;
    // Enter is pressed twice with the same text, and the history must still hold it once.
    QTest::newRow("suffix field, listed once by the history") << "fileSuffixType" << "txt" << false << true << 1;
    QTest::newRow("size field") << "fileSizeGreaterThan" << "300" << false << true << -1;
    QTest::newRow("limit field") << "maxResultNum" << "150" << false << true << -1;
    QTest::newRow("created-after field") << "createLaterDateTime" << QString() << false << true << -1;
    QTest::newRow("created-before field") << "createEarlierDateTime" << QString() << false << true << -1;
    QTest::newRow("modified-after field") << "modifyLaterDateTime" << QString() << false << true << -1;
    QTest::newRow("modified-before field") << "modifyEarlierDateTime" << QString() << false << true << -1;
    // Enter in a widget that takes no typed value must not start a search.
    QTest::newRow("a check box") << "isFileSuffixType" << QString() << false << false << -1;
    // Auto-repeated presses are ignored, or holding the key down would start one search after
    // another.
    QTest::newRow("a held key") << "searchDirLineEdit" << QString() << true << false << -1;
}

// Focuses the field, types into it if the row says so, then sends both Enter keys. The requests
// they cause are compared with the one that the button sends for the same fields.
void TestSearchWin::enterSearchesAsTheButtonDoes()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, searches);
    QFETCH(int, listed);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(makeFile(tmp.path() + "/a.txt", 1));

    FileSearchWin win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    prepareSearch(&win, tmp.path(), QStringLiteral("txt|TXT"));
    auto *widget = WIDGET(QWidget, &win, field);
    widget->setFocus();
    if (!typed.isEmpty()) {
        // Selects the present text, so that the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(widget, typed);
    }
    RequestSpy requests(&win);

    // Return on the main keys, Enter on the keypad: both are the user's Enter.
    for (const auto &key : {qMakePair(Qt::Key_Return, Qt::NoModifier), qMakePair(Qt::Key_Enter, Qt::KeypadModifier)}) {
        // The events are built by hand because the auto-repeat flag has to be set. `sendEvent()`
        // delivers them directly, so a search started by the press is over before the release is
        // sent.
        QKeyEvent press(QEvent::KeyPress, key.first, key.second, QString(), autoRepeat);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key.first, key.second, QString(), autoRepeat);
        QApplication::sendEvent(widget, &release);
    }
    if (!searches) {
        QCOMPARE(requests.count(), 0);
        return;
    }
    // Each search has run to its end inside its key press.
    QCOMPARE(requests.count(), 2);
    QCOMPARE(statusText(&win), QStringLiteral("Found 1 files ."));
    if (listed >= 0) {
        auto *list = qobject_cast<QComboBox *>(widget);
        // Recording the history must not alter what the user typed.
        QCOMPARE(list->currentText(), typed);
        int entries = 0;
        for (int i = 0; i < list->count(); ++i)
            entries += list->itemText(i) == typed ? 1 : 0;
        QCOMPARE(entries, listed);
    }
    // No field is touched between the key presses and this click, so the third request is the
    // reference for the first two.
    clickSearch(&win);
    QCOMPARE(requests.count(), 3);
    compareRequests(requests.request(0), requests.request(2));
    compareRequests(requests.request(1), requests.request(2));
}

// A drop emits the folder field's returnPressed(), as Enter in a plain line edit does: it must
// only change the text.
void TestSearchWin::dropStartsNoSearch()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    FileSearchWin win;
    win.show();
    prepareSearch(&win, QStringLiteral("/before"));
    auto *field = WIDGET(QLineEdit, &win, "searchDirLineEdit");
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    RequestSpy requests(&win);

    // The drag events keep a pointer to this object and do not own it, so it has to outlive both
    // of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tmp.path())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);

    QCOMPARE(field->text(), tmp.path());
    // Proves that the drop did emit the signal; without this the 0 requests below would say
    // nothing about how the signal is handled.
    QCOMPARE(returned.count(), 1);
    QCOMPARE(requests.count(), 0);
    QVERIFY(!win.findChild<QDialog *>(QStringLiteral("ProgressWin")));
    // The status is still empty because no search has run in this window.
    QCOMPARE(statusText(&win), QString());
}

FILESEARCH_TEST_MAIN(TestSearchWin)
#include "tst_searchwin.moc"
