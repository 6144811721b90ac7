// Times the worker's walk, outside any window, on a reproducible tree, side by side in one run
// with: the same walk with listing ahead switched off, GNU find and fd doing the same job, a
// bare one-thread openat + getdents64 listing of the tree (the floor), and the floor with the
// walk's statx of each file whose metadata the job needs (floor-stat). Warm or cold cache.
// Where the walk is held to listing ahead off (warm, more than one core), listing ahead off
// runs twice in each round: how far those two differ is the noise the verdict allows.
// Usage: walkbench [--files N] [--dirs N] [--fanout N] [--runs N] [--tree DIR] [--case a|b|c|d]
//                  [--cold | --cold-loop] [--tools walk,no-ahead,find,fd,floor,floor-stat]

#include "coldcache.h"
#include "listahead.h"
#include "spread.h"
#include "toolrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <vector>


namespace {

// What differs between the walk's paths and another tool's, or nothing when they agree.
QString difference(QStringList walkPaths, QStringList other)
{
    walkPaths.sort();
    other.sort();
    if (walkPaths == other)
        return QString();
    QStringList onlyWalk, onlyOther;
    std::set_difference(walkPaths.begin(), walkPaths.end(), other.begin(), other.end(),
                        std::back_inserter(onlyWalk));
    std::set_difference(other.begin(), other.end(), walkPaths.begin(), walkPaths.end(),
                        std::back_inserter(onlyOther));
    QString text = QString("%1 paths against the walk's %2: %3 only in the walk's, %4 only in "
                           "this one's")
                       .arg(other.size()).arg(walkPaths.size()).arg(onlyWalk.size())
                       .arg(onlyOther.size());
    if (!onlyWalk.isEmpty())
        text += ", e.g. " + onlyWalk.first();
    if (!onlyOther.isEmpty())
        text += ", e.g. " + onlyOther.first();
    return text;
}

struct Options
{
    int files = 100000;
    int dirs = -1;
    int fanout = 10;
    int runs = -1;
    QString tree;
    QString onlyCase;
    ColdCache::Mode cache = ColdCache::Warm;
    bool tools[TOOL_COUNT] = {true, true, false, true, true, true, true};
    bool valid = true;
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const QString value = args.value(i + 1);
        if (arg == "--cold") {
            o.cache = ColdCache::DropCaches;
            continue;
        }
        if (arg == "--cold-loop") {
            o.cache = ColdCache::LoopImage;
            continue;
        }
        if (arg == "--files")
            o.files = value.toInt();
        else if (arg == "--dirs")
            o.dirs = value.toInt();
        else if (arg == "--fanout")
            o.fanout = value.toInt();
        else if (arg == "--runs")
            o.runs = value.toInt();
        else if (arg == "--tree")
            o.tree = value;
        else if (arg == "--case")
            o.onlyCase = "(" + value + ")";
        else if (arg == "--tools") {
            const QStringList names = value.split(',');
            QStringList known;
            for (int t = 0; t < TOOL_COUNT; ++t) {
                if (t == NO_AHEAD_AGAIN)
                    continue; // paired with no-ahead where a verdict needs it
                o.tools[t] = t == WALK || names.contains(TOOL_NAMES[t]);
                known << TOOL_NAMES[t];
            }
            for (const QString &name : names)
                o.valid = o.valid && known.contains(name);
        } else {
            o.valid = false;
        }
        ++i;
    }
    if (o.dirs < 0)
        o.dirs = std::max(1, o.files / 10);
    if (o.runs < 0)
        o.runs = o.cache == ColdCache::Warm ? 7 : 5;
    if (o.tree.isEmpty())
        o.tree = QString("/tmp/filesearch-walkbench/%1-files-%2-dirs%3")
                     .arg(o.files)
                     .arg(o.dirs)
                     .arg(o.fanout == 10 ? QString() : QString("-fanout-%1").arg(o.fanout));
    o.tree = QDir::cleanPath(QFileInfo(o.tree).absoluteFilePath());
    o.valid = o.valid && o.files > 0 && o.dirs > 0 && o.fanout > 0 && o.runs > 0;
    return o;
}

