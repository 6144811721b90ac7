#include "walkfilter.h"

#include "asciicase.h"

#include <cstring>
#include <ctime>

namespace {

bool sameUnits(QStringView a, QStringView b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
}

bool listHas(const QStringList &list, QStringView text)
{
    for (const QString &entry : list) {
        if (sameUnits(entry, text))
            return true;
    }
    return false;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// entry equals text lower-cased, for an ASCII text of the same length.
bool equalsLoweredAscii(const QString &entry, QStringView text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (entry[i].unicode() != lowerAscii(text[i].unicode()))
            return false;
    }
    return true;
}

// Names are short: a plain scan for the first unit beats Qt's general search, which first
// hashes the text it looks for.
bool containsUnits(QStringView text, QStringView part)
{
    if (part.isEmpty())
        return true;
    if (part.size() > text.size())
        return false;
    const QChar first = part.front();
    const QStringView rest = part.mid(1);
    const QChar *end = text.data() + text.size() - part.size();
    for (const QChar *at = text.data(); at <= end; ++at) {
        if (*at == first && sameUnits(QStringView(at + 1, rest.size()), rest))
            return true;
    }
    return false;
}

} // namespace

WalkFilter::WalkFilter(const WalkRequest &request)
{
    if (request.isFileSuffixType)
        setSuffixes(request.fileSuffixType);
    if (request.isFileNameRe)
        setNamePattern(request.fileNameRe);
    if (request.isFileSize)
        setMinSize(request.fileSizeLimit);
    if (request.isFileCreateTimeLater)
        m_createLater = makeBound(request.createTimeLater);
    if (request.isFileCreateTimeEarlier)
        m_createEarlier = makeBound(request.createTimeEarlier);
    if (request.isFileModifyLater)
        m_modifyLater = makeBound(request.modifyTimeLater);
    if (request.isFileModifyEarlier)
        m_modifyEarlier = makeBound(request.modifyTimeEarlier);
}

void WalkFilter::setSuffixes(const QStringList &suffixes)
{
    m_suffixOn = true;
    m_suffixes = suffixes;
}

void WalkFilter::setNamePattern(const QString &pattern)
{
    m_patternOn = true;
    m_pattern.setPattern(pattern);
    m_pattern.optimize();
    QStringView literal(pattern);
    const bool atStart = literal.startsWith(QLatin1Char('^'));
    if (atStart)
        literal = literal.mid(1);
    const bool atEnd = literal.endsWith(QLatin1Char('$'));
    if (atEnd)
        literal.chop(1);
    // Any of these can make a character mean more than itself; "#" and blanks only mean more
    // with an option that the pattern is not given.
    const QLatin1String special("\\^$.[]|()?*+{}");
    for (const QChar c : literal) {
        if (special.contains(c))
            return;
    }
    m_literal = literal.toString();
    m_literalKind = atStart ? (atEnd ? Whole : AtStart) : (atEnd ? AtEnd : Anywhere);
}

void WalkFilter::setMinSize(qint64 bytes)
{
    m_sizeOn = true;
    m_minSize = bytes;
}

WalkFilter::Bound WalkFilter::makeBound(const QDateTime &dateTime)
{
    Bound bound;
    bound.on = true;
    bound.valid = dateTime.isValid();
    bound.msecs = bound.valid ? dateTime.toMSecsSinceEpoch() : 0;
    return bound;
}

WalkFilter WalkFilter::forAnotherThread() const
{
    WalkFilter copy(*this);
    // A copied expression shares its compiled pattern with the original.
    if (m_patternOn) {
        copy.m_pattern = QRegularExpression(m_pattern.pattern(), m_pattern.patternOptions());
        copy.m_pattern.optimize();
    }
    return copy;
}

bool WalkFilter::passesName(const QStringRef &name) const
{
    if (m_suffixOn && !passesSuffix(name))
        return false;
    return !m_patternOn || passesPattern(name);
}

