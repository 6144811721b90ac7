#include "fileopener.h"

#include "filehelpers.h"

#include <QFileInfo>
#include <QProcess>

bool FileOpener::open(const QString &filePath)
{
    // Looked up here, in PATH's absolute folders: QProcess, finding no such program there, would
    // run a file of that name from the working folder.
    const QString opener = findProgramOnPath(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // The path is one argument of the program, never a shell's word. An absolute path begins
    // with '/', so a name that begins with '-' cannot pass for an option.
    return QProcess::startDetached(opener, {QFileInfo(filePath).absoluteFilePath()});
}
