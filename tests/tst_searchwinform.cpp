// The search window's form as it stands before any search, the directory field's drop rules,
// and the worker thread's life with the window.

#include "testenvironment.h"
#include "draglineedit.h"
#include "filesearchwin.h"
#include "fixturefiles.h"
#include "resultcolumn.h"
#include "searchfiledata.h"
#include "requestspy.h"
#include "searchform.h"
#include "searchwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Checks the search window's form in layers: the initial widget properties, the drop rules of the
// directory field, the worker thread, the directory chooser, and what SearchForm reads from the
// widgets. Data functions supply rows, and the function of the same name without the suffix runs
// once per row on fresh objects. Tests of the form alone set it up on FormHost, which starts no
// search, while the others build a FileSearchWin or a bare DragLineEdit. Paths known only at run
// time are written as placeholders in the rows and expanded in the test.
Q_DECLARE_METATYPE(std::function<QMimeData *()>)

// Carries the form alone, with the slots its buttons connect to.
class FormHost : public QMainWindow
{
    Q_OBJECT
public slots:
    void on_search() {}
    void on_clear() {}
    void on_selectDir() {}
};

class TestSearchWinForm : public QObject
{
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
    void listHeader();
    void retranslateKeepsValues();
    void drops_data();
    void drops();
    void workerThreadLivesWithTheWindow();
    void directoryChooser_data();
    void directoryChooser();
    void formRefusals_data();
    void formRefusals();
    void formReadsEveryValue();
};

namespace {

// "name" is a widget of the window; "name/lineEdit" the line edit inside a combo box.
QObject *formObject(QWidget *window, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    // findChild searches below the window and not the window itself, so the window's own name is
    // compared first. An unknown name gives null, which the caller must check.
    QObject *object = parts[0] == window->objectName() ? window : window->findChild<QObject *>(parts[0]);
    // Only the presence of a second part counts, not its text: "fileNameRe/lineEdit" splits into
    // two parts and gives the line edit of fileNameRe. The first part must name a combo box, since
    // the cast result is used unchecked.
    if (object && parts.size() > 1)
        object = qobject_cast<QComboBox *>(object)->lineEdit();
    return object;
}

QDateTime startOf2023()
{
    return QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::LocalTime);
}

} // namespace

