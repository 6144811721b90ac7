#include "filesearchwin.h"

#include "filehelpers.h"
#include "filesearchexport.h"
#include "progresswin.h"
#include "searchfiledata.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTreeWidgetItemIterator>
#include <QVector>

QStringList FileSearchWin::s_fileNameReHistroy;
QStringList FileSearchWin::s_fileSuffixHistroy;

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

    ui.fileNameRe->lineEdit()->setPlaceholderText(QStringLiteral(".doc$|.docx$"));
    ui.fileSuffixType->lineEdit()->setPlaceholderText(QStringLiteral("doc|docx|ppt"));
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui.treeWidget->setAlternatingRowColors(true);
    connect(ui.treeWidget, &QTreeWidget::itemPressed, this, &FileSearchWin::on_itemClicked);
    ui.fileNameRe->setCompleter(nullptr);
    ui.fileSuffixType->setCompleter(nullptr);
    ui.treeWidget->setSortingEnabled(false);
    ui.treeWidget->header()->setSortIndicatorShown(true);
    ui.treeWidget->header()->setSectionsClickable(true);
    connect(ui.treeWidget->header(), SIGNAL(sortIndicatorChanged(int, Qt::SortOrder)), this,
            SLOT(on_sort(int, Qt::SortOrder)));

    createWorkThread();
    readHistory();
    if (s_invokeMainFun)
        s_invokeMainFun(parent, 7, nullptr);
}

FileSearchWin::~FileSearchWin()
{
    if (m_workThread) {
        m_workThread->quit();
        m_workThread->wait();
        delete m_workThread;
        m_workThread = nullptr;
    }
    saveHistory();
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
    // Nothing sets m_selectDirPath, so the chooser opens at its own default place.
    const QString startDir = m_selectDirPath.isEmpty() ? QString() : QFileInfo(m_selectDirPath).absolutePath();
    const QString dir = QFileDialog::getExistingDirectory(
        this, tr("Select Search Directory"), startDir, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    ui.searchDirLineEdit->setText(dir);
}

// ---- Running a search ----

void FileSearchWin::on_search()
{
}

void FileSearchWin::on_childThreadMsg(int type, QString msg, qint64 value)
{
    Q_UNUSED(type)
    Q_UNUSED(msg)
    Q_UNUSED(value)
}

// ---- Result list ----

void FileSearchWin::on_foundFile(CmpWalkFileInfo *nodeInfo)
{
    if (nodeInfo->fileSize == -1)
        m_isSearchDone = true;
    delete nodeInfo;
}

void FileSearchWin::on_clear()
{
    ui.treeWidget->clear();
}

void FileSearchWin::on_sort(int logicalIndex, Qt::SortOrder order)
{
    Q_UNUSED(logicalIndex)
    Q_UNUSED(order)
}

void FileSearchWin::on_selectAll()
{
}

void FileSearchWin::on_selectNone()
{
}

// ---- History ----

bool FileSearchWin::readHistory()
{
    return true;
}

bool FileSearchWin::saveHistory()
{
    return true;
}

void FileSearchWin::addFileNameReHistory(QString &text)
{
    Q_UNUSED(text)
}

void FileSearchWin::addSuffixHistory(QString &text)
{
    Q_UNUSED(text)
}

// ---- Acting on results ----

namespace {

// One file to delete: its full path and its row, which the list keeps owning.
struct Item_info
{
    QString filePath;
    QTreeWidgetItem *item;
};

// Notes what must end a deletion while events run between two files: rows leaving the list
// ("Clear", a new search), after which their items must not be touched, or the window being
// closed, whose deferred delete would otherwise come only one file later.
class DeletionGuard : public QObject
{
public:
    DeletionGuard(QWidget *window, QAbstractItemModel *rows)
    {
        window->installEventFilter(this);
        connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_stop = true; });
        connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_stop = true; });
    }

    bool mustStop() const { return m_stop; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            m_stop = true;
        return false;
    }

private:
    bool m_stop = false;
};

} // namespace

void FileSearchWin::on_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (item && (buttons == Qt::RightButton || buttons == Qt::NoButton)) {
        showContextMenu();
        return;
    }
    if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
        ui.statusBar->showMessage(current->toolTip(0));
}

void FileSearchWin::showContextMenu()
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
    m_contextMenu->move(QCursor::pos());
    m_contextMenu->show();
}

void FileSearchWin::copyCurrentFilePath()
{
    if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
        QGuiApplication::clipboard()->setText(current->toolTip(0), QClipboard::Clipboard);
}

void FileSearchWin::showCurrentFile()
{
    if (QTreeWidgetItem *current = ui.treeWidget->currentItem())
        showFileInExplorer(current->toolTip(0));
}

void FileSearchWin::on_delSelectedFiles()
{
    // A search or deletion is still running behind its hidden progress dialog; running this one
    // inside it would share and free that dialog under it.
    if (m_progressWin) {
        QApplication::beep();
        QMessageBox::warning(this, tr("Error"), tr("Please wait until the running work has ended !"));
        return;
    }

    QVector<Item_info> items;
    items.reserve(100);
    for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
        if ((*it)->checkState(0) == Qt::Checked)
            items.append({(*it)->toolTip(0), *it});
    }
    if (items.isEmpty()) {
        QMessageBox::information(this, tr("Error"), tr("Please check and select file first !"));
        return;
    }

    // Watched from before the question on: only rows still in the list were confirmed.
    const DeletionGuard guard(this, ui.treeWidget->model());
    if (QMessageBox::question(this, tr("Delete this files ?"),
                              tr("Do you want to delete these %1 files").arg(items.size()),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    // The events processed between two files can close the window or let another task take the
    // dialog; both pointers say whether they are still there.
    const QPointer<FileSearchWin> self(this);
    const QPointer<ProgressWin> progress = new ProgressWin(this);
    m_progressWin = progress;
    progress->setWindowModality(Qt::WindowModal);
    progress->info(tr("delete file,  please wait ..."));
    progress->setTotalSteps(items.size());
    progress->show();
    // Sized to contents, every pass below would measure up to a thousand rows again for one
    // changed "Comment"; the columns get sized once at the end instead.
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::Interactive);

    int attempted = 0;
    int failed = 0;
    for (const Item_info &entry : qAsConst(items)) {
        if (guard.mustStop() || !progress || progress->isCancel())
            break;
        ++attempted;
        // Removes a symbolic link itself, never its target, and refuses a directory.
        if (QFile::remove(entry.filePath)) {
            entry.item->setText(4, tr("del success "));
        } else {
            ++failed;
            entry.item->setText(4, tr("del failed "));
        }
        progress->info(tr("delete file %1 ...").arg(entry.filePath));
        progress->moveStep(false);
        QCoreApplication::processEvents();
        if (!self)
            return; // closed meanwhile: its rows and its dialog went with it
    }

    if (m_progressWin == progress)
        m_progressWin = nullptr;
    delete progress.data();
    ui.treeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    const int untouched = items.size() - attempted;
    const QString summary = untouched == 0
        ? tr("Select %1 files, Delete %2 files, failed %3 files .")
              .arg(items.size()).arg(attempted - failed).arg(failed)
        : tr("Select %1 files, Delete %2 files, failed %3 files, left %4 files untouched .")
              .arg(items.size()).arg(attempted - failed).arg(failed).arg(untouched);
    ui.statusBar->showMessage(summary);
}
