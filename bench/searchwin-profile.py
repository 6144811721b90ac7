#!/usr/bin/env python3
"""Shares of a profiled searchwin_bench run, cut to its searches' windows.

Usage (see bench/README.md, "Where the walk thread's time goes"):
    QT_QPA_PLATFORM=offscreen perf record -k mono -F 4000 --call-graph dwarf,8192 -o perf.data \\
        build-rel/bin/searchwin_bench --tree DIR log --events 0 0 0 7 > events.txt
    perf script -i perf.data -F pid,tid,time,ip,sym > stacks.txt
    bench/searchwin-profile.py events.txt stacks.txt

or, for the scheduler's view of every thread (what runs, waits for a processor or sleeps):
    QT_QPA_PLATFORM=offscreen perf sched record -k mono -o sched.data -- taskset -c 0,1 \
        build-rel/bin/searchwin_bench --tree DIR log --events 0 0 0 7 > events.txt
    perf sched timehist -i sched.data --state > timehist.txt
    bench/searchwin-profile.py --sched events.txt timehist.txt 0,1

The searches' windows run from each click to its status text, as `--events` prints them on the
monotonic clock; the tail runs from the walk's end marker to the status text. The GUI thread is
the process's main thread; the walk's thread is the other one that has samples in every search.
Each sample counts once, for the first step (deepest frame first) found on its stack.
"""

import collections
import re
import sys

RATE_NOTE = "ms per search at the recorded rate"


def read_windows(path):
    searches, tails = [], []
    text = open(path).read()
    for block in re.findall(r"click at [0-9.]+ s.*?status text [0-9.]+ \(at [0-9.]+ s\)", text, re.S):
        click = float(re.search(r"click at ([0-9.]+)", block).group(1))
        status = float(re.search(r"\(at ([0-9.]+) s\)", block).group(1))
        searches.append((click, status))
        end = re.search(r"end marker emitted ([0-9.]+)", block)
        if end:
            tails.append((click + float(end.group(1)) / 1000, status))
    return searches, tails


def read_samples(path):
    samples, current = [], None
    for line in open(path):
        if not line.strip():
            continue
        if not line.startswith("\t"):
            pid_tid, stamp = line.split()[:2]
            pid, tid = pid_tid.split("/")
            current = (pid, tid, float(stamp.rstrip(":")), [])
            samples.append(current)
        elif current:
            current[3].append(line.strip().split(" ", 1)[1].rsplit(" (", 1)[0])
    return samples


def inside(stamp, windows):
    return any(start <= stamp <= end for start, end in windows)


def has(stack, *names):
    return any(name in frame for frame in stack for name in names)


def walk_step(stack):
    if has(stack, "SearchFileData::s_foundFile"):
        if has(stack, "postEvent"):
            if has(stack, "write", "eventfd"):
                return "queued call: the dispatcher's wake-up (eventfd write)"
            if has(stack, "futex_wake", "QMutex::unlock"):
                return "queued call: posted-event lock, unlock waking the GUI thread"
            if has(stack, "futex_wait", "lockInternal", "lockThreadPostEventList", "__schedule"):
                return "queued call: posted-event lock, taking it"
            return "queued call: postEvent, the rest"
        if has(stack, "QMetaType::create"):
            return "queued call: the argument's copy"
        if has(stack, "QMetaCallEvent", "malloc", "operator new"):
            return "queued call: the event's allocation"
        return "queued call: QMetaObject::activate, the rest"
    if has(stack, "SearchFileData::outMsg"):
        return "progress messages"
    if has(stack, "makeRecord"):
        return "the record"
    if has(stack, "__lll_lock_wait_private"):
        return "the walk: waiting on a heap arena's lock"
    return "the walk"


