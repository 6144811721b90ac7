#ifndef WINDOWPLACE_H
#define WINDOWPLACE_H

#include <QObject>

class QWidget;

// Where the user left a search window, for the next one: its normal size and place and whether
// it was maximized, in a state file of its own (vextral/filesearchwin.ini under
// $XDG_STATE_HOME, else ~/.local/state), read and written as SettingsFile says.
class WindowPlace : public QObject
{
public:
    // Gives the window what the last one left, if that is usable: the size, the place only if
    // enough of the window would show on a screen there is now, and the maximized state. With
    // nothing usable the window keeps the size its form gives. Lives as the window's child.
    explicit WindowPlace(QWidget *window);

    // Keeps the window's geometry for the next one. A window that was never shown has no place
    // the user chose, and keeps nothing.
    void save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_shown = false;
};

#endif
