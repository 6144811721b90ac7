#ifndef TEMPDIR_H
#define TEMPDIR_H

#include "treeremoval.h"

#include <QFile>
#include <QTemporaryDir>

// A temporary folder that goes with everything in it, names that do not decode included (which
// QTemporaryDir cannot remove), and links removed, never followed (see treeremoval.h).
class TempDir : public QTemporaryDir
{
public:
    TempDir() { setAutoRemove(false); }
    explicit TempDir(const QString &templatePath)
        : QTemporaryDir(templatePath)
    {
        setAutoRemove(false);
    }
    ~TempDir()
    {
        if (isValid())
            TreeRemoval::removeTree(QFile::encodeName(path()));
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
};

#endif
