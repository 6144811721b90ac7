#ifndef FILEHELPERS_H
#define FILEHELPERS_H

#include <QString>

// A byte count as the result list shows it: bare bytes up to 1024, then KB, MB or GB.
QString tranFileSize(qint64 size);

// A name as it may be shown: every character that a display would not draw as itself becomes
// a visible stand-in, so a name can neither break a line, nor reorder what is shown around it,
// nor hide part of itself. Controls show as Control Pictures (a newline as U+240A) or as
// "\x85"; line and paragraph separators and format characters (bidirectional controls,
// zero-width characters) as their code, "\u202e". Shown only: the clipboard and the file
// actions keep the exact name.
QString visibleText(const QString &text);
// Whether visibleText() would change the text: a cheap test for the common name that has none.
bool hasHiddenCharacter(const QString &text);

// The absolute path of the program `name` in the absolute folders of PATH, or empty. A relative
// entry ('.', "bin", an empty one) names a folder below wherever the process happens to work,
// which may be someone else's: it is skipped.
QString findProgramOnPath(const QString &name);

// Asks the desktop's file manager to show the file; returns at once and reports nothing.
void showFileInExplorer(QString filePath);

#endif