void TestSearchWinForm::defaults_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // Names the row after its two keys, for example "label.text", so a failure tells which widget
    // and property differ. A new default needs just one more call here.
    auto row = [](const char *object, const char *property, const QVariant &expected) {
        QTest::addRow("%s.%s", object, property) << QString::fromLatin1(object) << QByteArray(property) << expected;
    };
    row("FileSearchWin", "windowTitle", QStringLiteral("FileSearchWin"));
    row("FileSearchWin", "size", QSize(1004, 732));
    row("label", "text", QStringLiteral("Search Dir:"));
    row("searchDirLineEdit", "text", QString());
    row("searchDirLineEdit", "acceptDrops", true);
    row("selectDirBt", "text", QStringLiteral("Select"));
    row("groupBox", "title", QStringLiteral("Search Options"));
    row("isFileNameRegularMatch", "text", QStringLiteral("FileName regular match"));
    row("isFileNameRegularMatch", "checked", false);
    row("fileNameRe", "editable", true);
    row("fileNameRe", "count", 0);
    row("fileNameRe", "minimumSize", QSize(300, 0));
    row("fileNameRe/lineEdit", "placeholderText", QStringLiteral(".doc$|.docx$"));
    row("isFileSuffixType", "text", QStringLiteral("File suffix type"));
    row("isFileSuffixType", "checked", false);
    row("fileSuffixType", "editable", true);
    row("fileSuffixType", "count", 0);
    row("fileSuffixType", "minimumSize", QSize(300, 0));
    row("fileSuffixType/lineEdit", "placeholderText", QStringLiteral("doc|docx|ppt"));
    row("isNoSymlink", "text", QStringLiteral("NoSymLinks"));
    row("isNoSymlink", "checked", true);
    row("isFileSizeGreaterThan", "text", QStringLiteral("File Size Greater than"));
    row("isFileSizeGreaterThan", "checked", false);
    row("fileSizeGreaterThan", "minimum", 0);
    row("fileSizeGreaterThan", "maximum", 9999999);
    row("fileSizeGreaterThan", "singleStep", 10);
    row("fileSizeGreaterThan", "value", 200);
    row("label_2", "text", QStringLiteral(" (Unit: M)"));
    row("label_4", "text", QStringLiteral("Maximum number of search results"));
    row("maxResultNum", "minimum", 100);
    row("maxResultNum", "maximum", 10000);
    row("maxResultNum", "singleStep", 1);
    row("maxResultNum", "value", 5000);
    row("label_3", "text", QStringLiteral("(10-10000)"));
    row("isFileCreateTimeLater", "text", QStringLiteral("File creation time is later than"));
    row("isFileCreateTimeEarlier", "text", QStringLiteral("File creation time is earlier than"));
    row("isFileModifyTimeLater", "text", QStringLiteral("File modification  time is later than"));
    row("isFileModifyTimeEarlier", "text", QStringLiteral("File modification  time is earlier  than"));
    for (const char *box : {"isFileCreateTimeLater", "isFileCreateTimeEarlier", "isFileModifyTimeLater",
                            "isFileModifyTimeEarlier"})
        row(box, "checked", false);
    // Three rows for each of the four editors, twelve in total. They share one start value, so a
    // changed default has to be changed in startOf2023 alone.
    for (const char *edit : {"createLaterDateTime", "createEarlierDateTime", "modifyLaterDateTime",
                             "modifyEarlierDateTime"}) {
        row(edit, "dateTime", startOf2023());
        row(edit, "displayFormat", QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        row(edit, "calendarPopup", false);
    }
    row("treeWidget", "columnCount", 5);
    row("treeWidget", "expandsOnDoubleClick", false);
    row("treeWidget", "alternatingRowColors", true);
    row("treeWidget", "sortingEnabled", false);
    row("treeWidget", "topLevelItemCount", 0);
    row("pushButton_3", "text", QStringLiteral("Search"));
    row("pushButton_4", "text", QStringLiteral("Clear"));
    row("pushButton_5", "text", QStringLiteral("Close"));
    row("menuBar", "geometry", QRect(0, 0, 1004, 24));
}

void TestSearchWinForm::defaults()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    // A new window for each row keeps the rows independent of their order.
    FileSearchWin window;
    QObject *target = formObject(&window, object);
    QVERIFY2(target, qPrintable(object));
    const QVariant actual = target->property(property.constData());
    // property() returns an invalid variant for a name the object does not have. Checking that
    // first reports a misspelt property by its name instead of as a puzzling value mismatch.
    QVERIFY2(actual.isValid(), property.constData());
    QCOMPARE(actual, expected);
}

