/*
 * Runs one benchmark case over the tree with a chosen tool and returns its count of results. The
 * walk variants share one worker, whose records reach the constructor's handler while the walk
 * runs; find and fd are child processes whose output lines are counted. The bare listings also
 * leave their full result in a member.
 */
#include "toolrunner.h"

#include <QFile>
#include <QProcess>

#include <climits>

const char *const TOOL_NAMES[TOOL_COUNT] = {"walk", "no-ahead", "no-ahead again", "find", "fd",
                                             "floor", "floor-stat"};

ToolRunner::ToolRunner(const QString &tree, const QString &fdProgram)
    : m_tree(tree)
    , m_fdProgram(fdProgram)
{
    // Records are freed as they come, as the window would; the end marker too.
    QObject::connect(&m_worker, &SearchFileData::s_foundFile, [this](CmpWalkFileInfo *info) {
        // The end marker's size is -1, so it stays out of the list; m_paths is null when no list
        // was asked for.
        if (m_paths && info->fileSize >= 0)
            m_paths->append(info->filePath);
        delete info;
    });
}

// A child that crashes or exits nonzero gives -1, as does TOOL_COUNT; the bare listings leave
// paths untouched.
qint64 ToolRunner::run(Tool tool, const BenchCase &job, QStringList *paths)
{
    switch (tool) {
    case WALK:
    case NO_AHEAD:
    case NO_AHEAD_AGAIN:
        return walk(job, tool == WALK, paths);
    case FIND:
        return process("find", QStringList{m_tree} + job.findArgs, paths);
    case FD:
        return process(m_fdProgram, job.fdArgs + QStringList{m_tree}, paths);
    case FLOOR:
        m_floor = BareListing::of(QFile::encodeName(m_tree));
        return m_floor.files;
    case FLOOR_STAT:
        m_floorStat = BareListing::of(QFile::encodeName(m_tree), job.statsFile);
        return m_floorStat.files;
    case TOOL_COUNT:
        break;
    }
    return -1;
}

void ToolRunner::load(Tool tool)
{
    if (tool == FIND || tool == FD)
        process(tool == FIND ? "find" : m_fdProgram, QStringList{"--version"}, nullptr);
}

qint64 ToolRunner::walk(const BenchCase &job, bool ahead, QStringList *paths)
{
    WalkRequest request = job.request;
    request.searchPath = m_tree;
    // A lower cap could end the walk early, making its count incomparable with find's.
    request.maxResultNum = INT_MAX;
    m_paths = paths;
    m_worker.setListAheadEnabled(ahead);
    m_worker.walk(request);
    m_paths = nullptr;
    return m_worker.getFileNums();
}

qint64 ToolRunner::process(const QString &program, const QStringList &args, QStringList *paths)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    child.setProcessEnvironment(env);
    child.start(program, args);
    // -1 turns off the default 30-second timeout, which a large tree could outlast.
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    if (paths) {
        for (const QByteArray &line : out.split('\n')) {
            if (!line.isEmpty())
                paths->append(QFile::decodeName(line));
        }
    }
    return out.count('\n');
}
