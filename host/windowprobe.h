#ifndef WINDOWPROBE_H
#define WINDOWPROBE_H

#include <QObject>

// For install checks on a machine without a screen: prints each top-level window as it is
// shown (object name and title, one line on standard output) and then closes it, as a user
// would. Whether the program then ends is the program's own doing.
class WindowProbe : public QObject
{
public:
    explicit WindowProbe(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
