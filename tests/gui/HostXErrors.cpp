/*
 * Installs a process-wide Xlib error handler that ignores each error.
 */
#include "HostXErrors.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void installHostXErrorHandler()
{
    XSetErrorHandler(ignoreError);
}
