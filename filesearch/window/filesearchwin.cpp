#include "filesearchwin.h"

#include "confirmedfile.h"
#include "enterkeyfilter.h"
#include "filehelpers.h"
#include "fileopener.h"
#include "filesearchexport.h"
#include "plaintooltip.h"
#include "progresswin.h"
#include "qtreewidgetsortitem.h"
#include "rankmemory.h"
#include "resultcolumn.h"
#include "resultdrag.h"
#include "resultfeed.h"
#include "resultlistkeys.h"
#include "resultrow.h"
#include "runningwork.h"
#include "searchfiledata.h"
#include "searchform.h"
#include "searchhistory.h"
#include "sizehintcache.h"
#include "sortkeycache.h"
#include "windowplace.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QThread>
#include <QTreeWidgetItemIterator>
#include <QVector>

#include <memory>

QStringList FileSearchWin::s_fileNameReHistroy;
QStringList FileSearchWin::s_fileSuffixHistroy;

namespace {
const QString FILE_NAME_RE_DEFAULT = QString::fromLatin1(".doc$|.docx$|.ppt$");
const QString FILE_SUFFIX_DEFAULT = QString::fromLatin1("doc|docx|ppt");

// Qt's static message boxes keep their box on the stack as a child of the window. Closing the
// window from inside the box's event loop (a timer, the host closing its windows) deletes the
// window there, and it would then free that stack object as its child. The box lives on the
// heap instead. Returns the button pressed, or NoButton once the window is gone: the caller
// must then return without touching it.
QMessageBox::StandardButton askBox(QWidget *window, QMessageBox::Icon icon, const QString &title,
                                   const QString &text, QMessageBox::StandardButtons buttons)
{
    const QPointer<QWidget> alive(window);
    const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, window);
    const auto answer = QMessageBox::StandardButton(box->exec());
    if (!alive)
        return QMessageBox::NoButton;
    delete box.data();
    return answer;
}

// False once the window is gone, as askBox() says.
bool refuse(QWidget *parent, const QString &title, const QString &text)
{
    QApplication::beep();
    return askBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok) != QMessageBox::NoButton;
}

// The combo box mirrors the list's insertions and moves but never its cut or its default.
void mirrorHistoryChange(QComboBox *comboBox, const SearchHistory::Change &change, const QString &text)
{
    if (change.kind == SearchHistory::Change::None)
        return;
    if (change.kind == SearchHistory::Change::Moved)
        comboBox->removeItem(change.from);
    comboBox->insertItem(0, text);
    if (change.kind == SearchHistory::Change::Moved)
        comboBox->setCurrentIndex(0);
}

// Sets every row whose check state reads `from` to `to`. Announced one row at a time, each
// change makes the view look up that row's place and repaint it; the rows are changed with the
// model silent and announced once, as one range.
void replaceCheckStates(QTreeWidget *list, Qt::CheckState from, Qt::CheckState to)
{
    QAbstractItemModel *model = list->model();
    QTreeWidgetItem *first = nullptr;
    QTreeWidgetItem *last = nullptr;
    {
        const QSignalBlocker silent(model);
        for (QTreeWidgetItemIterator it(list); *it; ++it) {
            if ((*it)->checkState(ResultColumn::Path) == from) {
                (*it)->setCheckState(ResultColumn::Path, to);
                if (!first)
                    first = *it;
                last = *it;
            }
        }
    }
    if (first) {
        emit model->dataChanged(model->index(list->indexOfTopLevelItem(first), ResultColumn::Path),
                                model->index(list->indexOfTopLevelItem(last), ResultColumn::Path),
                                {Qt::CheckStateRole});
    }
}
} // namespace

QString getShortFilePath(const QString &filePath)
{
    if (filePath.size() <= 80)
        return filePath;
    // Both pieces go in one arg() call, so a "%1" inside the path stays text.
    return QStringLiteral("%1 ... %2").arg(filePath.left(15), filePath.right(60));
}

