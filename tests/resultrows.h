#ifndef RESULTROWS_H
#define RESULTROWS_H

// Result rows and fixture files for the tests that act on the search window's list.

#include "filehelpers.h"
#include "filesearchwin.h"
#include "qtreewidgetsortitem.h"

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

// A row as the list holds one: short path shown, full path as the column-0 tool tip, the byte
// count as the size column's sort key, unchecked.
inline QTreeWidgetItem *addResultRow(FileSearchWin &win, const QString &fullPath, qint64 size = 0)
{
    auto *row = new QTreeWidgetSortItem(
        QStringList{getShortFilePath(fullPath), tranFileSize(size), QString(), QString()}, 1000);
    row->setData(0, Qt::ToolTipRole, fullPath);
    row->setData(1, QTreeWidgetSortItem::SORT_KEY_ROLE, size);
    row->setCheckState(0, Qt::Unchecked);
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
