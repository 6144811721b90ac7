#ifndef ENTERKEYFILTER_H
#define ENTERKEYFILTER_H

#include <QObject>

class QWidget;

// Takes Enter and Return, on the main keys or the keypad, from the widgets it watches and
// reports each press as one signal. The key never reaches the widget: a line edit would emit
// returnPressed(), which a drop emits as well, and an editable combo box would act on it too.
class EnterKeyFilter : public QObject
{
    Q_OBJECT
public:
    explicit EnterKeyFilter(QObject *parent);

    void watch(QWidget *widget);

signals:
    void s_enterPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
