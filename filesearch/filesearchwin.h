#ifndef FILESEARCHWIN_H
#define FILESEARCHWIN_H

#include "rowdisposal.h"
#include "ui_filesearchwin.h"
#include "walkrequest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class QMenu;
class QThread;
class QTreeWidgetItem;
class ProgressWin;
class SearchFileData;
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
    void makePendingRows(qint64 budgetNsecs);
    void handOverRows();
    int handOverInterval() const;
    void sendWalkRequest(const WalkRequest &request);
    void showContextMenu();
    void copyCurrentFilePath();
    void showCurrentFile();

    Ui_FileSearchWin ui;
    QThread *m_workThread = nullptr;
    SearchFileData *m_fileSearchDataThread = nullptr;
    QString m_selectDirPath;
    ProgressWin *m_progressWin = nullptr;
    QMenu *m_contextMenu = nullptr;
    bool m_isSearchDone = false;
    bool m_isUserCancel = false;
    // Set by the destructor: records still queued to the window are then only freed.
    bool m_isClosing = false;
    // Records taken in but not yet made rows, rows made but not yet in the list, and progress
    // lines and steps not yet in the dialog: handing them over in batches keeps relayouts from
    // running once per message.
    QList<CmpWalkFileInfo *> m_pendingRecords;
    // Records already made into rows, freed once the walk has ended.
    QVector<CmpWalkFileInfo *> m_spentRecords;
    QList<QTreeWidgetItem *> m_pendingRows;
    QElapsedTimer m_sinceHandOver;
    // The first rows of the list whose sizes have been measured ahead of the sizing at the end.
    int m_measuredRows = 0;
    // The walk's end marker has arrived; the wait ends once its rows are all in the list.
    bool m_isWalkEnded = false;
    // Records taken in so far: the wait sees from it whether records are streaming in.
    quint64 m_recordsTaken = 0;
    // Rows that have left the list, freed a slice at a time so that "Clear" returns at once.
    RowDisposal m_discardedRows;
    QStringList m_pendingInfo;
    // The step the progress dialog is to show, counted from the walk's last total.
    int m_progressStep = 0;
    bool m_isStepPending = false;
    QTimer m_flushTimer;

    static QStringList s_fileNameReHistroy;
    static QStringList s_fileSuffixHistroy;
};

#endif
