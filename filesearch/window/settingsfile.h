#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include <QString>
#include <QVariantMap>

// One small INI file of the user's, in Qt's INI format with the UTF-8 codec, read and written
// so that nothing found at its path or beside it can hold the caller up or redirect a write:
// - only a regular file of at most MAX_BYTES is read or replaced; a link (even to such a
//   file), a named pipe, a device or a folder at the path is left alone, neither read nor
//   written;
// - a write goes to a new file in the same folder, which then replaces the path by a rename,
//   so a link put there meanwhile is replaced, never followed, and readers never see half a file;
// - writers of this class exclude one another by a lock on the folder, waited for a moment
//   at most; a write that does not get it is dropped.
// Links on the way to the folder are followed: that folder is the user's own choice.
class SettingsFile
{
public:
    // Two full histories take about 25 KB with every character escaped.
    static constexpr qint64 MAX_BYTES = 64 * 1024;

    SettingsFile(const QString &folder, const QString &fileName);

    // Every key of the file ("group/key" outside the General section) with its value; empty
    // when there is no file or it may not be read.
    QVariantMap read() const;
    // Sets these keys and keeps the file's others, as QSettings::setValue() and sync() would;
    // creates the folder and the file when missing. False when nothing was written.
    bool write(const QVariantMap &values) const;

private:
    QString m_folder;
    QString m_fileName;
};

#endif
