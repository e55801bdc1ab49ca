#pragma once

#include "ClapAbi.h"
#include "ClapThreadCheck.h"
#include "HostedInstance.h"
#include "processor/ParameterInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class QuorvelAudioProcessor;

namespace QuorvelClap
{
class Editor;
class EventLoop;

// The VST3 build's parameter ids, so that hosts keep automation across the
// two formats: the string id hashed (h = h * 31 + c, top bit cleared), and
// the host bypass as 'byps'.
Clap::Id idForParameter(const juce::String& id);
constexpr Clap::Id bypassId = 0x62797073;

// One plug-in instance: the processor, the parameters as CLAP sees them,
// the audio ports, state, latency and the editor. Each method is called on
// the thread its ABI entry names (main or audio).
class Instance final : private juce::AudioProcessorListener
{
public:
    Instance(const Clap::Host* host, const Clap::PluginDescriptor* descriptor);
    ~Instance() override;

    // The plug-in's table of calls, filled in by the entry point.
    Clap::Plugin* plugin() { return &clapPlugin; }
    static Instance& of(const Clap::Plugin* plugin);

    // main
    bool activate(double sampleRate, uint32_t maximumFrames);
    void deactivate();
    bool isActive() const { return active.load(); }
    uint32_t channels() const { return static_cast<uint32_t>(hosted.channels()); }
    bool selectChannels(uint32_t channels);
    uint32_t latency() const;
    // any: the response's length after the input ends, at the settings that play
    uint32_t tail() const;
    // Whatever waits for the main thread: the host hears of the changes it
    // made from the audio thread, and is asked to restart us for a new HQ
    // setting. Run when the host calls back, and by the event loop's timer
    // for hosts that never do.
    void onMainThread();

    uint32_t parameterCount() const;
    bool parameterInfo(uint32_t index, Clap::ParamInfo& info) const;
    bool parameterValue(Clap::Id id, double& value) const;
    bool valueToText(Clap::Id id, double value, char* text, uint32_t capacity) const;
    bool textToValue(Clap::Id id, const char* text, double& value) const;
    bool save(const Clap::OutputStream& stream);
    bool load(const Clap::InputStream& stream);
    // A factory preset by its name: its settings, the host's bypass kept.
    bool loadFactoryPreset(const char* name);
    // The controls a host maps its controllers to: one page, the parameters
    // in the order a user reaches for them (main thread).
    uint32_t remoteControlsPageCount() const { return 1; }
    bool remoteControlsPage(uint32_t index, Clap::RemoteControlsPage& page) const;

    // audio (or main for a flush while not processing)
    Clap::ProcessStatus process(const Clap::Process& process);
    void flush(const Clap::InputEvents* in, const Clap::OutputEvents* out);
    void reset();

    QuorvelAudioProcessor& processor() { return hosted.processor(); }
    const Clap::Host* host() const { return clapHost; }
    template <typename Extension> const Extension* hostExtension(const char* id) const
    {
        return static_cast<const Extension*>(clapHost->getExtension(clapHost, id));
    }

    ThreadCheck threads;                  // from init on
    std::unique_ptr<EventLoop> eventLoop; // from init on
    std::unique_ptr<Editor> editor;

private:
    juce::RangedAudioParameter* find(Clap::Id id) const;
    void apply(const Clap::EventHeader& event);
    void processSegment(float* const* channels, uint32_t channelsUsed, uint32_t start,
                        uint32_t frames);
    // The processor's state taken over, the host told of what changed.
    bool loadState(const juce::MemoryBlock& state, HostedInstance::BypassInState withBypass);
    // After values were loaded (a state, a preset): one rescan if any
    // changed, and what a change of HQ needs.
    void valuesLoaded(const std::array<double, parameterRecords.size() + 1>& before);
    // Where a block with 64-bit buffers is processed, in float.
    float* const* floatChannels(const Clap::Process& process, uint32_t channelsUsed);
    void returnFloatChannels(const Clap::Process& process, uint32_t channelsUsed);
    void sendEditorChanges(const Clap::OutputEvents* out);
    void askForMainThread() const;
    // Whether a new HQ setting waits for a restart to change the latency.
    bool latencyWillChange() const;
    // The parameters' values, then the host bypass's.
    std::array<double, parameterRecords.size() + 1> currentValues() const;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // A change made in the editor, on its way to the host.
    struct EditorChange
    {
        uint16_t type;
        int index;
        float normalised;
    };
    void queue(EditorChange change);

    Clap::Plugin clapPlugin{};
    const Clap::Host* clapHost;
    juce::ScopedJuceInitialiser_GUI juceRunning;
    HostedInstance hosted;
    const juce::Array<juce::RangedAudioParameter*>& parameters;
    juce::Array<Clap::Id> parameterIds; // worked out once, not per event on the audio thread

    std::atomic<bool> active{false};
    // Audio thread: frames of exact silence in a row at the input. Set there
    // when the host was told it may stop processing, read anywhere: a change
    // that does not come as an event then asks for processing again.
    uint64_t quietFrames = 0;
    uint32_t restFrames = 0; // the meters' fall, at the rate of the activation
    std::atomic<bool> asleep{false};
    void wakeIfAsleep();
    // Room for a block of the largest size, for hosts that hand us doubles.
    std::array<std::vector<float>, 2> wide;
    std::array<float*, 2> widePointers{};
    uint32_t reportedLatency = 0;
    bool restartRequested = false;

    static_assert(parameterRecords.size() <= 32, "a bit for each parameter in the masks");

    static constexpr int queueSize = 512;
    juce::AbstractFifo editorFifo{queueSize};
    std::array<EditorChange, queueSize> editorChanges{};
    // What did not fit into the queue, merged per parameter and sent after
    // it: a gesture's begin and end are never lost, values are the latest.
    struct Overflow
    {
        std::atomic<uint32_t> begins{0}, values{0}, ends{0};
        std::array<std::atomic<float>, parameterRecords.size()> latest{};
    } overflow;
};
} // namespace QuorvelClap
