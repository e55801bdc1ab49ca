#pragma once

#include "ClapAbi.h"

#include <memory>

namespace QuorvelClap
{
// On Linux, JUCE's messages, timers and X11 events arrive on file
// descriptors that its own event loop would watch; inside a host the host's
// loop watches them (posix-fd-support), and a host timer polls them as well
// (timer-support), for hosts that watch no descriptors. Elsewhere it does
// nothing: on Windows the host's message loop serves JUCE's windows.
class EventLoop
{
public:
    explicit EventLoop(const Clap::Host* host);
    ~EventLoop();

    void onFd(int fd);
    void onTimer();

    struct Attachment;

private:
    std::unique_ptr<Attachment> attachment;
};
} // namespace QuorvelClap
