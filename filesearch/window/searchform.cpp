#include "searchform.h"

#include "ui_filesearchwin.h"

#include <QRegularExpression>

SearchForm::SearchForm(const Ui_FileSearchWin &ui)
{
    WalkRequest &r = m_request;
    r.searchPath = ui.searchDirLineEdit->text(); // as typed: neither trimmed nor tested
    r.maxResultNum = ui.maxResultNum->value();
    r.isNoSymlink = ui.isNoSymlink->isChecked();
    r.isFileNameRe = ui.isFileNameRegularMatch->isChecked();
    r.fileNameRe = ui.fileNameRe->currentText(); // sent even while its switch is off
    r.isFileSuffixType = ui.isFileSuffixType->isChecked();
    m_suffixText = ui.fileSuffixType->currentText();
    // split() keeps empty parts and tests the separator case-sensitively.
    if (r.isFileSuffixType)
        r.fileSuffixType = m_suffixText.split(QLatin1Char('|'));
    r.isFileSize = ui.isFileSizeGreaterThan->isChecked();
    // Formed in 64 bits: the largest value, 9999999 MB, overflows an int.
    r.fileSizeLimit = qint64(ui.fileSizeGreaterThan->value()) * 1048576;
    r.isFileCreateTimeLater = ui.isFileCreateTimeLater->isChecked();
    r.createTimeLater = ui.createLaterDateTime->dateTime();
    r.isFileCreateTimeEarlier = ui.isFileCreateTimeEarlier->isChecked();
    r.createTimeEarlier = ui.createEarlierDateTime->dateTime();
    r.isFileModifyLater = ui.isFileModifyTimeLater->isChecked();
    r.modifyTimeLater = ui.modifyLaterDateTime->dateTime();
    r.isFileModifyEarlier = ui.isFileModifyTimeEarlier->isChecked();
    r.modifyTimeEarlier = ui.modifyEarlierDateTime->dateTime();

    if (r.searchPath.isEmpty())
        m_refusal = NoDirectory;
    else if (r.isFileNameRe && !QRegularExpression(r.fileNameRe).isValid())
        m_refusal = InvalidPattern;
    else if (!r.hasCriterion())
        m_refusal = NoCriterion;
}
