#include "searchhistory.h"

#include "settingsfile.h"

#include <QStandardPaths>
#include <QVariant>

namespace {
// Built at run time, not as literals: Qt's process-wide settings cache keeps copies of keys
// and values, and a literal's data would vanish with the library when the host unloads it.
const QString FILE_NAME_REGULAR = QString::fromLatin1("namere");
const QString FILE_SUFFIX_TYPE = QString::fromLatin1("suffix");

// Where Qt keeps the user-scope INI settings of the organisation "vextral/filesearch" with no
// application name, so that the file stays the one earlier versions wrote.
SettingsFile settingsFile()
{
    return SettingsFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + QLatin1String("/vextral"),
                        QStringLiteral("filesearch.ini"));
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
    const QVariantMap values = settingsFile().read();
    Stored stored;
    stored.hasNames = values.contains(FILE_NAME_REGULAR);
    if (stored.hasNames)
        stored.names = withinLimits(values.value(FILE_NAME_REGULAR).toStringList());
    stored.hasSuffixes = values.contains(FILE_SUFFIX_TYPE);
    if (stored.hasSuffixes)
        stored.suffixes = withinLimits(values.value(FILE_SUFFIX_TYPE).toStringList());
    return stored;
}

void SearchHistory::save(const QStringList &names, const QStringList &suffixes)
{
    settingsFile().write({{FILE_NAME_REGULAR, QStringList(names.mid(0, MAX_ENTRIES))},
                          {FILE_SUFFIX_TYPE, QStringList(suffixes.mid(0, MAX_ENTRIES))}});
}
