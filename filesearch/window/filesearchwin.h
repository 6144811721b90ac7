#ifndef FILESEARCHWIN_H
#define FILESEARCHWIN_H

#include "progressrelay.h"
#include "ui_filesearchwin.h"
#include "walkrequest.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QMenu;
class QThread;
class QTreeWidgetItem;
class RankMemory;
class ResultFeed;
class RunningWork;
class SearchFileData;
class WindowPlace;
struct CmpWalkFileInfo;

// The display form of a path: up to 80 units unchanged, longer ones as head " ... " tail.
QString getShortFilePath(const QString &filePath);

class FileSearchWin : public QMainWindow
{
    Q_OBJECT
public:
    explicit FileSearchWin(QWidget *parent = nullptr);
    ~FileSearchWin() override;

    void createWorkThread();
    // The worker living in the window's thread; null once the thread has finished.
    SearchFileData *searchWorker() const { return m_fileSearchDataThread; }

signals:
    void s_walkFile(QString searchPath, int maxResultNum, bool isNoSymlink,
                    bool isFileNameRe, QString fileNameRe,
                    bool isFileSuffixType, QStringList fileSuffixType,
                    bool isFileSize, qint64 fileSizeLimit,
                    bool isFileCreateTimeLater, QDateTime createTimeLater,
                    bool isFileCreateTimeEarlier, QDateTime createTimeEarlier,
                    bool isFileModifyLater, QDateTime modifyTimeLater,
                    bool isFileModifyEarlier, QDateTime modifyTimeEarlier);

private slots:
    void on_search();
    void on_selectDir();
    void on_childThreadMsg(int type, QString msg, qint64 value);
    void on_foundFile(CmpWalkFileInfo *nodeInfo);
    void on_itemClicked(QTreeWidgetItem *item, int column);
    void on_clear();
    void on_delSelectedFiles();
    void on_sort(int logicalIndex, Qt::SortOrder order);
    void on_selectAll();
    void on_selectNone();

private:
    bool readHistory();
    bool saveHistory();
    void addFileNameReHistory(QString &text);
    void addSuffixHistory(QString &text);
    void flushPending();
    void sendWalkRequest(const WalkRequest &request);
    void setUpListGestures();
    void showContextMenu(const QPoint &globalPos);
    void copyCurrentFilePath();
    void showCurrentFile();
    void openFile(QTreeWidgetItem *row);

    Ui_FileSearchWin ui;
    QThread *m_workThread = nullptr;
    SearchFileData *m_fileSearchDataThread = nullptr;
    QString m_selectDirPath;
    QMenu *m_contextMenu = nullptr;
    WindowPlace *m_place = nullptr;
    bool m_isSearchDone = false;
    bool m_isUserCancel = false;
    // Whether a search or a deletion runs, with its progress dialog, and whether the window is
    // closing.
    std::unique_ptr<RunningWork> m_work;
    // One timer hands over both rows and progress: whichever arrives first starts it, and one
    // flush serves both.
    QTimer m_flushTimer;
    std::unique_ptr<ResultFeed> m_resultFeed;
    // Owned by the list.
    RankMemory *m_rankMemory = nullptr;
    ProgressRelay m_progressRelay{m_flushTimer};

    static QStringList s_fileNameReHistroy;
    static QStringList s_fileSuffixHistroy;
};

#endif
