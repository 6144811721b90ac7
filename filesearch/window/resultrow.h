#ifndef RESULTROW_H
#define RESULTROW_H

#include "searchfiledata.h"

#include <QString>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// What one row of the result list holds, and the one place that makes and reads rows: the
// shortened path shown, the full path as the path column's tool tip (what the actions act on), the
// raw sort keys, the check box, and the identity of the entry that was found.
class ResultRow
{
public:
    static constexpr int ITEM_TYPE = 1000;

    // A new, unchecked row for a found file; the caller adds it to the list.
    static QTreeWidgetItem *make(const CmpWalkFileInfo &record);
    // Whether make() made this row.
    static bool isResultRow(const QTreeWidgetItem *row);

    static QString fullPath(const QTreeWidgetItem *row);
    // A row's full path read in place, without a copy: ASCII bytes or UTF-16 units. False for
    // a row that keeps its path otherwise.
    struct PathRef
    {
        const char *latin1 = nullptr;
        const QChar *utf16 = nullptr;
        int size = 0;
    };
    static bool pathRef(const QTreeWidgetItem *row, PathRef *ref);
    // The entry and its directory as the walk found them; both zero for a row without them.
    static FileIdentity entryIdentity(const QTreeWidgetItem *row);
    static FileIdentity dirIdentity(const QTreeWidgetItem *row);
    // The instant of the time shown in ResultColumn::Created or ResultColumn::Modified, in
    // milliseconds since the epoch; false for a row that has none.
    static bool timeKey(const QTreeWidgetItem *row, int column, qint64 *msecs);
    // The byte count that ResultColumn::Size sorts by.
    static qint64 sizeKey(const QTreeWidgetItem *row);
    // Asks the processor to fetch what a row keeps its keys and path in, ahead of reading them:
    // a pass over a long list otherwise waits on memory for every row.
    static void prefetchKeys(const QTreeWidgetItem *row);

    // Whether everything a row holds of its file can move to another row: a row made here that
    // holds, besides its own texts and keys, no more than its check mark, a "Comment" and its
    // flags, and has no children. What the view keeps of a row (hidden, spanning) is the caller's
    // to check.
    static bool canMoveContents(const QTreeWidgetItem *row);
    // Row i of `rows` (all of `list`'s rows, in list order) takes what row from[i] held of its
    // file: its texts, keys and identities, its check mark, its "Comment" and its flags. Every row
    // must be one that canMoveContents() accepts, and `from` a permutation of the rows. The model
    // says nothing of it (its signals are blocked while the marks change): the caller announces
    // the change. A long list's rows take their files on other threads after this returns, while
    // the caller goes on with what reads no row's file, such as the list's sort of rows that
    // compare equal; whatever reads or changes a result row meanwhile first waits for the move
    // to end, as finishMove() does.
    static void moveContents(QTreeWidget *list, const std::vector<QTreeWidgetItem *> &rows, const std::vector<int> &from);
    // Ends a move of contents that is still going on; nothing where none is.
    static void finishMove();
};

#endif
