#ifndef PROGRESSWIN_H
#define PROGRESSWIN_H

#include "ui_progresswin.h"

#include <QDialog>

class QCloseEvent;

// A window-modal log, progress bar and confirmed Cancel. It only records a cancel request;
// its owner polls isCancel() and acts on it.
class ProgressWin : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWin(QWidget *parent = nullptr);
    ~ProgressWin() override;

    void info(QString text);
    void setTotalSteps(int total);
    void moveStep(bool processEvents);
    void setStep(int step, bool processEvents);
    int getTotalStep() const;
    bool isCancel() const;
    void setCancel();

signals:
    void quitClick();

public slots:
    void slot_quitBt();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui_ProgressWin ui;
    int m_curStep = 0;
    bool m_isCancel = false;
};

#endif
