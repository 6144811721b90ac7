#ifndef SHAREDTREE_H
#define SHAREDTREE_H

// Folders that several local users share, for the tests of what one user's links can make
// another user's deletion do. The tests run as root; the users are reached through setpriv.

#include "otheruser.h"
#include "tempdir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// A machine's folders as several users share them: A's home a/ with a/thesis/chapter1.txt, a
// folder of B's that A may write in (b/shared/draft.txt, A's file), a folder of root's that A
// may write in (open/mine.txt, A's file) and a shared folder of mode 1777 (pub/).
class SharedTree
{
public:
    bool make()
    {
        // A temporary folder is its owner's alone; the users must reach the tree inside it.
        const QString folders = QStringLiteral("mkdir a b && chown %1:%1 a && chown %2:%2 b"
                                               " && mkdir -m 0777 open && mkdir -m 1777 pub")
                                    .arg(otherUserA.uid)
                                    .arg(otherUserB.uid);
        return m_dir.isValid() && QFile::setPermissions(m_dir.path(), reachable()) && as(0, folders)
               && as(otherUserB.uid, QStringLiteral("mkdir -m 0777 b/shared"))
               && as(otherUserA.uid, QStringLiteral("mkdir a/thesis && echo thesis > a/thesis/chapter1.txt"
                                                    " && echo draft > b/shared/draft.txt"
                                                    " && echo mine > open/mine.txt"));
    }

    // Runs a shell script as the user in the tree's folder; $PWD names that folder.
    bool as(uid_t uid, const QString &script) const
    {
        QByteArray output;
        const int code = OtherUser{uid}.sh(QStringLiteral("cd '%1' && %2").arg(m_dir.path(), script), &output);
        if (code != 0)
            qWarning("as uid %u: %s: %s", unsigned(uid), qPrintable(script), output.constData());
        return code == 0;
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // A copy in the tree of a program or library of the build, which the users may not reach
    // where it was built (a clone in root's home); empty when it could not be made.
    QString install(const QString &file) const
    {
        const QString bin = path(QStringLiteral("bin"));
        const QString copy = bin + QLatin1Char('/') + QFileInfo(file).fileName();
        const bool made = QDir().mkpath(bin) && QFile::setPermissions(bin, reachable()) && QFile::copy(file, copy)
                          && QFile::setPermissions(copy, reachable());
        return made ? copy : QString();
    }

private:
    // rwxr-xr-x
    static QFile::Permissions reachable()
    {
        return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
               | QFile::ReadOther | QFile::ExeOther;
    }

    TempDir m_dir;
};

#endif