GUI_STEPS = [
    ("resizeSections", "sizing the sections"),
    ("ResultFeed::measureAhead", "measuring the first rows ahead"),
    ("sizeHintForColumn", "sizing the sections"),
    ("RowDisposal", "freeing the previous list"),
    ("takeChildren", "emptying the previous list"),
    ("ResultFeed::freeSpentRecords", "freeing the spent records"),
    ("ResultRow::make", "making rows"),
    ("addTopLevelItems", "hand-overs"),
    ("ProgressWin", "progress"),
    ("ProgressRelay", "progress"),
    ("paintEvent", "paint"),
    ("QWidgetRepaintManager", "paint"),
    ("QWidgetPrivate::drawWidget", "paint"),
    ("doItemsLayout", "relayouts"),
    ("updateGeometries", "relayouts"),
    ("on_foundFile", "record delivery (queued calls)"),
    ("QMetaCallEvent::~", "record delivery (queued calls)"),
    ("ProbedApplication::notify", "event dispatch (QApplication::notify and the benchmark's probe)"),
    ("QBasicMutex", "the posted-event lock (the GUI thread's side)"),
    ("QMutex::", "the posted-event lock (the GUI thread's side)"),
    ("sendPostedEvents", "record delivery (the events freed, other posted events)"),
    ("insertChildren", "hand-overs"),
    ("nanosleep", "resting (asleep)"),
]

# Stacks cut short by the unwinder's 8 KB, named by their deepest frame when no step above is
# on them.
CUT_SHORT = [
    ("QRasterPaintEngine", "paint"),
    ("QPainter", "paint"),
    ("QTextEngine", "text layout, stack cut short (measuring or paint)"),
    ("QTextLine", "text layout, stack cut short (measuring or paint)"),
    ("hb_shape", "text layout, stack cut short (measuring or paint)"),
    ("handle_softirqs", "interrupts"),
    ("irqrestore", "interrupts"),
    ("g_main_context", "the event loop"),
    ("QEventDispatcherGlib", "the event loop"),
]


def gui_step(stack):
    for steps in (GUI_STEPS, CUT_SHORT):
        for frame in stack:
            for name, step in steps:
                if name in frame:
                    return step
    return "other (no step on the stack)"


def print_shares(title, samples, windows, classify, rate):
    counts = collections.Counter(classify(stack) for stack in samples)
    total = sum(counts.values())
    print("%s: %d samples, %.1f %s" % (title, total, total / len(windows) / rate, RATE_NOTE))
    for step, count in counts.most_common():
        print("  %5.1f%%  %6.1f ms  %s" % (100 * count / total, count / len(windows) / rate, step))


def read_run_windows(path):
    """The windows of every timed part of each run: the walks alone, the deliveries, the searches."""
    windows = collections.defaultdict(list)
    text = open(path).read()
    for match in re.finditer(r"^(walk alone|delivery, [a-zA-Z ]+) from ([0-9.]+) to ([0-9.]+) s", text, re.M):
        windows[match.group(1)].append((float(match.group(2)), float(match.group(3))))
    windows["search"] = read_windows(path)[0]
    return windows


def read_timehist(path):
    """`perf sched timehist --state` lines: (time, cpu, name, tid, pid, slept, waited, ran, state);
    each says what one thread did up to the moment it left its processor, in seconds."""
    switches = []
    line_re = re.compile(r"\s*([0-9.]+)\s+\[(\d+)\]\s+(\S+?)(?:\[(\d+)(?:/(\d+))?\])?\s+"
                         r"([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+(\S+)")
    for line in open(path):
        match = line_re.match(line)
        if not match:
            continue
        stamp, cpu, name, tid, pid, slept, waited, ran, state = match.groups()
        tid = int(tid) if tid else -1
        switches.append((float(stamp), int(cpu), name, tid, int(pid) if pid else tid,
                         float(slept) / 1e3, float(waited) / 1e3, float(ran) / 1e3, state))
    return switches


def overlap(start, end, window):
    return max(0.0, min(end, window[1]) - max(start, window[0]))


