#ifndef RESULTROWS_H
#define RESULTROWS_H

#include "resultrow.h"
#include "searchfiledata.h"
#include "searchwindow.h"

#include <QTreeWidget>

// Appends a row for `fullPath` to the window's result list, made by the library's own factory
// as a search would make it, but without times or the identity of a found entry.
inline QTreeWidgetItem *addResultRow(const QObject *window, const QString &fullPath, qint64 size = 0)
{
    CmpWalkFileInfo record;
    record.filePath = fullPath;
    record.fileSize = size;
    QTreeWidgetItem *row = ResultRow::make(record);
    resultList(window)->addTopLevelItem(row);
    return row;
}

#endif
