#ifndef GUISLICES_H
#define GUISLICES_H

#include <QtGlobal>

// How long the GUI thread works at a stretch while rows and progress stream in, for the classes
// that slice their work or gather it for the window's one flush timer.
namespace GuiSlices {
// One slice of making or freeing rows: short enough that input and painting go on between
// slices, long enough for a few thousand rows.
constexpr qint64 SLICE_NSECS = 4 * 1000 * 1000;
// The flush timer's interval: long enough to gather many rows or lines into one hand-over,
// short enough to look live. Rows and progress share the timer, and so this.
constexpr int FLUSH_INTERVAL_MS = 100;
} // namespace GuiSlices

#endif
