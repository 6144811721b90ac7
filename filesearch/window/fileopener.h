#ifndef FILEOPENER_H
#define FILEOPENER_H

#include <QString>

// Opens a file with the desktop's default application for its type, through xdg-open.
class FileOpener
{
public:
    // Starts the opener on the file, detached, and returns at once: true once it has started,
    // false when it could not be (in no absolute folder of PATH, or not runnable). Whether an
    // application is then found for the file is the opener's affair and not known here.
    static bool open(const QString &filePath);
};

#endif