FileSearchWin::FileSearchWin(QWidget *parent)
    : QMainWindow(parent)
{
    ui.setupUi(this);
    m_place = new WindowPlace(this);

    ui.fileNameRe->lineEdit()->setPlaceholderText(QStringLiteral(".doc$|.docx$"));
    ui.fileSuffixType->lineEdit()->setPlaceholderText(QStringLiteral("doc|docx|ppt"));
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui.treeWidget->setAlternatingRowColors(true);
    // Every row has one height; told so, the view places rows by arithmetic instead of summing
    // the heights of all rows above one.
    ui.treeWidget->setUniformRowHeights(true);
    // A file's name is never taken for markup when its path shows as a tool tip.
    new PlainToolTip(ui.treeWidget);
    // Sized to contents, the list asks for every cell's size on each relayout.
    ui.treeWidget->setItemDelegate(new SizeHintCacheDelegate(ui.treeWidget->model(), ui.treeWidget));
    connect(ui.treeWidget, &QTreeWidget::itemPressed, this, &FileSearchWin::on_itemClicked);
    ui.fileNameRe->setCompleter(nullptr);
    ui.fileSuffixType->setCompleter(nullptr);
    ui.treeWidget->setSortingEnabled(false);
    ui.treeWidget->header()->setSortIndicatorShown(true);
    ui.treeWidget->header()->setSectionsClickable(true);
    connect(ui.treeWidget->header(), SIGNAL(sortIndicatorChanged(int, Qt::SortOrder)), this,
            SLOT(on_sort(int, Qt::SortOrder)));
    m_rankMemory = new RankMemory(ui.treeWidget);

    // Enter in a text, number or time field searches as "Search" does. Its returnPressed() is no
    // trigger: a drop onto the directory field emits it too, and must only change the text.
    auto *searchKeys = new EnterKeyFilter(this);
    for (QWidget *field : std::initializer_list<QWidget *>{
             ui.searchDirLineEdit, ui.fileNameRe, ui.fileSuffixType, ui.fileSizeGreaterThan, ui.maxResultNum,
             ui.createLaterDateTime, ui.createEarlierDateTime, ui.modifyLaterDateTime, ui.modifyEarlierDateTime})
        searchKeys->watch(field);
    connect(searchKeys, &EnterKeyFilter::s_enterPressed, this, &FileSearchWin::on_search);
    // A row's file opens on a double-click, or on Enter on the current row; never through
    // activated(), which some styles emit on a single click.
    connect(ui.treeWidget, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) { openFile(row); });
    auto *rowKeys = new EnterKeyFilter(this);
    rowKeys->watch(ui.treeWidget);
    connect(rowKeys, &EnterKeyFilter::s_enterPressed, this, [this] {
        if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
            openFile(current);
    });
    setUpListGestures();
    // The drop-down lists change only by the history's rules, never by what Enter would add.
    ui.fileNameRe->setInsertPolicy(QComboBox::NoInsert);
    ui.fileSuffixType->setInsertPolicy(QComboBox::NoInsert);

    m_work = std::make_unique<RunningWork>(this, ui.treeWidget->model());
    m_resultFeed = std::make_unique<ResultFeed>(ui.treeWidget, m_flushTimer);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &FileSearchWin::flushPending);

    createWorkThread();
    readHistory();
    if (s_invokeMainFun)
        s_invokeMainFun(parent, 7, nullptr);
}

FileSearchWin::~FileSearchWin()
{
    m_work->setClosing();
    if (m_workThread) {
        // quit() only takes effect once a running walk returns; stop the walk first so
        // closing does not freeze the host until the rest of the tree has been visited.
        if (m_fileSearchDataThread)
            m_fileSearchDataThread->setCancel(true);
        m_workThread->quit();
        m_workThread->wait();
        delete m_workThread;
        m_workThread = nullptr;
    }
    // Records still queued to this window would be dropped with it and leak: deliver them.
    // The feed frees the records and rows it still holds when it goes with the window.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    saveHistory();
    m_place->save();
}

