#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/ui/ui.h>

#include <atomic>
#include <memory>

namespace QuorvelLv2
{
class Instance;

// The editor embedded in the host's X11 window. It reaches the plug-in
// instance directly (instance-access), so meters and the clip animation read
// the processor as in every other format; parameter changes travel through
// the host's control ports both ways: the editor's go out through the
// host's write function (and its touch feature, for automation gestures),
// the host's come in as port events. Message (UI) thread only.
class Ui final : private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
    struct HostCalls
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
    };

    // Nothing when the host gave no parent window or no instance.
    static std::unique_ptr<Ui> create(Instance* instance, void* parent, const HostCalls& host);
    ~Ui() override;

    // The X11 window to hand to the host.
    void* widget() const;
    void portEvent(uint32_t port, float value);
    // Passes on JUCE's pending events and the host's changes made while
    // playing; the first call tells the host's controls what plays. Called
    // by the host's idle interface and with every port event.
    void idle();

private:
    Ui(Instance& instance, void* parent, const HostCalls& host);

    void tellHostTheSize();
    void showHostWhatPlays();
    void sendToHost(int index, float normalised);

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void componentMovedOrResized(juce::Component&, bool moved, bool resized) override;

    juce::ScopedJuceInitialiser_GUI juceRunning;
    Instance& plugin;
    HostCalls host;
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> view;
    bool hostShownWhatPlays = false;
};
} // namespace QuorvelLv2
