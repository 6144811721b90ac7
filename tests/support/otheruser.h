#ifndef OTHERUSER_H
#define OTHERUSER_H

// Other local users, for tests of what one user can do to another's files: planted links,
// folders that only their owner may read. The tests run as root here, so a child process
// drops to the user's uid and gid (no supplementary groups) with setpriv before it runs.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

struct OtherUser
{
    uid_t uid; // the user's group has the same number

    // Whether a test can act as another user: only root may drop to any uid.
    static bool available()
    {
        return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
    }

    // Runs `program` as this user; its standard output and error go to `output` when asked for.
    // Returns the exit code, or -1 when it did not start or did not exit normally.
    int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        const QString id = QString::number(uid);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                        + arguments);
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit)
            return -1;
        if (output)
            *output = child.readAll();
        return child.exitCode();
    }

    // Runs a shell script as this user; paths in it are the caller's to quote.
    int sh(const QString &script, QByteArray *output = nullptr) const
    {
        return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, output);
    }
};

// Two users with no account, no home and nothing in common with each other or with root.
inline const OtherUser otherUserA{4101};
inline const OtherUser otherUserB{4102};
// A third, for a test that counts what its user runs: nothing else runs as this one.
inline const OtherUser otherUserC{4103};

#endif
