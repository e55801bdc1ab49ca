#include "ClapEditor.h"

#include "ClapInstance.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <poll.h>
#endif

namespace QuorvelClap
{
namespace
{
QuorvelAudioProcessorEditor* quorvelEditor(juce::AudioProcessorEditor* view)
{
    return dynamic_cast<QuorvelAudioProcessorEditor*>(view);
}
} // namespace

Editor::Editor(Instance& owner) : instance(owner), view(owner.processor().createEditorIfNeeded())
{
    if (view == nullptr)
        return;
    window.setOpaque(true);
    window.addAndMakeVisible(*view);
    fitWindowToView();
    if (auto* editor = quorvelEditor(view.get()))
        acceptedZoom = editor->getZoom();
    view->addComponentListener(this);
}

Editor::~Editor()
{
    if (view == nullptr)
        return;
    view->removeComponentListener(this);
    // The processor forgets its editor before it goes, as JUCE's own
    // wrappers make it.
    instance.processor().editorBeingDeleted(view.get());
}

const char* Editor::windowApi()
{
#if JUCE_WINDOWS
    return Clap::windowApiWin32;
#else
    return Clap::windowApiX11;
#endif
}

void Editor::size(uint32_t& width, uint32_t& height) const
{
    width = static_cast<uint32_t>(window.getWidth());
    height = static_cast<uint32_t>(window.getHeight());
}

// The window holds the scaled editor whole: its size is the smallest whole
// number of pixels around it, which is what the host is told and what the
// window is.
bool Editor::fitWindowToView()
{
    const auto bounds = view->getBoundsInParent();
    const bool changed =
        bounds.getRight() != window.getWidth() || bounds.getBottom() != window.getHeight();
    window.setSize(bounds.getRight(), bounds.getBottom());
    return changed;
}

void Editor::setScale(double scale)
{
    view->setScaleFactor(static_cast<float>(scale));
    fitWindowToView();
}

bool Editor::attach(const Clap::Window& parent)
{
    if (parent.api == nullptr || std::strcmp(parent.api, windowApi()) != 0)
        return false;
#if JUCE_WINDOWS
    void* handle = parent.win32;
#else
    auto* handle = reinterpret_cast<void*>(static_cast<juce::pointer_sized_uint>(parent.x11));
#endif
    if (handle == nullptr)
        return false;
    window.addToDesktop(0, handle);
    window.setVisible(true);
    return true;
}

void Editor::setVisible(bool visible)
{
    window.setVisible(visible);
}

// The user picked another zoom: the host is asked for the room.
void Editor::componentMovedOrResized(juce::Component&, bool, bool resized)
{
    if (!resized || puttingZoomBack || !fitWindowToView())
        return;
    uint32_t width = 0, height = 0;
    size(width, height);
    const auto* gui = instance.hostExtension<Clap::HostGui>(Clap::extGui);
    auto* editor = quorvelEditor(view.get());
    if (gui == nullptr || gui->requestResize(instance.host(), width, height) || editor == nullptr)
    {
        if (editor != nullptr)
            acceptedZoom = editor->getZoom();
        return;
    }
    const juce::ScopedValueSetter<bool> restoring(puttingZoomBack, true);
    editor->applyZoom(acceptedZoom);
    fitWindowToView();
}

#if JUCE_LINUX
namespace
{
bool readable(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
} // namespace

struct EventLoop::Attachment final : private juce::LinuxEventLoopInternal::Listener
{
    explicit Attachment(const Clap::Host* h)
        : host(h), fds(static_cast<const Clap::HostPosixFdSupport*>(
                       h->getExtension(h, Clap::extPosixFdSupport))),
          timers(
              static_cast<const Clap::HostTimerSupport*>(h->getExtension(h, Clap::extTimerSupport)))
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        fdCallbacksChanged();
        // With the host watching our descriptors the timer is only a safety
        // net; without, it is how JUCE's messages get through at all.
        if (timers != nullptr && !timers->registerTimer(host, fds != nullptr ? 100 : 15, &timer))
            timer = Clap::invalidId;
    }

    ~Attachment() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        if (timer != Clap::invalidId)
            timers->unregisterTimer(host, timer);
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
        for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fds->registerFd(host, fd, Clap::fdRead | Clap::fdError))
                registered.push_back(fd);
    }

    // Several instances watch the same descriptors: a callback runs only
    // while there is something to read, so that none of them blocks.
    static void serve(int fd)
    {
        if (readable(fd))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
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
    Attachment::serve(fd);
}

void EventLoop::onTimer()
{
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        Attachment::serve(fd);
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
