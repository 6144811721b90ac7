#ifndef SEARCHFORM_H
#define SEARCHFORM_H

#include "walkrequest.h"

#include <QString>

class Ui_FileSearchWin;

// The search window's form read into one walk request, and the refusal it meets, if any. The
// checks come in the order the window asks them: directory, pattern, then any criterion.
class SearchForm
{
public:
    enum Refusal { NoRefusal, NoDirectory, InvalidPattern, NoCriterion };

    explicit SearchForm(const Ui_FileSearchWin &ui);

    const WalkRequest &request() const { return m_request; }
    Refusal refusal() const { return m_refusal; }
    // The suffix field as typed, before it is split at '|': the history keeps it whole.
    const QString &suffixText() const { return m_suffixText; }

private:
    WalkRequest m_request;
    QString m_suffixText;
    Refusal m_refusal = NoRefusal;
};

#endif