void TestSearchWinForm::listHeader()
{
    FileSearchWin window;
    auto *list = WIDGET(QTreeWidget, &window, "treeWidget");
    QTreeWidgetItem *header = list->headerItem();
    const QStringList texts{QStringLiteral("File Path"), QStringLiteral("File Size"), QStringLiteral("Create Time"),
                            QStringLiteral("Modify TiME"), QStringLiteral("Comment")};
    // Compared before the loop, so that an added or missing column fails here and the index below
    // stays within both lists.
    QCOMPARE(header->columnCount(), texts.size());
    for (int column = 0; column < texts.size(); ++column) {
        QCOMPARE(header->text(column), texts[column]);
        QCOMPARE(list->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
    }
    // The defaults rows expect sortingEnabled to be false, so the tree does not sort itself on a
    // header click. The indicator and the clickable sections must therefore be switched on
    // separately, and this guards them.
    QVERIFY(list->header()->isSortIndicatorShown());
    QVERIFY(list->header()->sectionsClickable());
    // Typing into the drop-down lists offers no completion.
    QVERIFY(!WIDGET(QComboBox, &window, "fileNameRe")->completer());
    QVERIFY(!WIDGET(QComboBox, &window, "fileSuffixType")->completer());
    QVERIFY(window.menuBar()->actions().isEmpty());
}

void TestSearchWinForm::retranslateKeepsValues()
{
    FormHost host;
    Ui_FileSearchWin form;
    form.setupUi(&host);
    // The values set here differ from the defaults, 30 against 200 and unchecked against checked,
    // so a reset by retranslateUi would show. The label, header and title are overwritten for the
    // opposite reason: the call has to bring their fixed texts back.
    form.fileSizeGreaterThan->setValue(30);
    form.isNoSymlink->setChecked(false);
    form.fileNameRe->addItem(QStringLiteral("kept"));
    form.searchDirLineEdit->setText(QStringLiteral("/kept"));
    form.label->setText(QStringLiteral("changed"));
    form.treeWidget->headerItem()->setText(ResultColumn::Modified, QStringLiteral("changed"));
    host.setWindowTitle(QStringLiteral("changed"));

    form.retranslateUi(&host);

    QCOMPARE(host.windowTitle(), QStringLiteral("FileSearchWin"));
    QCOMPARE(form.label->text(), QStringLiteral("Search Dir:"));
    QCOMPARE(form.treeWidget->headerItem()->text(ResultColumn::Modified), QStringLiteral("Modify TiME"));
    QCOMPARE(form.fileSizeGreaterThan->value(), 30);
    QVERIFY(!form.isNoSymlink->isChecked());
    QCOMPARE(form.fileNameRe->count(), 1);
    QCOMPARE(form.searchDirLineEdit->text(), QStringLiteral("/kept"));
}

void TestSearchWinForm::drops_data()
{
    // The column holds a factory because QMimeData is a QObject and cannot be copied into a table.
    // The data is made when the row runs, and the test owns it.
    QTest::addColumn<std::function<QMimeData *()>>("makeData");
    QTest::addColumn<bool>("enterAccepted");
    QTest::addColumn<QString>("expectedText"); // "<dir>" and "<file>" stand for the fixtures

    QTest::newRow("plain text is refused") << std::function<QMimeData *()>([] {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("/tmp"));
        return data;
    }) << false << "previous";
    // The first address differs from the other two, so taking the last one or joining them would
    // fail.
    QTest::newRow("three folders give the first") << std::function<QMimeData *()>([] {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("<dir>")), QUrl::fromLocalFile(QStringLiteral("/")),
                       QUrl::fromLocalFile(QStringLiteral("/tmp"))});
        return data;
    }) << true << "<dir>";
    QTest::newRow("a regular file gives itself") << std::function<QMimeData *()>([] {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("<file>"))});
        return data;
    }) << true << "<file>";
    // Entering is accepted because addresses are present; what they point to matters at the drop,
    // where a non-local one changes nothing.
    QTest::newRow("a web link leaves the text") << std::function<QMimeData *()>([] {
        auto *data = new QMimeData;
        data->setUrls({QUrl(QStringLiteral("https://example.org/page"))});
        return data;
    }) << true << "previous";
    // The test does not create gone.txt, so the address is local but its target does not exist.
    QTest::newRow("a deleted file leaves the text") << std::function<QMimeData *()>([] {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("<dir>/gone.txt"))});
        return data;
    }) << true << "previous";
    // The address list format is present but holds no entries, so the drag may enter and the drop
    // then finds nothing to take.
    QTest::newRow("an empty list leaves the text") << std::function<QMimeData *()>([] {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), QByteArray());
        return data;
    }) << true << "previous";
}

