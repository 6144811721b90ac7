#ifndef ARGUMENTRECORDER_H
#define ARGUMENTRECORDER_H

// A stand-in program that writes down the arguments it was started with, for a test to put on
// PATH in place of a desktop tool.

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "fixturefiles.h"

// Writes an executable shell script at `path`. Run, it writes its arguments, each ended by a
// NUL, to `path`.args; the file appears whole, once written.
inline bool makeArgumentRecorder(const QString &path)
{
    const QByteArray script("#!/bin/sh\n"
                            "printf '%s\\0' \"$@\" > \"$0.part\" && exec /bin/mv \"$0.part\" \"$0.args\"\n");
    return makeFile(path, script)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments the recorder at `path` was started with; empty while it has not run.
inline QByteArrayList recordedArguments(const QString &path)
{
    QFile record(path + QStringLiteral(".args"));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList arguments = record.readAll().split('\0');
    arguments.removeLast(); // every argument ends in a NUL
    return arguments;
}

#endif
