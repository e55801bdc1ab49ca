#include "JuceEventPump.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <poll.h>
#endif

namespace JuceEventPump
{
#if JUCE_LINUX
void serve(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

// Xlib may already hold events it read from the display's descriptor while
// JUCE drew, leaving nothing there to read: on the host's timer or idle call
// every callback runs, and JUCE's own return at once when they have nothing
// to do (the display's asks Xlib what is pending, the message queue's counts
// what it was sent).
void serveAll()
{
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}
#else
void serve(int) {}

void serveAll() {}
#endif
} // namespace JuceEventPump
