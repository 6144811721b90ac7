#ifndef TOOLRUNNER_H
#define TOOLRUNNER_H

#include "barelisting.h"
#include "benchcase.h"
#include "searchfiledata.h"

#include <QString>
#include <QStringList>

// NO_AHEAD_AGAIN is listing ahead off once more, the same program as NO_AHEAD: the pair shows
// how far two runs of one walk differ on this machine now.
enum Tool { WALK, NO_AHEAD, NO_AHEAD_AGAIN, FIND, FD, FLOOR, FLOOR_STAT, TOOL_COUNT };
extern const char *const TOOL_NAMES[TOOL_COUNT];

// Runs each tool of the walk benchmark on one tree; a run that is handed a list fills it
// with the paths found.
class ToolRunner
{
public:
    ToolRunner(const QString &tree, const QString &fdProgram);

    // The count found; the floors' is the regular files they listed, -1 when a tool failed.
    qint64 run(Tool tool, const BenchCase &job, QStringList *paths);
    // Brings a tool's own program into the page cache again after a drop.
    void load(Tool tool);
    // What the last run of the floor, or of the floor that stats, listed.
    const BareListing &floor(Tool tool) const { return tool == FLOOR ? m_floor : m_floorStat; }

private:
    qint64 walk(const BenchCase &job, bool ahead, QStringList *paths);
    qint64 process(const QString &program, const QStringList &args, QStringList *paths);

    QString m_tree;
    QString m_fdProgram;
    SearchFileData m_worker;
    QStringList *m_paths = nullptr;
    BareListing m_floor;
    BareListing m_floorStat;
};

#endif
