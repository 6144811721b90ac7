#ifndef RESULTROWS_H
#define RESULTROWS_H

// Result rows and fixture files for the tests that act on the search window's list.

#include "fileidentity.h"
#include "filesearchwin.h"
#include "resultrow.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QStringList>
#include <QTreeWidget>

inline QTreeWidget *resultList(FileSearchWin &win)
{
    return win.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
}

inline QString statusText(FileSearchWin &win)
{
    return win.findChild<QStatusBar *>(QStringLiteral("statusBar"))->currentMessage();
}

// A row as a search would list the file, with the identities the file has now (none for a
// path that does not exist), unchecked.
inline QTreeWidgetItem *addResultRow(FileSearchWin &win, const QString &fullPath, qint64 size = 0)
{
    CmpWalkFileInfo record;
    record.filePath = fullPath;
    record.fileSize = size;
    record.entry = entryIdentityOf(fullPath);
    record.dir = dirIdentityOf(fullPath);
    QTreeWidgetItem *row = ResultRow::make(record);
    resultList(win)->addTopLevelItem(row);
    return row;
}

inline QString writeFixtureFile(const QDir &dir, const QString &name, const QByteArray &content = "x")
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// The "Comment" column of every row, top to bottom.
inline QStringList comments(QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(4);
    return texts;
}

#endif