void FileSearchWin::createWorkThread()
{
    if (m_workThread)
        return;
    m_workThread = new QThread(this);
    m_workThread->start(QThread::InheritPriority);
    m_fileSearchDataThread = new SearchFileData(nullptr);
    m_fileSearchDataThread->moveToThread(m_workThread);

    // Runs in the worker thread as it ends, so the worker is deleted in its own thread.
    connect(m_workThread, &QThread::finished, m_fileSearchDataThread, [this] {
        m_fileSearchDataThread->deleteLater();
        m_fileSearchDataThread = nullptr;
    });
    // Queued: the walk must run in the worker thread, never in the GUI thread.
    connect(this, &FileSearchWin::s_walkFile, m_fileSearchDataThread, &SearchFileData::on_walkFile,
            Qt::QueuedConnection);
    // Queued: progress is emitted in the worker thread and shown in the GUI thread.
    connect(m_fileSearchDataThread, &SearchFileData::outMsg, this, &FileSearchWin::on_childThreadMsg,
            Qt::QueuedConnection);
    // Queued: records cross to the GUI thread in emission order, with ownership.
    connect(m_fileSearchDataThread, &SearchFileData::s_foundFile, this, &FileSearchWin::on_foundFile,
            Qt::QueuedConnection);
}

void FileSearchWin::on_selectDir()
{
    // The chooser starts where the user is: in the folder the field names, else at home. The
    // start is the folder part of m_selectDirPath, and with a closing slash that is the folder.
    const QFileInfo named(ui.searchDirLineEdit->text());
    m_selectDirPath = (named.isDir() ? named.absoluteFilePath() : QDir::homePath()) + QLatin1Char('/');
    const QString startDir = QFileInfo(m_selectDirPath).absolutePath();
    // On the heap, not through the static chooser, for the reason given at askBox().
    const QPointer<FileSearchWin> self(this);
    const QPointer<QFileDialog> chooser = new QFileDialog(this, tr("Select Search Directory"), startDir);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    const bool accepted = chooser->exec() == QDialog::Accepted;
    if (!self)
        return;
    const QString dir = accepted ? chooser->selectedFiles().value(0) : QString();
    delete chooser.data();
    if (dir.isEmpty())
        return;
    ui.searchDirLineEdit->setText(dir);
}

// ---- Running a search ----

