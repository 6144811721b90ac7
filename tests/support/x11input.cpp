/*
 * Feeds keys, pointer moves and button changes to the X server over one connection opened on first
 * use; available() has to return true before the other calls, which use that connection without
 * checking it for null.
 */
#include "x11input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// One connection for the whole program, apart from the application's own.
Display *display()
{
    static Display *const connection = XOpenDisplay(nullptr);
    return connection;
}

} // namespace

namespace X11Input {

bool available()
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return display() && XTestQueryExtension(display(), &eventBase, &errorBase, &major, &minor);
}

void chord(const QByteArrayList &keys)
{
    QList<KeyCode> codes;
    for (const QByteArray &key : keys)
        codes << XKeysymToKeycode(display(), XStringToKeysym(key.constData()));
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display(), code, True, CurrentTime);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        XTestFakeKeyEvent(display(), *it, False, CurrentTime);
    // Requests may wait in Xlib's output buffer; XSync sends them and waits until the server has
    // processed them, while False keeps the queued events.
    XSync(display(), False);
}

void movePointer(const QPoint &global)
{
    XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
    XSync(display(), False);
}

void button(int number, bool press)
{
    XTestFakeButtonEvent(display(), unsigned(number), press ? True : False, CurrentTime);
    XSync(display(), False);
}

} // namespace X11Input
