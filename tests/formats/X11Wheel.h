#pragma once

// A turn of the mouse wheel as a user gives it, sent to a window on the
// display: how the editors' tests move a knob from the outside.

#include <X11/Xlib.h>

namespace x11_input
{
inline void turnWheelUp(Display* display, ::Window window, int x, int y, Time time = CurrentTime)
{
    for (const int type : {ButtonPress, ButtonRelease})
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button4;
        event.xbutton.same_screen = True;
        event.xbutton.time = time;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
    }
    XFlush(display);
}
} // namespace x11_input
