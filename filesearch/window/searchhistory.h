#ifndef SEARCHHISTORY_H
#define SEARCHHISTORY_H

#include <QString>
#include <QStringList>

// The remembered file-name patterns and suffix texts, most recent first: the rule by which a
// text joins a list, and the settings file that keeps both lists between runs.
class SearchHistory
{
public:
    static constexpr int MAX_ENTRIES = 15;
    static constexpr int MAX_TEXT = 127;

    // What adding did to a list, for a drop-down list that mirrors its insertions and moves.
    struct Change
    {
        enum Kind { None, Inserted, Moved } kind = None;
        int from = -1; // where a moved text stood
    };
    // The text goes to the front; the list is then cut to MAX_ENTRIES and ends with the default.
    static Change add(QStringList &history, const QString &text, const QString &defaultEntry);

    // What the settings file holds, within the limits that adding keeps; a list whose key the
    // file lacks is marked absent. The file is read and written as SettingsFile says: what
    // cannot be read counts as no file, and a history that cannot be saved is not saved.
    struct Stored
    {
        bool hasNames = false;
        QStringList names;
        bool hasSuffixes = false;
        QStringList suffixes;
    };
    static Stored read();
    static void save(const QStringList &names, const QStringList &suffixes);

private:
    static bool isRecordable(const QString &text);
    static QStringList withinLimits(const QStringList &stored);
};

#endif
