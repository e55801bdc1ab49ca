#pragma once

#include "HostedInstance.h"
#include "Lv2Ports.h"
#include "PortChangeRequest.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QuorvelAudioProcessor;

namespace QuorvelLv2
{
// The data of the feature the host offers under `uri`, or nothing.
const void* hostFeature(const LV2_Feature* const* features, const char* uri);

// One plug-in instance as an LV2 host drives it: the processor behind our
// hosted core, its parameters as control ports, the host bypass as the
// `enabled` port and the latency written to its port in every run.
//
// The host owns the control ports' values and saves them with its session;
// the plug-in's own state (the processor's blob) is saved beside them. A
// session may hold a blob and no port values for the parameters (one saved
// by a release whose parameters were no ports): at a restore, what the ports
// hold is taken as it stands, and only a value the host puts into a port
// after that sets its parameter (hosts restore the ports after the plug-in's
// properties, with the same values). So a restored state sounds as saved
// until the host moves a control.
//
// Calls and their threads, as LV2 classes them: instantiation (create,
// activate, deactivate, save, restore, the destructor), audio (connect, run).
class Instance
{
public:
    // Without the URID map the audio runs and the state is refused.
    static std::unique_ptr<Instance> create(double sampleRate, const LV2_Feature* const* features);
    ~Instance();

    void connect(uint32_t port, void* data);
    void activate();
    void run(uint32_t frames);
    void deactivate();

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // For the editor, which reaches the instance through instance-access.
    QuorvelAudioProcessor& processor() { return hosted.processor(); }
    const juce::Array<juce::RangedAudioParameter*>& parameters() const
    {
        return hosted.parameters();
    }
    void setBypassed(bool on) { hosted.setBypassed(on); }
    // Message thread: the processor's listeners hear of the parameters the
    // ports changed on the audio thread (they take locks there).
    void announceHostChanges() { hosted.announceHostChanges(); }
    // While they do, or a restored state reaches them: the host's own
    // changes, not the editor's.
    bool isApplyingHostChange() const { return hosted.isApplyingHostChange(); }

private:
    Instance(double sampleRate, const LV2_URID_Map* map, const PortChangeRequest* portChanges,
             int maximumBlock);

    std::optional<float> portChange(uint32_t index) const;
    void followControls();
    // Before saving, off the audio thread: values the host put into the
    // ports since the last run belong to the saved state already.
    void takePendingPortValues();
    void takePortsAsTheyAre();
    // Audio thread, in a run after a restore, where the host offers it.
    void askForPortsAsPlayed();
    void processAudio(uint32_t frames);
    LV2_URID urid(const char* uri) const;

    juce::ScopedJuceInitialiser_GUI juceRunning;
    HostedInstance hosted;
    const double rate;
    const LV2_URID_Map* map;              // none: no state
    const PortChangeRequest* portChanges; // none: the editor brings the ports along
    // Set by a restore: the next run asks the host for the ports as they play.
    std::atomic<bool> portsToTell{false};
    // What the host promised as its largest block, or our own bound, in
    // which longer runs are processed.
    const int block;
    bool active = false;
    bool firstRun = false;

    std::array<float*, 4> audio{};
    std::array<const float*, parameterCount> controls{};
    const float* enabled = nullptr;
    float* latency = nullptr;
    // What each control port held when the audio thread last looked at it:
    // NaN until the first run, which so takes them all.
    std::array<std::atomic<float>, parameterCount + 1> seen{};
    static_assert(parameterCount <= 32, "one bit per parameter below");
    // Parameter ports a restore could not look at (not yet connected): the
    // first run takes what they hold as it stands.
    std::atomic<uint32_t> baselinePending{0};
    // For hosts that connect an output to another channel's input.
    std::vector<float> scratch;
};
} // namespace QuorvelLv2
