/*
 * Lets a CLAP host on Linux drive JUCE's event handling from its own loop. The attachment keeps
 * the descriptors registered with the host in step with JUCE's list and holds a polling timer; the
 * host's calls then come back through onFd, which serves one descriptor, or onTimer, which serves
 * them all. On other platforms the methods are empty.
 */
#include "ClapEventLoop.h"

#include "JuceEventPump.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <vector>

namespace QuorvelClap
{
#if JUCE_LINUX
struct EventLoop::Attachment final : private juce::LinuxEventLoopInternal::Listener
{
    explicit Attachment(const Clap::Host* h)
        : host(h), fds(static_cast<const Clap::HostPosixFdSupport*>(
                       h->getExtension(h, Clap::extPosixFdSupport))),
          timers(
              static_cast<const Clap::HostTimerSupport*>(h->getExtension(h, Clap::extTimerSupport)))
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        // Descriptors that JUCE registered before this listener existed are picked up here.
        fdCallbacksChanged();
        // With the host watching our descriptors the timer is only a safety
        // net; without, it is how JUCE's messages get through at all.
        if (timers != nullptr && !timers->registerTimer(host, fds != nullptr ? 100 : 15, &timer))
            timer = Clap::invalidId;
    }

    ~Attachment() override
    {
        // The listener goes first, so that no callback registers descriptors anew while they are
        // handed back.
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        if (timer != Clap::invalidId)
            timers->unregisterTimer(host, timer);
        // The list stays empty when the host lacks descriptor support, so a null fds is not
        // reached.
        for (const int fd : registered)
            fds->unregisterFd(host, fd);
    }

    void fdCallbacksChanged() override
    {
        if (fds == nullptr)
            return;
        for (const int fd : registered)
            fds->unregisterFd(host, fd);
        registered.clear();
        // Refused descriptors are left out, so each later unregister matches a successful
        // registration.
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fds->registerFd(host, fd, Clap::fdRead | Clap::fdError))
                registered.push_back(fd);
    }

    const Clap::Host* host;
    const Clap::HostPosixFdSupport* fds;
    const Clap::HostTimerSupport* timers;
    std::vector<int> registered;
    Clap::Id timer = Clap::invalidId;
};

EventLoop::EventLoop(const Clap::Host* host) : attachment(std::make_unique<Attachment>(host)) {}

void EventLoop::onFd(int fd)
{
    JuceEventPump::serve(fd);
}

void EventLoop::onTimer()
{
    JuceEventPump::serveAll();
}
#else
struct EventLoop::Attachment
{
};

EventLoop::EventLoop(const Clap::Host*) {}

void EventLoop::onFd(int) {}

void EventLoop::onTimer() {}
#endif

EventLoop::~EventLoop() = default;
} // namespace QuorvelClap