struct Measured
{
    bool ran[TOOL_COUNT] = {};
    qint64 found[TOOL_COUNT] = {};
    Spread times[TOOL_COUNT];
    // No-ahead's second run against its first, round by round: the A/A pair.
    Spread aa;
};

// One untimed run of each tool: the paths to compare, and the counts the timed runs repeat.
QStringList verify(ToolRunner &runner, const BenchCase &job, const Options &o, Measured &m)
{
    QStringList problems;
    QStringList paths[TOOL_COUNT];
    for (int t = 0; t < TOOL_COUNT; ++t) {
        if (m.ran[t])
            m.found[t] = runner.run(Tool(t), job, &paths[t]);
    }
    for (int t = NO_AHEAD; t < FLOOR; ++t) {
        const QString diff = m.ran[t] ? difference(paths[WALK], paths[t]) : QString();
        if (!diff.isEmpty())
            problems << QString("%1 %2: MISMATCH, %3").arg(job.name, TOOL_NAMES[t], diff);
    }
    for (const Tool t : {FLOOR, FLOOR_STAT}) {
        const BareListing &floor = runner.floor(t);
        if (m.ran[t] && (floor.files != o.files || floor.dirs != o.dirs || !floor.complete))
            problems << QString("%1 %2: MISMATCH, listed %3 files in %4 directories%5")
                            .arg(job.name, TOOL_NAMES[t]).arg(floor.files).arg(floor.dirs)
                            .arg(floor.complete ? "" : ", some unreadable");
    }
    return problems;
}

// The order of the tools in round r. The run that follows another program (find, fd) or the
// floor is slower than one that follows a walk: where the walk is held to no-ahead's A/A pair,
// the three walks take turns at going first.
std::vector<Tool> roundOrder(const Measured &m, int r)
{
    std::vector<Tool> order;
    for (int t = 0; t < TOOL_COUNT; ++t)
        order.push_back(Tool(t));
    if (m.ran[NO_AHEAD_AGAIN])
        std::rotate(order.begin(), order.begin() + r % 3, order.begin() + 3);
    return order;
}

// The timed runs, each tool in turn within a run, each from a cold cache when asked.
QStringList timeRuns(ToolRunner &runner, ColdCache &cache, const BenchCase &job, const Options &o,
                     Measured &m)
{
    static_assert(WALK == 0 && NO_AHEAD == 1 && NO_AHEAD_AGAIN == 2, "the walks come first");
    QStringList problems;
    std::vector<double> ms[TOOL_COUNT];
    QString error;
    for (int r = 0; r < o.runs; ++r) {
        for (const Tool t : roundOrder(m, r)) {
            if (!m.ran[t])
                continue;
            if (!cache.makeCold(&error))
                return problems << error;
            if (cache.mode() != ColdCache::Warm)
                runner.load(t);
            QElapsedTimer timer;
            timer.start();
            const qint64 n = runner.run(t, job, nullptr);
            ms[t].push_back(timer.nsecsElapsed() / 1e6);
            if (n != m.found[t])
                problems << QString("%1 %2: MISMATCH, run %3 found %4, the first %5")
                                .arg(job.name, TOOL_NAMES[t]).arg(r + 1).arg(n).arg(m.found[t]);
        }
    }
    for (int t = 0; t < TOOL_COUNT; ++t)
        m.times[t] = Spread::of(ms[t]);
    std::vector<double> aa;
    for (size_t r = 0; r < ms[NO_AHEAD_AGAIN].size(); ++r)
        aa.push_back(ms[NO_AHEAD_AGAIN][r] / ms[NO_AHEAD][r]);
    m.aa = Spread::of(aa);
    return problems;
}