def sched_main(events, timehist, cpus):
    windows = read_run_windows(events)
    switches = [s for s in read_timehist(timehist) if cpus is None or s[1] in cpus]
    mine = [s for s in switches if s[2].startswith("searchwin_b") or s[2] == "QThread"]
    main_tid = min(s[4] for s in mine if s[2].startswith("searchwin_b"))
    mine = [s for s in mine if s[4] == main_tid]
    # The window's worker: the thread other than the main one that runs most in the searches.
    ran = collections.Counter()
    for s in mine:
        for window in windows["search"]:
            ran[s[3]] += overlap(s[0] - s[7], s[0], window)
    worker = next(tid for tid, _ in ran.most_common() if tid != main_tid)
    seen_before = {}
    for s in mine:
        seen_before.setdefault(s[3], s[0])
    for kind, spans in windows.items():
        totals = collections.defaultdict(collections.Counter)
        for window in spans:
            if kind == "search":
                walk_tid = worker
            elif kind == "walk alone":
                walk_tid = main_tid
            else:
                # The delivery's own thread: the first one started in its window.
                started = [tid for tid, first in seen_before.items() if window[0] <= first <= window[1]]
                walk_tid = min(started) if started else None
            for stamp, cpu, name, tid, pid, slept, waited, run, state in switches:
                if not window[0] <= stamp <= window[1] + 0.5:
                    continue
                if name == "<idle>":
                    role = "idle"
                elif pid != main_tid:
                    role = "other processes"
                elif tid == walk_tid:
                    role = "the walk's thread"
                elif tid == main_tid:
                    role = "GUI thread"
                elif kind == "search" or tid != worker:
                    role = "listing-ahead helpers"
                else:
                    continue  # the window's worker, idle outside the searches
                t = totals[role]
                t["ran"] += overlap(stamp - run, stamp, window)
                t["waited"] += overlap(stamp - run - waited, stamp - run, window)
                t["slept"] += overlap(stamp - run - waited - slept, stamp - run - waited, window)
                if window[0] <= stamp <= window[1]:
                    t["preempted" if state == "R" else "asleep"] += 1
        n = len(spans)
        print("%s: %d windows, %.1f ms each on average" % (kind, n, 1000 * sum(b - a for a, b in spans) / n))
        for role, t in sorted(totals.items()):
            print("  %-24s ran %6.1f ms, waited for a processor %6.1f ms, slept %7.1f ms; left its processor "
                  "%4.0f times preempted, %4.0f times to sleep" % (role, 1000 * t["ran"] / n, 1000 * t["waited"] / n,
                                                                   1000 * t["slept"] / n, t["preempted"] / n,
                                                                   t["asleep"] / n))


def main():
    if sys.argv[1] == "--sched":
        cpus = set(int(c) for c in sys.argv[4].split(",")) if len(sys.argv) > 4 else None
        sched_main(sys.argv[2], sys.argv[3], cpus)
        return
    searches, tails = read_windows(sys.argv[1])
    samples = read_samples(sys.argv[2])
    rate = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 4.0  # samples per ms
    in_searches = [s for s in samples if inside(s[2], searches)]
    main_tid = in_searches[0][0]
    seen = collections.defaultdict(set)
    for pid, tid, stamp, _ in in_searches:
        seen[tid].update(i for i, (a, b) in enumerate(searches) if a <= stamp <= b)
    busy = collections.Counter(s[1] for s in in_searches)
    walk_tid = next(tid for tid, _ in busy.most_common()
                    if tid != main_tid and len(seen[tid]) == len(searches))
    print("%d searches, %.1f ms each on average" %
          (len(searches), 1000 * sum(b - a for a, b in searches) / len(searches)))
    print_shares("the walk's thread", [s[3] for s in in_searches if s[1] == walk_tid], searches, walk_step, rate)
    print_shares("the GUI thread", [s[3] for s in in_searches if s[1] == main_tid], searches, gui_step, rate)
    in_tails = [s[3] for s in samples if s[1] == main_tid and inside(s[2], tails)]
    print_shares("the GUI thread from the end marker to the status text", in_tails, tails, gui_step, rate)
    others = sum(1 for s in in_searches if s[1] not in (main_tid, walk_tid))
    print("other threads (listing ahead): %.1f %s" % (others / len(searches) / rate, RATE_NOTE))


if __name__ == "__main__":
    main()
