#ifndef TOOLRUNNER_H
#define TOOLRUNNER_H

#include "barelisting.h"
#include "benchcase.h"
#include "searchfiledata.h"

#include <QString>
#include <QStringList>

enum Tool { WALK, NO_AHEAD, FIND, FD, FLOOR, TOOL_COUNT };
extern const char *const TOOL_NAMES[TOOL_COUNT];

// Runs each tool of the walk benchmark on one tree; a run that is handed a list fills it
// with the paths found.
class ToolRunner
{
public:
    ToolRunner(const QString &tree, const QString &fdProgram);

    // The count found; the floor's is the regular files it listed, -1 when a tool failed.
    qint64 run(Tool tool, const BenchCase &job, QStringList *paths);
    // Brings a tool's own program into the page cache again after a drop.
    void load(Tool tool);
    // What the floor's last run listed.
    const BareListing &floor() const { return m_floor; }

private:
    qint64 walk(const BenchCase &job, bool ahead, QStringList *paths);
    qint64 process(const QString &program, const QStringList &args, QStringList *paths);

    QString m_tree;
    QString m_fdProgram;
    SearchFileData m_worker;
    QStringList *m_paths = nullptr;
    BareListing m_floor;
};

#endif