QString ratioText(const Spread &ratios)
{
    return QString("%1 [%2-%3]").arg(ratios.median, 0, 'f', 2).arg(ratios.min, 0, 'f', 2)
        .arg(ratios.max, 0, 'f', 2);
}

// Listing ahead against listing ahead off: met at or below no-ahead's median, or within the
// spread of no-ahead's second run against its first in the same rounds, an A/A pair of one
// program: what this machine's noise makes of no difference at all. Returns both figures;
// adds them to missed for a gap beyond that spread.
QString againstNoAhead(const Measured &m, QStringList *missed)
{
    const double ratio = m.times[WALK].median / m.times[NO_AHEAD].median;
    const QString figures = QString("%1x no-ahead, A/A %2").arg(ratio, 0, 'f', 2).arg(ratioText(m.aa));
    if (ratio > 1 && ratio > m.aa.max)
        *missed << figures;
    return figures;
}

// The speed target that applies to the row, from the cache and the cores; empty when none applies.
QString target(const Options &o, int cores, const Measured &m)
{
    const Spread &walk = m.times[WALK];
    QStringList missed;
    auto atMost = [&](Tool t, double factor) {
        const Spread &other = m.times[t];
        if (walk.median <= factor * other.median)
            return;
        missed << QString("%1x %2%3").arg(walk.median / other.median, 0, 'f', 2)
                      .arg(TOOL_NAMES[t])
                      .arg(walk.min <= factor * other.max ? " (spreads overlap)" : "");
    };
    QString goal;
    if (o.cache != ColdCache::Warm) {
        if (!m.ran[FD])
            return QString();
        goal = "<= fd";
        atMost(FD, 1);
    } else if (cores == 1) {
        if (!m.ran[FLOOR])
            return QString();
        goal = "<= 1.25x floor";
        atMost(FLOOR, 1.25);
        // What the walk adds to the kernel's part of its job, stats included.
        if (m.ran[FLOOR_STAT]) {
            QString text = goal + (missed.isEmpty() ? ": met" : ": MISSED, " + missed.join(", "));
            missed.clear();
            atMost(FLOOR_STAT, 1.25);
            return text + "; <= 1.25x floor-stat"
                   + (missed.isEmpty() ? ": met" : ": MISSED, " + missed.join(", "));
        }
    } else {
        if (!m.ran[FIND] || !m.ran[NO_AHEAD])
            return QString();
        goal = "<= 0.7x find, <= no-ahead";
        atMost(FIND, 0.7);
        if (m.ran[NO_AHEAD_AGAIN]) {
            const QString figures = againstNoAhead(m, &missed);
            const bool shown = missed.contains(figures);
            return goal + (missed.isEmpty() ? ": met" : ": MISSED, " + missed.join(", "))
                   + (shown ? QString() : " (" + figures + ")");
        }
        atMost(NO_AHEAD, 1);
    }
    return goal + (missed.isEmpty() ? ": met" : ": MISSED, " + missed.join(", "));
}

QString timeRow(const QString &name, const Measured &m)
{
    QString row = QString("%1").arg(name, -23);
    for (int t = 0; t < TOOL_COUNT; ++t)
        row += QString(" %1").arg(m.ran[t] ? m.times[t].text(1) : QString("-"), -22);
    return row;
}

