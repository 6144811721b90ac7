#include "filesearchwin.h"

#include "filesearchexport.h"
#include "searchfiledata.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QThread>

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

void FileSearchWin::on_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(item)
    Q_UNUSED(column)
}

void FileSearchWin::on_delSelectedFiles()
{
}
