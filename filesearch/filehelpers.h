#ifndef FILEHELPERS_H
#define FILEHELPERS_H

#include <QString>

// A byte count as the result list shows it: bare bytes up to 1024, then KB, MB or GB.
QString tranFileSize(qint64 size);

// Asks the desktop's file manager to show the file; returns at once and reports nothing.
void showFileInExplorer(QString filePath);

#endif
