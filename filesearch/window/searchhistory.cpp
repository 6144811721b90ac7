#include "searchhistory.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

namespace {
// Built at run time, not as literals: Qt's process-wide settings cache keeps copies of keys
// and values, and a literal's data would vanish with the library when the host unloads it.
const QString FILE_NAME_REGULAR = QString::fromLatin1("namere");
const QString FILE_SUFFIX_TYPE = QString::fromLatin1("suffix");
const QString SETTINGS_ORGANIZATION = QString::fromLatin1("vextral/filesearch");

// Two full lists take about 25 KB even with every character escaped. Qt parses the whole file
// on opening it and again before writing it, at about 0.2 s per MB.
constexpr qint64 MAX_FILE_BYTES = 64 * 1024;

// Where Qt keeps this user-scope INI file, found without opening it: QSettings reads the file
// as it is constructed.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + SETTINGS_ORGANIZATION + QLatin1String(".ini");
}

// Opening a named pipe would wait for a writer, a folder or device is no settings file, and
// writing replaces whatever a link points to; a huge file costs seconds to parse. A missing file
// is fine: there is nothing to read, and saving creates it.
bool isSafeToOpen()
{
    struct stat st;
    if (::stat(QFile::encodeName(settingsPath()).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode) && st.st_size <= MAX_FILE_BYTES;
}

std::unique_ptr<QSettings> openSettings()
{
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                SETTINGS_ORGANIZATION, QString());
    settings->setIniCodec("UTF-8");
    return settings;
}
} // namespace

bool SearchHistory::isRecordable(const QString &text)
{
    return !text.isEmpty() && text.size() <= MAX_TEXT;
}

SearchHistory::Change SearchHistory::add(QStringList &history, const QString &text, const QString &defaultEntry)
{
    Change change;
    if (!isRecordable(text))
        return change;
    const int pos = history.indexOf(text);
    if (pos == 0)
        return change;
    if (pos < 0) {
        change.kind = Change::Inserted;
    } else {
        change.kind = Change::Moved;
        change.from = pos;
        history.removeAt(pos);
    }
    history.prepend(text);
    if (history.size() > MAX_ENTRIES)
        history = history.mid(0, MAX_ENTRIES);
    if (history.isEmpty() || history.last() != defaultEntry)
        history.append(defaultEntry);
    return change;
}

QStringList SearchHistory::withinLimits(const QStringList &stored)
{
    QStringList kept;
    for (const QString &text : stored) {
        if (kept.size() == MAX_ENTRIES)
            break;
        if (isRecordable(text))
            kept.append(text);
    }
    return kept;
}

SearchHistory::Stored SearchHistory::read()
{
    Stored stored;
    if (!isSafeToOpen())
        return stored;
    const auto settings = openSettings();
    stored.hasNames = settings->contains(FILE_NAME_REGULAR);
    if (stored.hasNames)
        stored.names = withinLimits(settings->value(FILE_NAME_REGULAR).toStringList());
    stored.hasSuffixes = settings->contains(FILE_SUFFIX_TYPE);
    if (stored.hasSuffixes)
        stored.suffixes = withinLimits(settings->value(FILE_SUFFIX_TYPE).toStringList());
    return stored;
}

void SearchHistory::save(const QStringList &names, const QStringList &suffixes)
{
    // Checked again: the file may have changed since it was read, and writing reads it first.
    if (!isSafeToOpen())
        return;
    const auto settings = openSettings();
    settings->setValue(FILE_NAME_REGULAR, QStringList(names.mid(0, MAX_ENTRIES)));
    settings->setValue(FILE_SUFFIX_TYPE, QStringList(suffixes.mid(0, MAX_ENTRIES)));
    settings->sync();
}
