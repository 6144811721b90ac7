#include "filehelpers.h"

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
    return QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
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
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        QProcess::startDetached(opener, {file.absolutePath()});
}

namespace {
// Whether a display would not draw the character as a glyph of its own: controls (a newline,
// an escape, C1 codes) break lines or steer a terminal; line and paragraph separators break
// lines too; format characters (bidirectional overrides and isolates, zero-width characters,
// the byte order mark, tags) reorder the text around them or show nothing.
bool isHidden(uint code)
{
    if (code < 0x20 || (code >= 0x7f && code < 0xa0))
        return true;
    if (code < 0xa0)
        return false;
    const QChar::Category category = QChar::category(code);
    return category == QChar::Other_Format || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

// Calls `visit` with each character of the text and the number of units it takes: two for a
// whole surrogate pair, else one (half a pair stands as it is).
template<typename Visit>
bool anyCharacter(const QString &text, Visit visit)
{
    const int size = text.size();
    for (int i = 0; i < size;) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            if (visit(QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2))
                return true;
            i += 2;
        } else {
            if (visit(c.unicode(), i, 1))
                return true;
            ++i;
        }
    }
    return false;
}
} // namespace

bool hasHiddenCharacter(const QString &text)
{
    return anyCharacter(text, [](uint code, int, int) { return isHidden(code); });
}

QString visibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    anyCharacter(text, [&](uint code, int at, int units) {
        if (code < 0x20)
            shown += QChar(0x2400 + code); // the Control Pictures block: a newline shows as U+240A
        else if (code == 0x7f)
            shown += QChar(0x2421);
        else if (code >= 0x80 && code < 0xa0)
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else if (!isHidden(code))
            shown += text.midRef(at, units);
        else if (code <= 0xffff)
            shown += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\U%1").arg(code, 8, 16, QLatin1Char('0'));
        return false;
    });
    return shown;
}