bool WalkFilter::passesSuffix(QStringView name) const
{
    // As QFileInfo::suffix and completeSuffix: after the last and after the first dot.
    const QChar *begin = name.data();
    const QChar *end = begin + name.size();
    const QChar *lastDot = end;
    while (lastDot != begin && *(lastDot - 1) != QLatin1Char('.'))
        --lastDot;
    if (lastDot == begin || lastDot == end)
        return false;
    if (listHas(m_suffixes, QStringView(lastDot, end)))
        return true;
    const QChar *firstDot = begin;
    while (*firstDot != QLatin1Char('.'))
        ++firstDot;
    const QStringView complete(firstDot + 1, end);
    if (!isAscii(complete))
        return m_suffixes.contains(complete.toString().toLower());
    // Lower-casing ASCII changes no length, so it is compared in place.
    for (const QString &entry : m_suffixes) {
        if (entry.size() == complete.size() && equalsLoweredAscii(entry, complete))
            return true;
    }
    return false;
}

bool WalkFilter::passesPattern(const QStringRef &name) const
{
    const QStringView text(name);
    // "$" also matches before a newline that ends the subject.
    const QStringView beforeNewline = text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : QStringView();
    switch (m_literalKind) {
    case Anywhere:
        return containsUnits(text, m_literal);
    case AtStart:
        return text.size() >= m_literal.size() && sameUnits(text.left(m_literal.size()), m_literal);
    case AtEnd:
        return (text.size() >= m_literal.size() && sameUnits(text.right(m_literal.size()), m_literal))
               || (beforeNewline.size() >= m_literal.size()
                   && sameUnits(beforeNewline.right(m_literal.size()), m_literal));
    case Whole:
        return sameUnits(text, m_literal)
               || (!beforeNewline.isNull() && sameUnits(beforeNewline, m_literal));
    case NotLiteral:
        break;
    }
    // A pattern that does not compile matches nothing (and is not asked, which would warn).
    return m_pattern.isValid() && m_pattern.match(name).hasMatch();
}

bool WalkFilter::passesMeta(const FileMeta &meta) const
{
    if (m_sizeOn && meta.size < m_minSize)
        return false;
    // A file system that reports no creation time leaves nothing to compare.
    if (m_createLater.on
        && !(m_createLater.valid && meta.hasBirthTime && m_createLater.msecs < meta.birthMSecs))
        return false;
    if (m_createEarlier.on
        && !(m_createEarlier.valid && meta.hasBirthTime && meta.birthMSecs < m_createEarlier.msecs))
        return false;
    if (m_modifyLater.on && !(m_modifyLater.valid && m_modifyLater.msecs < meta.modifyMSecs))
        return false;
    if (m_modifyEarlier.on
        && !(m_modifyEarlier.valid && meta.modifyMSecs < m_modifyEarlier.msecs))
        return false;
    return true;
}

QString localTimeText(qint64 msecsSinceEpoch)
{
    // localtime_r rather than QDateTime: Qt re-reads the zone (three stats of /etc/localtime)
    // on every conversion, and a walk converts two times per found file. The walk refreshes
    // the zone once at its start.
    time_t secs = time_t(msecsSinceEpoch / 1000);
    if (msecsSinceEpoch % 1000 < 0)
        --secs;
    struct tm local;
    if (!localtime_r(&secs, &local))
        return QString();
    QString text(17, Qt::Uninitialized);
    QChar *out = text.data();
    const auto twoDigits = [&out](int value, char separator) {
        *out++ = QLatin1Char(char('0' + value / 10));
        *out++ = QLatin1Char(char('0' + value % 10));
        if (separator)
            *out++ = QLatin1Char(separator);
    };
    twoDigits(((local.tm_year + 1900) % 100 + 100) % 100, '/');
    twoDigits(local.tm_mon + 1, '/');
    twoDigits(local.tm_mday, ' ');
    twoDigits(local.tm_hour, ':');
    twoDigits(local.tm_min, ':');
    twoDigits(local.tm_sec, 0);
    return text;
}