void FileSearchWin::on_search()
{
    // A search waiting or a deletion running processes events: a click now would run a search
    // nested inside that work.
    if (m_work->isRunning()) {
        QApplication::beep();
        m_work->showDialog();
        return;
    }
    Q_ASSERT(m_fileSearchDataThread);
    m_fileSearchDataThread->setCancel(false);
    m_fileSearchDataThread->setIsDone(false);
    m_isSearchDone = false;

    const SearchForm form(ui);
    switch (form.refusal()) {
    case SearchForm::NoDirectory:
        refuse(this, tr("Error"), tr("Please select search Dir filepath !"));
        return;
    case SearchForm::InvalidPattern:
        refuse(this, tr("Error"), tr("FileName Regular Match invalid, please check !"));
        return;
    case SearchForm::NoCriterion:
        refuse(this, tr("Error"), tr("Please enter at least one search criteria !"));
        return;
    case SearchForm::NoRefusal:
        break;
    }
    // Recording after the criteria check comes to the same as before it: a text is recorded
    // only while its switch is on, and that switch is a criterion.
    const WalkRequest &request = form.request();
    QString pattern = request.fileNameRe;
    if (request.isFileNameRe)
        addFileNameReHistory(pattern);
    QString suffixText = form.suffixText();
    if (request.isFileSuffixType)
        addSuffixHistory(suffixText);

    m_isSearchDone = false;
    m_isUserCancel = false;
    m_progressRelay.start();
    // Sized to contents, every relayout measures up to a thousand rows; while rows arrive the
    // sections keep their widths and get sized once the last row is in.
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::Interactive);

    // The dialog comes before the request: shown, it is a native window, and making one waits
    // for the display server several times over (under X11 some milliseconds, more on a busy
    // machine). Shown after the request, it kept the walk's first records waiting in the queue
    // for all of that; now only the old rows' removal lies between them and the wait.
    RunningWork::Scope work(*m_work, RunningWork::Searching,
                            tr("search dir file tree in progress, please wait ..."));
    // The walk's records and messages are only taken in by the wait below, after the old rows
    // are gone.
    sendWalkRequest(request);
    // Emptied while the walk already runs: none of its records can meet the old rows, and
    // freeing those does not hold the walk up.
    on_clear();

    // Closing the window inside this loop destroys it here (delete-on-close); its destructor
    // cancels the walk and frees the records, and nothing of it may be touched afterwards.
    m_resultFeed->start();
    while (!m_isSearchDone) {
        const quint64 taken = m_resultFeed->recordsTaken();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!work.windowAlive())
            return;
        if (work.cancelled()) {
            m_fileSearchDataThread->setCancel(true);
            m_isUserCancel = true;
        }
        if (!m_isSearchDone)
            m_resultFeed->restIfStreaming(taken);
    }

    // The last rows go in right after the pass that took the end marker, so that nothing they
    // cause (a relayout, a paint) runs before the outcome is reported.
    m_resultFeed->finish();
    work.end();

    // Sized now, so the list is complete and laid out when the outcome is reported. The mode
    // change alone would size the sections one pass later; the header's own slot does it here,
    // once (it also drops that pending pass).
    QHeaderView *header = ui.treeWidget->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    QMetaObject::invokeMethod(header, "resizeSections", Qt::DirectConnection);
    if (m_isUserCancel)
        ui.statusBar->showMessage(tr("User cancel ..."));
    else
        ui.statusBar->showMessage(tr("Found %1 files .").arg(m_fileSearchDataThread->getFileNums()));
    m_resultFeed->outcomeReported();
}

void FileSearchWin::sendWalkRequest(const WalkRequest &r)
{
    emit s_walkFile(r.searchPath, r.maxResultNum, r.isNoSymlink, r.isFileNameRe, r.fileNameRe,
                    r.isFileSuffixType, r.fileSuffixType, r.isFileSize, r.fileSizeLimit,
                    r.isFileCreateTimeLater, r.createTimeLater, r.isFileCreateTimeEarlier,
                    r.createTimeEarlier, r.isFileModifyLater, r.modifyTimeLater,
                    r.isFileModifyEarlier, r.modifyTimeEarlier);
}

void FileSearchWin::on_childThreadMsg(int type, QString msg, qint64 value)
{
    m_progressRelay.take(m_work->dialog(), type, msg, value);
}

// ---- Result list ----

void FileSearchWin::on_foundFile(CmpWalkFileInfo *nodeInfo)
{
    // A closing window only frees what is still queued to it.
    if (m_work->isClosing()) {
        delete nodeInfo;
        return;
    }
    if (m_resultFeed->take(nodeInfo))
        flushPending();
}

void FileSearchWin::flushPending()
{
    m_flushTimer.stop();
    if (m_resultFeed->flush()) {
        m_isSearchDone = true;
        // Records that come with no search waiting for them go in at once.
        if (m_work->kind() != RunningWork::Searching) {
            m_resultFeed->finish();
            m_resultFeed->outcomeReported();
        }
    }
    m_progressRelay.flush(m_work->dialog());
}

void FileSearchWin::on_clear()
{
    m_resultFeed->clear();
}

