/*
 * Formats byte counts as short text in steps of 1024, with no unit above GB.
 */
#include "filehelpers.h"

QString tranFileSize(qint64 size)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = KB * 1024;
    constexpr qint64 GB = MB * 1024;
    // Exactly 1024 still comes out bare, and so does a negative size.
    if (size <= KB)
        return QString::number(size);

    float quotient;
    QString unit;
    // The unit is picked before rounding: 1048575 gives "1024.00 KB", 1048576 gives "1.00 MB".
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

void showFileInExplorer(QString filePath)
{
    Q_UNUSED(filePath)
}