void TestSearchWinForm::drops()
{
    QFETCH(std::function<QMimeData *()>, makeData);
    QFETCH(bool, enterAccepted);
    QFETCH(QString, expectedText);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The blanks in the name show whether the field receives the decoded path: an encoded one
    // would contain %20 and differ from the expected text.
    const QString file = dir.filePath(QStringLiteral("note with blank.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Takes its text by value because replace() edits in place, and the row's strings stay as they
    // are.
    auto expand = [&](QString text) {
        return text.replace(QLatin1String("<dir>"), dir.path()).replace(QLatin1String("<file>"), file);
    };

    std::unique_ptr<QMimeData> data(makeData());
    // The placeholders can be filled in only now that the directory exists. The condition matters
    // for the plain text row: calling setUrls there would add an address format and turn it into a
    // different case. Addresses that are not local pass through unchanged.
    if (data->hasUrls()) {
        QList<QUrl> urls;
        for (const QUrl &url : data->urls())
            urls.append(url.isLocalFile() ? QUrl::fromLocalFile(expand(url.toLocalFile())) : url);
        data->setUrls(urls);
    }

    DragLineEdit edit;
    edit.setText(QStringLiteral("previous"));
    // Puts the cursor inside the old text. A drop that merely inserted at the cursor would give
    // "pre", the path and then "vious", so the final comparison tells replacing from inserting.
    edit.setCursorPosition(3);
    QSignalSpy returned(&edit, &QLineEdit::returnPressed);

    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event afterwards is the work of the field's handler and
    // not a state it started with.
    enter.setAccepted(false);
    QApplication::sendEvent(&edit, &enter);
    QCOMPARE(enter.isAccepted(), enterAccepted);
    // A refused drag gets no drop event, as in a real drag, and the test goes straight to the
    // unchanged text.
    if (enterAccepted) {
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(&edit, &drop);
        const bool changed = expectedText != QLatin1String("previous");
        QCOMPARE(drop.isAccepted(), changed);
        QCOMPARE(returned.count(), changed ? 1 : 0);
    }
    QCOMPARE(edit.text(), expand(expectedText));
}

void TestSearchWinForm::workerThreadLivesWithTheWindow()
{
    // Created on the heap because the test has to destroy the window itself and look at what
    // remains.
    auto *window = new FileSearchWin;
    const QList<QThread *> threads = window->findChildren<QThread *>();
    QCOMPARE(threads.size(), 1);
    QPointer<QThread> thread = threads.first();
    QPointer<SearchFileData> worker = window->searchWorker();
    QVERIFY(worker);
    QVERIFY(thread->isRunning());
    QCOMPARE(worker->thread(), thread.data());
    // Qt does not move an object with a parent to another thread, so the worker must have none. It
    // is therefore not freed as a child of the window, which is why its end is checked separately
    // below.
    QVERIFY(!worker->parent());

    // A repeated call must leave the running pair alone: still one thread, and the same worker as
    // before.
    window->createWorkThread();
    QCOMPARE(window->findChildren<QThread *>().size(), 1);
    QCOMPARE(window->searchWorker(), worker.data());

    delete window;
    // No event loop runs between the delete and these checks, so the thread has to be finished and
    // both objects gone by the time the destructor returns.
    QVERIFY(thread.isNull());
    QVERIFY(worker.isNull());
}

void TestSearchWinForm::directoryChooser_data()
{
    QTest::addColumn<QString>("before"); // "<dir>" and "<file>" stand for the fixtures
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("startsIn"); // "<dir>" or "<home>"
    QTest::newRow("cancel keeps an empty field") << QString() << false << "<home>";
    // The text names a folder that is expected not to exist, so the chooser falls back to the home
    // directory while the field keeps what was typed.
    QTest::newRow("cancel keeps the text") << "/some/where" << false << "<home>";
    QTest::newRow("a choice replaces the text") << "/some/where" << true << "<home>";
    QTest::newRow("starts in the folder of the field") << "<dir>" << false << "<dir>";
    QTest::newRow("a file in the field is no folder") << "<file>" << false << "<home>";
}

void TestSearchWinForm::directoryChooser()
{
    QFETCH(QString, before);
    QFETCH(bool, choose);
    QFETCH(QString, startsIn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    QVERIFY(makeFile(file));
    const auto expand = [&](QString text) {
        return text.replace(QLatin1String("<dir>"), dir.path())
            .replace(QLatin1String("<file>"), file)
            .replace(QLatin1String("<home>"), QDir::homePath());
    };
    // Expanded once, since the result is both typed into the field and compared with it after a
    // cancel.
    before = expand(before);

    FileSearchWin window;
    window.show();
    auto *field = WIDGET(QLineEdit, &window, "searchDirLineEdit");
    field->setText(before);
    QSignalSpy returned(field, &QLineEdit::returnPressed);

    // The answers are stored here and compared after the click returns. A failing QCOMPARE inside
    // the lambda would leave just the lambda, and the chooser would stay open.
    QString caption;
    QString startDir;
    bool answered = false;
    // The click further down does not return while the chooser is open, so the answer has to come
    // from a timer started before it. Ticks that find no chooser do nothing and wait for the next
    // one.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        answer.stop();
        answered = true;
        caption = chooser->windowTitle();
        // Read before the choice below moves the chooser to another directory.
        startDir = chooser->directory().absolutePath();
        if (choose) {
            chooser->setDirectory(dir.path());
            // accept() is a protected slot of QFileDialog, so it is called by name through the
            // meta-object; reject() is public and needs no such detour.
            QMetaObject::invokeMethod(chooser, "accept");
        } else {
            chooser->reject();
        }
    });
    answer.start(10);
    WIDGET(QPushButton, &window, "selectDirBt")->click();

    QVERIFY(answered);
    QCOMPARE(caption, QStringLiteral("Select Search Directory"));
    QCOMPARE(startDir, expand(startsIn));
    QCOMPARE(field->text(), choose ? dir.path() : before);
    // Unlike a drop, a choice in the dialog only fills the field and does not act as if Return had
    // been pressed.
    QCOMPARE(returned.count(), 0);
}

// Lets the enum be a test data column and be fetched by its type in formRefusals.
Q_DECLARE_METATYPE(SearchForm::Refusal)

void TestSearchWinForm::formRefusals_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("patternOn");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("otherOn"); // the object name of one more switch, or none
    QTest::addColumn<SearchForm::Refusal>("refusal");

    // "(" is an unclosed group and so an invalid pattern. Both refusals would apply here, and the
    // row fixes that the missing directory is reported first.
    QTest::newRow("empty directory comes first") << "" << true << "(" << "" << SearchForm::NoDirectory;
    QTest::newRow("empty directory without criteria") << "" << false << "" << "" << SearchForm::NoDirectory;
    QTest::newRow("invalid pattern switched on") << "/d" << true << "(" << "isFileSuffixType" << SearchForm::InvalidPattern;
    // The size switch supplies the criterion, so the row shows that a bad pattern is ignored while
    // its own switch is off.
    QTest::newRow("invalid pattern switched off") << "/d" << false << "(" << "isFileSizeGreaterThan" << SearchForm::NoRefusal;
    // No other switch is on, so the row also shows that the pattern switch counts as a criterion
    // even with an empty text.
    QTest::newRow("an empty pattern is valid") << "/d" << true << "" << "" << SearchForm::NoRefusal;
    // The directory text is tested for being empty without trimming, so two blanks pass as a path.
    QTest::newRow("blanks are a directory") << "  " << true << "a" << "" << SearchForm::NoRefusal;
    QTest::newRow("NoSymLinks is no criterion") << "/d" << false << "" << "isNoSymlink" << SearchForm::NoCriterion;
    // Turns on one switch per row with the pattern off, six rows in total, to show that each of
    // them is enough by itself.
    for (const char *criterion : {"isFileSuffixType", "isFileSizeGreaterThan", "isFileCreateTimeLater",
                                  "isFileCreateTimeEarlier", "isFileModifyTimeLater", "isFileModifyTimeEarlier"})
        QTest::addRow("%s alone", criterion) << "/d" << false << "" << criterion << SearchForm::NoRefusal;
}

