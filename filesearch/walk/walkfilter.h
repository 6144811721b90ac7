#ifndef WALKFILTER_H
#define WALKFILTER_H

#include "dirlisting.h"
#include "walkrequest.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

// The switched-on criteria of one walk request, tested in their fixed order: suffix, name
// pattern, size, creation later/earlier, modification later/earlier. The name tests come
// first and need no metadata, so a file they reject is never asked for its size or times.
class WalkFilter
{
public:
    // The chain of the request's switched-on criteria.
    explicit WalkFilter(const WalkRequest &request);

    bool passesName(const QStringRef &name) const;
    bool passesMeta(const FileMeta &meta) const;
    // The same tests, with a regular expression of its own for another thread to match with.
    WalkFilter forAnotherThread() const;

private:
    void setSuffixes(const QStringList &suffixes);
    void setNamePattern(const QString &pattern);
    bool passesPattern(const QStringRef &name) const;
    bool passesSuffix(QStringView name) const;
    void setMinSize(qint64 bytes);

    // A bound as milliseconds since the epoch; an invalid date-time is no point in time, so
    // no file can be shown to lie on either side of it.
    struct Bound
    {
        bool on = false;
        bool valid = false;
        qint64 msecs = 0;
    };
    static Bound makeBound(const QDateTime &dateTime);

    bool m_suffixOn = false;
    QStringList m_suffixes;
    bool m_patternOn = false;
    QRegularExpression m_pattern;
    // A pattern without special characters, searched as text: the same matches without the
    // cost of a match object per name.
    enum LiteralKind { NotLiteral, Anywhere, AtStart, AtEnd, Whole };
    LiteralKind m_literalKind = NotLiteral;
    QString m_literal;
    bool m_sizeOn = false;
    qint64 m_minSize = 0;
    Bound m_createLater;
    Bound m_createEarlier;
    Bound m_modifyLater;
    Bound m_modifyEarlier;
};

// "yy/MM/dd hh:mm:ss" in local time, as QDateTime::toString would give it.
QString localTimeText(qint64 msecsSinceEpoch);

#endif