void FileSearchWin::on_sort(int logicalIndex, Qt::SortOrder order)
{
    QTreeWidgetSortItem::s_sortType = logicalIndex;
    QHeaderView *header = ui.treeWidget->header();
    // sortItems moves the indicator itself; that change must not come back here.
    disconnect(header, SIGNAL(sortIndicatorChanged(int, Qt::SortOrder)), this,
               SLOT(on_sort(int, Qt::SortOrder)));
    {
        SortKeyCache keys(ui.treeWidget, logicalIndex, m_rankMemory);
        // The files' contents move between the rows, and the list's own sort then finds them in
        // order. A deletion keeps its rows across event-loop passes and writes each file's
        // outcome into its row: while one runs, the rows themselves move with their files.
        keys.prepare(ui.treeWidget, order, m_work->kind() != RunningWork::Deleting);
        ui.treeWidget->sortItems(logicalIndex, order);
    }
    connect(header, SIGNAL(sortIndicatorChanged(int, Qt::SortOrder)), this,
            SLOT(on_sort(int, Qt::SortOrder)));
}

void FileSearchWin::on_selectAll()
{
    replaceCheckStates(ui.treeWidget, Qt::Unchecked, Qt::Checked);
}

void FileSearchWin::on_selectNone()
{
    replaceCheckStates(ui.treeWidget, Qt::Checked, Qt::Unchecked);
}

// ---- History ----

bool FileSearchWin::readHistory()
{
    const SearchHistory::Stored stored = SearchHistory::read();
    if (stored.hasNames) {
        s_fileNameReHistroy = stored.names;
        ui.fileNameRe->addItems(s_fileNameReHistroy);
    }
    if (stored.hasSuffixes) {
        s_fileSuffixHistroy = stored.suffixes;
        ui.fileSuffixType->addItems(s_fileSuffixHistroy);
    }
    return true;
}

bool FileSearchWin::saveHistory()
{
    SearchHistory::save(s_fileNameReHistroy, s_fileSuffixHistroy);
    return true;
}

void FileSearchWin::addFileNameReHistory(QString &text)
{
    mirrorHistoryChange(ui.fileNameRe, SearchHistory::add(s_fileNameReHistroy, text, FILE_NAME_RE_DEFAULT), text);
}

void FileSearchWin::addSuffixHistory(QString &text)
{
    mirrorHistoryChange(ui.fileSuffixType, SearchHistory::add(s_fileSuffixHistroy, text, FILE_SUFFIX_DEFAULT), text);
}

// ---- Acting on results ----

namespace {

// One file to delete: its full path and its row, which the list keeps owning.
struct Item_info
{
    QString filePath;
    QTreeWidgetItem *item;
};

} // namespace

void FileSearchWin::on_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (item && (buttons == Qt::RightButton || buttons == Qt::NoButton)) {
        showContextMenu(QCursor::pos());
        return;
    }
    // Shown only: the actions read the exact path from the row.
    if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
        ui.statusBar->showMessage(visibleText(ResultRow::fullPath(current)));
}

// The keys of the menu's entries act as the entries do, through the same functions; a row
// dragged out offers its file, or the checked files, for copying.
void FileSearchWin::setUpListGestures()
{
    auto *keys = new ResultListKeys(ui.treeWidget);
    connect(keys, &ResultListKeys::s_menuRequested, this, &FileSearchWin::showContextMenu);
    connect(keys, &ResultListKeys::s_copyRequested, this, &FileSearchWin::copyCurrentFilePath);
    connect(keys, &ResultListKeys::s_deleteRequested, this, &FileSearchWin::on_delSelectedFiles);
    new ResultDrag(ui.treeWidget);
}

