#!/usr/bin/env python3
"""Shares of a profiled searchwin_bench run, cut to its searches' windows.

Usage (see bench/README.md, "Where the walk thread's time goes"):
    QT_QPA_PLATFORM=offscreen perf record -k mono -F 4000 --call-graph dwarf,8192 -o perf.data \\
        build-rel/bin/searchwin_bench --tree DIR log --events 0 0 0 7 > events.txt
    perf script -i perf.data -F pid,tid,time,ip,sym > stacks.txt
    bench/searchwin-profile.py events.txt stacks.txt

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


def main():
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
