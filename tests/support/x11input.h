#ifndef X11INPUT_H
#define X11INPUT_H

// Real input through the X server (the XTest extension), for the tests that run on one: keys
// and pointer moves reach the application as the user's would, through the platform's own
// translation (the Menu key, for one, becomes a context-menu event there). Each call is sent
// before it returns; the events arrive in the order sent.

#include <QByteArrayList>
#include <QPoint>

namespace X11Input {

// False without an X server that offers XTest.
bool available();
// Presses the keys named by their X key symbols ("Shift_L", "F10", "Menu") in order, then
// releases them in reverse.
void chord(const QByteArrayList &keys);
void movePointer(const QPoint &global);
void button(int number, bool press);

} // namespace X11Input

#endif
