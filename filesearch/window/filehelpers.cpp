#include "filehelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

QString tranFileSize(qint64 size)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = KB * 1024;
    constexpr qint64 GB = MB * 1024;
    if (size <= KB)
        return QString::number(size);

    float quotient;
    QString unit;
    if (size < MB) {
        quotient = float(double(size) / KB);
        unit = QStringLiteral("KB");
    } else if (size < GB) {
        quotient = float(double(size) / MB);
        unit = QStringLiteral("MB");
    } else {
        quotient = float(double(size) / GB);
        unit = QStringLiteral("GB");
    }
    return QStringLiteral("%1 %2").arg(QString::number(double(quotient), 'f', 2), unit);
}

QString findProgramOnPath(const QString &name)
{
    QStringList absolute;
    const QString path = QFile::decodeName(qgetenv("PATH"));
    for (const QString &entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (entry.startsWith(QLatin1Char('/')))
            absolute << entry;
    }
    // An empty list would make Qt search the whole of PATH again.
    return absolute.isEmpty() ? QString() : QStandardPaths::findExecutable(name, absolute);
}

// Decided from the environment and the installed service files alone: asking the bus itself
// could wait on it, and this runs straight from a menu entry.
static QString fileManagerCaller()
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus.isEmpty() || bus.startsWith("disabled:"))
        return {};
    const QString service = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("dbus-1/services/org.freedesktop.FileManager1.service"));
    if (service.isEmpty())
        return {};
    return findProgramOnPath(QStringLiteral("dbus-send"));
}

void showFileInExplorer(QString filePath)
{
    const QFileInfo file(filePath);
    const QString caller = fileManagerCaller();
    if (!caller.isEmpty()) {
        // dbus-send cuts array elements at commas, and a fully encoded URL still holds them raw.
        QString url = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
        url.replace(QLatin1Char(','), QLatin1String("%2C"));
        QProcess::startDetached(caller, {QStringLiteral("--session"),
                                         QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                         QStringLiteral("--type=method_call"),
                                         QStringLiteral("/org/freedesktop/FileManager1"),
                                         QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                         QStringLiteral("array:string:") + url,
                                         QStringLiteral("string:")});
        return;
    }
    // An absolute folder path begins with '/', so no folder name can pass for an option.
    const QString opener = findProgramOnPath(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        QProcess::startDetached(opener, {file.absolutePath()});
}

namespace {
// Whether a display would not draw the character as a glyph of its own: controls (a newline,
// an escape, C1 codes) break lines or steer a terminal; line and paragraph separators break
// lines too; format characters (bidirectional overrides and isolates, zero-width characters,
// the byte order mark, tags) reorder the text around them or show nothing.
inline bool isHidden(uint code)
{
    if (code < 0xa0)
        return code < 0x20 || code >= 0x7f;
    const QChar::Category category = QChar::category(code);
    return category == QChar::Other_Format || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

// The character at `at`, which then moves past it: two units for a whole surrogate pair, else
// one (half a pair stands for itself).
inline uint takeCharacter(const QChar *&at, const QChar *end)
{
    const ushort code = (at++)->unicode();
    if (QChar::isHighSurrogate(code) && at != end && at->isLowSurrogate())
        return QChar::surrogateToUcs4(code, (at++)->unicode());
    return code;
}
} // namespace

bool hasHiddenCharacter(const QString &text)
{
    const QChar *end = text.constData() + text.size();
    for (const QChar *at = text.constData(); at != end;) {
        if (isHidden(takeCharacter(at, end)))
            return true;
    }
    return false;
}

QString visibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    const QChar *end = text.constData() + text.size();
    for (const QChar *at = text.constData(); at != end;) {
        const QChar *start = at;
        const uint code = takeCharacter(at, end);
        if (!isHidden(code))
            shown.append(start, int(at - start));
        else if (code < 0x20)
            shown += QChar(0x2400 + code); // the Control Pictures block: a newline shows as U+240A
        else if (code == 0x7f)
            shown += QChar(0x2421);
        else if (code < 0xa0)
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else if (code <= 0xffff)
            shown += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\U%1").arg(code, 8, 16, QLatin1Char('0'));
    }
    return shown;
}
