#pragma once

// On Linux, JUCE's messages, timers and X11 events arrive on file
// descriptors that its own event loop would watch. Inside a host nobody runs
// that loop: a layer passes them on from the host's loop, its timer or its
// idle calls. Several instances may serve the same descriptors: a callback
// the host's loop asks for runs only while there is something to read, so
// that none blocks.
// Elsewhere these do nothing: on Windows the host's message loop serves
// JUCE's windows.
namespace JuceEventPump
{
void serve(int fd);
// Every descriptor JUCE watches, whether or not it has something to read.
void serveAll();
} // namespace JuceEventPump
