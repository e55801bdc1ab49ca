#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace QuorvelClap
{
class Instance;

// The editor in the host's window (X11 on Linux, Win32 on Windows), at the
// zoom the user chose times the host's scale: the editor, scaled, inside a
// window of our own whose size is what the host is told. When the user picks
// another zoom the host is asked for the new size, and a host that refuses
// it gets the old zoom back. Main thread only.
class Editor final : private juce::ComponentListener
{
public:
    explicit Editor(Instance& owner);
    ~Editor() override;

    static const char* windowApi();

    void size(uint32_t& width, uint32_t& height) const;
    void setScale(double scale);
    bool attach(const Clap::Window& parent);
    void setVisible(bool visible);

private:
    void componentMovedOrResized(juce::Component&, bool moved, bool resized) override;
    bool fitWindowToView();

    Instance& instance;
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> view;
    int acceptedZoom = 100;
    bool puttingZoomBack = false;
};

} // namespace QuorvelClap
