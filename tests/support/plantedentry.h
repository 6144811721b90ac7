#ifndef PLANTEDENTRY_H
#define PLANTEDENTRY_H

// What may stand where the system keeps a small file of the user's, as another program may
// leave it there, and a print of a path that tells whether it was touched.

#include "fixturefiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// What a path is (not following a link), and for a file what it holds.
inline QByteArray fingerprint(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    QByteArray print = QByteArray::number(st.st_mode & S_IFMT) + ' ' + QByteArray::number(qint64(st.st_size));
    QFile file(path);
    if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
        print += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
    return print;
}

// Puts at `path` one of: "fifo" (a named pipe), "folder", "link" (to a file in `elsewhere`
// that holds `usable`, content the system would take from its own file), "dangling" (a link
// to a missing file there), "oversized" (`usable` followed by far more than such a file holds).
// Returns the path whose print must stay as it is (a link's target), or a null string when the
// entry could not be made.
inline QString plantEntry(const QString &kind, const QString &path, const QString &elsewhere,
                          const QByteArray &usable)
{
    const QByteArray name = QFile::encodeName(path);
    const QString target = elsewhere + QStringLiteral("/planted.ini");
    bool made = false;
    if (kind == QLatin1String("fifo"))
        made = ::mkfifo(name.constData(), 0600) == 0;
    else if (kind == QLatin1String("folder"))
        made = QDir().mkpath(path);
    else if (kind == QLatin1String("link"))
        made = makeFile(target, usable) && makeLink(target, path);
    else if (kind == QLatin1String("dangling"))
        made = makeLink(target, path);
    else if (kind == QLatin1String("oversized"))
        made = makeFile(path, usable + "; " + QByteArray(16 << 20, 'x') + "\n");
    if (!made)
        return QString();
    return kind == QLatin1String("link") || kind == QLatin1String("dangling") ? target : path;
}

#endif
