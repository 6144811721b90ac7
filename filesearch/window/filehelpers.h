#ifndef FILEHELPERS_H
#define FILEHELPERS_H

#include <QString>

// A byte count as the result list shows it: bare bytes up to 1024, then KB, MB or GB.
QString tranFileSize(qint64 size);

// A name as it may be shown: every control character (a newline, an escape, C1 codes) becomes
// a visible stand-in, so a name cannot break a line or steer a terminal-like display. Shown
// only: the clipboard and the file actions keep the exact name.
QString visibleText(const QString &text);
// Whether visibleText() would change the text: a cheap test for the common name that has none.
bool hasControlCharacter(const QString &text);

// Asks the desktop's file manager to show the file; returns at once and reports nothing.
void showFileInExplorer(QString filePath);

#endif
