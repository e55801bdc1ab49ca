#pragma once

// A plug-in leaves X errors to its host, and every host handles them. Without
// a window manager some of JUCE's window property requests fail harmlessly
// (no WM_STATE atom exists), and Xlib's default handler would end the test
// process: this installs a handler as a host does.
void installHostXErrorHandler();
