#ifndef RESULTROWS_H
#define RESULTROWS_H

#include "fileidentity.h"
#include "resultrow.h"
#include "searchfiledata.h"
#include "searchwindow.h"

#include <QTreeWidget>

// Appends a row for `fullPath` to the window's result list, made by the library's own factory
// as a search would make it: with the identities the entry and its folder have now (none for a
// path that does not exist, whose row a deletion then refuses), but without times.
inline QTreeWidgetItem *addResultRow(const QObject *window, const QString &fullPath, qint64 size = 0)
{
    CmpWalkFileInfo record;
    record.filePath = fullPath;
    record.fileSize = size;
    record.entry = entryIdentityOf(fullPath);
    record.dir = dirIdentityOf(fullPath);
    QTreeWidgetItem *row = ResultRow::make(record);
    resultList(window)->addTopLevelItem(row);
    return row;
}

// The record that closes every walk.
inline CmpWalkFileInfo *endMarker()
{
    auto *record = new CmpWalkFileInfo;
    record->fileSize = -1;
    return record;
}

// Hands a record to the window here and now, as the worker's queued call would in its turn.
inline void deliver(QObject *window, CmpWalkFileInfo *record)
{
    QVERIFY(QMetaObject::invokeMethod(window, "on_foundFile", Qt::DirectConnection,
                                      Q_ARG(CmpWalkFileInfo *, record)));
}

#endif
