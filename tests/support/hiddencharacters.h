#ifndef HIDDENCHARACTERS_H
#define HIDDENCHARACTERS_H

#include <QChar>
#include <QString>

// Names that a display would break into lines, reorder or partly not draw: what the tests
// plant, and the check that none of it reaches a shown text.
namespace HiddenCharacters {

// A right-to-left override that makes "reportexe.txt" of an executable, a paragraph and a line
// separator that start a forged line, isolates, a zero-width space and a byte order mark.
inline QString overriddenSuffix() { return QString::fromUtf16(u"report\u202etxt.exe"); }
inline QString forgedLine() { return QString::fromUtf16(u"x\u2029delete file /home/user/thesis.odt ...\u2028y.txt"); }
inline QString invisible() { return QString::fromUtf16(u"a\u2066b\u2069\u200bc\ufeff.txt"); }

// The first character of `shown` that breaks a line or is not drawn as itself, or -1.
inline int firstHiddenIn(const QString &shown)
{
    for (int i = 0; i < shown.size(); ++i) {
        uint code = shown.at(i).unicode();
        if (shown.at(i).isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(shown.at(i), shown.at(i + 1));
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return i;
    }
    return -1;
}

} // namespace HiddenCharacters

#endif