QString ratioRow(const QString &name, const Measured &m, const QString &targetText)
{
    auto ratio = [&](Tool t) {
        return m.ran[t] ? QString::number(m.times[WALK].median / m.times[t].median, 'f', 2)
                        : QString("-");
    };
    QStringList counts;
    for (const Tool t : {WALK, NO_AHEAD, FIND, FD})
        counts << (m.ran[t] ? QString::number(m.found[t]) : QString("-"));
    const QString aa = m.ran[NO_AHEAD_AGAIN] ? ratioText(m.aa) : QString("-");
    return QString("%1 %2 %3 %4 %5 %6 %7   %8   %9")
        .arg(name, -23).arg(ratio(FIND), 9).arg(ratio(FD), 7).arg(ratio(FLOOR), 10)
        .arg(ratio(FLOOR_STAT), 15).arg(ratio(NO_AHEAD), 13).arg(aa, 20).arg(counts.join('/'), -27)
        .arg(targetText);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o = parse(app.arguments());
    QTextStream out(stdout);
    if (!o.valid) {
        QTextStream(stderr) << "usage: walkbench [--files N] [--dirs N] [--fanout N] [--runs N] [--tree DIR] "
                               "[--case a|b|c|d] [--cold | --cold-loop] "
                               "[--tools walk,no-ahead,find,fd,floor,floor-stat]\n";
        return 2;
    }
    const QString fdProgram = QStandardPaths::findExecutable("fdfind");
    QString fdNote;
    if (o.tools[FD] && fdProgram.isEmpty()) {
        o.tools[FD] = false;
        fdNote = " (fd left out: fdfind is not installed; scripts/install-deps.sh --bench adds it)";
    }

    ColdCache cache(o.cache, o.tree, o.files, o.dirs, o.fanout);
    out << "preparing " << cache.treePath() << " ..." << Qt::endl;
    QString error;
    if (!cache.setUp(&error)) {
        out << error << Qt::endl;
        return 1;
    }
    const QString tree = cache.treePath();
    const int cores = ListAhead::usableCores();
    o.tools[NO_AHEAD_AGAIN] = o.tools[NO_AHEAD] && o.cache == ColdCache::Warm && cores > 1;
    out << "tree " << tree << ": " << o.files << " files in " << o.dirs << " directories\n"
        << cache.describe() << "\n"
        << "cores this process may use (sched_getaffinity): " << cores
        << "; fd runs with its default threads, one per core it may use" << fdNote << "\n"
        << o.runs << " timed runs per tool and case, the tools in turn; ms, median [min-max]"
        << Qt::endl;

    ToolRunner runner(tree, fdProgram);
    QStringList timeRows, ratioRows, problems;
    for (const BenchCase &job : BenchCase::all(tree)) {
        if (!job.name.startsWith(o.onlyCase))
            continue;
        Measured m;
        for (int t = 0; t < TOOL_COUNT; ++t)
            m.ran[t] = o.tools[t];
        problems << verify(runner, job, o, m);
        problems << timeRuns(runner, cache, job, o, m);
        timeRows << timeRow(job.name, m);
        ratioRows << ratioRow(job.name, m, target(o, cores, m));
    }

    QString header = QString("%1").arg("case", -23);
    for (const char *name : TOOL_NAMES)
        header += QString(" %1").arg(name, -22);
    out << "\n" << header << "\n" << timeRows.join('\n') << "\n\n"
        << QString("%1 %2 %3 %4 %5 %6 %7   %8   %9\n")
               .arg("case", -23).arg("walk/find", 9).arg("walk/fd", 7).arg("walk/floor", 10)
               .arg("walk/floor-stat", 15).arg("walk/no-ahead", 13).arg("A/A again/once", 20)
               .arg("found walk/no-ahead/find/fd", -27).arg("target")
        << ratioRows.join('\n') << "\n";
    QStringList compared;
    for (int t = 0; t < TOOL_COUNT; ++t) {
        if (o.tools[t] && t != FLOOR && t != FLOOR_STAT)
            compared << TOOL_NAMES[t];
    }
    QString agreed = compared.size() > 1 ? compared.join(", ") + " found the same files" : QString();
    if (o.tools[FLOOR] || o.tools[FLOOR_STAT])
        agreed += QString(agreed.isEmpty() ? "" : "; ") + "the floors listed the whole tree";
    if (problems.isEmpty() && !agreed.isEmpty())
        out << agreed << "\n";
    out << problems.join('\n') << (problems.isEmpty() ? "" : "\n") << Qt::flush;
    return problems.isEmpty() ? 0 : 3;
}