void FileSearchWin::showContextMenu(const QPoint &globalPos)
{
    if (!m_contextMenu) {
        m_contextMenu = new QMenu(this);
        const auto addEntry = [this](const QString &text, void (FileSearchWin::*slot)()) {
            QAction *action = m_contextMenu->addAction(text);
            action->setShortcut(QKeySequence());
            connect(action, &QAction::triggered, this, slot);
        };
        addEntry(tr("&Select All"), &FileSearchWin::on_selectAll);
        addEntry(tr("&Select None"), &FileSearchWin::on_selectNone);
        addEntry(tr("&Copy FilePath"), &FileSearchWin::copyCurrentFilePath);
        addEntry(tr("&Show File in Explorer..."), &FileSearchWin::showCurrentFile);
        m_contextMenu->addSeparator();
        addEntry(tr("&Delete Selected Files"), &FileSearchWin::on_delSelectedFiles);
    }
    m_contextMenu->move(globalPos);
    m_contextMenu->show();
}

void FileSearchWin::copyCurrentFilePath()
{
    if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
        QGuiApplication::clipboard()->setText(ResultRow::fullPath(current), QClipboard::Clipboard);
}

void FileSearchWin::showCurrentFile()
{
    if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
        showFileInExplorer(ResultRow::fullPath(current));
}

void FileSearchWin::openFile(QTreeWidgetItem *row)
{
    const QString path = ResultRow::fullPath(row);
    if (!FileOpener::open(path))
        ui.statusBar->showMessage(tr("Cannot open %1 : xdg-open could not be started .").arg(visibleText(path)));
}

void FileSearchWin::on_delSelectedFiles()
{
    // A search or deletion is still running behind its hidden progress dialog; running this one
    // inside it would share and free that dialog under it.
    if (m_work->isRunning()) {
        if (refuse(this, tr("Error"), tr("Please wait until the running work has ended !")))
            m_work->showDialog();
        return;
    }

    QVector<Item_info> items;
    items.reserve(100);
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
        if ((*it)->checkState(ResultColumn::Path) == Qt::Checked)
            items.append({ResultRow::fullPath(*it), *it});
    }
    if (items.isEmpty()) {
        askBox(this, QMessageBox::Information, tr("Error"), tr("Please check and select file first !"),
               QMessageBox::Ok);
        return;
    }

    // Counted from before the question on: only rows still in the list were confirmed.
    const quint64 interruptions = m_work->interruptions();
    if (askBox(this, QMessageBox::Question, tr("Delete this files ?"),
               tr("Do you want to delete these %1 files").arg(items.size()), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    // The events processed between two files can close the window or take the dialog; the
    // scope says whether they are still there.
    RunningWork::Scope work(*m_work, RunningWork::Deleting, tr("delete file,  please wait ..."));
    work.dialog()->setTotalSteps(items.size());
    // Sized to contents, every pass below would measure up to a thousand rows again for one
    // changed "Comment"; the columns get sized once at the end instead.
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::Interactive);

    int attempted = 0;
    int failed = 0;
    for (const Item_info &entry : qAsConst(items)) {
        if (m_work->interruptions() != interruptions || !work.dialog() || work.cancelled())
            break;
        ++attempted;
        const ConfirmedFile confirmed(entry.filePath, ResultRow::entryIdentity(entry.item),
                                      ResultRow::dirIdentity(entry.item));
        if (confirmed.remove()) {
            entry.item->setText(ResultColumn::Comment, tr("del success "));
        } else {
            ++failed;
            entry.item->setText(ResultColumn::Comment, tr("del failed "));
        }
        // A newline in a name would otherwise start a line of its own in the log.
        work.dialog()->info(tr("delete file %1 ...").arg(visibleText(entry.filePath)));
        work.dialog()->moveStep(false);
        QCoreApplication::processEvents();
        if (!work.windowAlive())
            return; // closed meanwhile: its rows and its dialog went with it
    }

    work.end();
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    const int untouched = items.size() - attempted;
    const QString summary = untouched == 0
        ? tr("Select %1 files, Delete %2 files, failed %3 files .")
              .arg(items.size()).arg(attempted - failed).arg(failed)
        : tr("Select %1 files, Delete %2 files, failed %3 files, left %4 files untouched .")
              .arg(items.size()).arg(attempted - failed).arg(failed).arg(untouched);
    ui.statusBar->showMessage(summary);
}