void TestSearchWinForm::formRefusals()
{
    QFETCH(QString, dir);
    QFETCH(bool, patternOn);
    QFETCH(QString, pattern);
    QFETCH(QString, otherOn);
    QFETCH(SearchForm::Refusal, refusal);

    FormHost host;
    Ui_FileSearchWin form;
    form.setupUi(&host);
    // It is on by default. Clearing it makes the "NoSymLinks is no criterion" row the one place
    // where it is on, so that row tests exactly this switch.
    form.isNoSymlink->setChecked(false);
    form.searchDirLineEdit->setText(dir);
    form.isFileNameRegularMatch->setChecked(patternOn);
    form.fileNameRe->setEditText(pattern);
    if (!otherOn.isEmpty())
        WIDGET(QCheckBox, &host, otherOn)->setChecked(true);
    // The form object is built after the widgets have been set, so it reads the state of this row.
    QCOMPARE(SearchForm(form).refusal(), refusal);
}

void TestSearchWinForm::formReadsEveryValue()
{
    FormHost host;
    Ui_FileSearchWin form;
    form.setupUi(&host);
    // The four times differ in every part of the date and in the hour, so a request that swapped
    // two of them would not match.
    const QDateTime t1(QDate(2020, 1, 2), QTime(3, 4, 5));
    const QDateTime t2(QDate(2021, 6, 7), QTime(8, 9, 10));
    const QDateTime t3(QDate(2022, 11, 12), QTime(13, 14, 15));
    const QDateTime t4(QDate(2024, 2, 29), QTime(23, 59, 59));
    // The outer blanks must arrive in the request unchanged.
    form.searchDirLineEdit->setText(QStringLiteral(" /as typed "));
    form.maxResultNum->setValue(777);
    form.isNoSymlink->setChecked(false);
    form.isFileNameRegularMatch->setChecked(false);
    // A switch that is off does not blank its value: this text and the size below are still
    // expected in the request, each beside a false flag. The open bracket also shows that an
    // unused pattern causes no refusal.
    form.fileNameRe->setEditText(QStringLiteral("(sent while off"));
    form.isFileSuffixType->setChecked(true);
    // Splitting at the bars gives four entries: "txt", an empty one, "TXT", and an empty one after
    // the last bar. Empty entries and both spellings are kept.
    form.fileSuffixType->setEditText(QStringLiteral("txt||TXT|"));
    form.isFileSizeGreaterThan->setChecked(false);
    // The largest value the box takes. Multiplied by 1048576 it gives 10485758951424 bytes, far
    // beyond a 32-bit integer, so a product computed in int would be caught.
    form.fileSizeGreaterThan->setValue(9999999);
    form.isFileCreateTimeLater->setChecked(true);
    form.createLaterDateTime->setDateTime(t1);
    form.isFileCreateTimeEarlier->setChecked(false);
    form.createEarlierDateTime->setDateTime(t2);
    form.isFileModifyTimeLater->setChecked(true);
    form.modifyLaterDateTime->setDateTime(t3);
    form.isFileModifyTimeEarlier->setChecked(false);
    form.modifyEarlierDateTime->setDateTime(t4);

    const SearchForm read(form);
    QCOMPARE(read.refusal(), SearchForm::NoRefusal);
    QCOMPARE(read.suffixText(), QStringLiteral("txt||TXT|"));
    // In the request's order: path, limit, symlinks, pattern, suffixes, size, the four times.
    const WalkRequest expected{QStringLiteral(" /as typed "), 777, false,
                               false, QStringLiteral("(sent while off"),
                               true, QStringList({"txt", "", "TXT", ""}),
                               false, Q_INT64_C(9999999) * 1048576,
                               true, t1, false, t2, true, t3, false, t4};
    // A failed comparison inside the helper returns from the helper alone, so the test asks
    // afterwards whether it has failed and stops there.
    compareRequests(read.request(), expected);
    if (QTest::currentTestFailed())
        return;

    // The suffix list is empty while its switch is off.
    form.isFileSuffixType->setChecked(false);
    // Reads the form anew. The field still contains "txt||TXT|", so the empty list comes from the
    // switch and not from the text.
    QCOMPARE(SearchForm(form).request().fileSuffixType, QStringList());
}

FILESEARCH_TEST_MAIN(TestSearchWinForm)
#include "tst_searchwinform.moc"
