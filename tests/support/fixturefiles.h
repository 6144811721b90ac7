#ifndef FIXTUREFILES_H
#define FIXTUREFILES_H

// The one way the tests make fixture entries. Each maker makes the missing parent folders and
// says whether it succeeded, for a QVERIFY at the call.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A file holding exactly `content`.
inline bool makeFile(const QString &path, const QByteArray &content = QByteArray())
{
    QFile file(path);
    if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content) == content.size();
}

// A file of `size` bytes, and, where `modified` is valid, that modification time.
inline bool makeFile(const QString &path, qint64 size, const QDateTime &modified = QDateTime())
{
    QFile file(path);
    if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly)
        || !file.resize(size))
        return false;
    return !modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// A symbolic link at `link` to `target`, which need not exist.
inline bool makeLink(const QString &target, const QString &link)
{
    return QFileInfo(link).dir().mkpath(QStringLiteral(".")) && QFile::link(target, link);
}

inline bool makeDir(const QString &path)
{
    return QDir().mkpath(path);
}

// Folders d0 ... d<count - 1> in root, each holding `files` (one byte each) and a link to each
// of the others, named as the folder it leads to: the paths that avoid their own ancestors
// grow with the factorial of count (ten folders have about ten million).
inline bool makeLinkMesh(const QString &root, int count, const QStringList &files)
{
    for (int i = 0; i < count; ++i) {
        const QString dir = root + QStringLiteral("/d%1").arg(i);
        for (const QString &file : files) {
            if (!makeFile(dir + QLatin1Char('/') + file, 1))
                return false;
        }
        for (int j = 0; j < count; ++j) {
            const QString name = QStringLiteral("d%1").arg(j);
            if (j != i && !makeLink(root + QLatin1Char('/') + name, dir + QLatin1Char('/') + name))
                return false;
        }
    }
    return true;
}

#endif
