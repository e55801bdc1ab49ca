#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class QuorvelAudioProcessor;
struct FactoryPreset;

// What every plug-in layer of our own does with the processor, whatever its
// host's ABI: the channel layout and the preparation, a host bypass kept
// beside the parameters and obeyed block by block, and states capped and
// checked before the processor is given them, so that a layer can tell its
// host that a state was refused. A layer keeps only what its ABI needs.
class HostedInstance
{
public:
    explicit HostedInstance(std::unique_ptr<QuorvelAudioProcessor> processor);
    ~HostedInstance();

    QuorvelAudioProcessor& processor() { return *quorvel; }
    const QuorvelAudioProcessor& processor() const { return *quorvel; }

    // The parameters in the order hosts list them, and one by its id.
    const juce::Array<juce::RangedAudioParameter*>& parameters() const { return ranged; }
    juce::RangedAudioParameter* parameter(const juce::String& id) const;

    // Main thread. One input and one output, both mono (1) or stereo (2).
    bool setChannels(int channels);
    int channels() const { return channelCount; }
    // The layout, the rate and the largest block, then the processor's own
    // preparation; false for a rate or block no host could mean.
    bool prepare(double sampleRate, int64_t maximumBlock);
    void release();

    // Any thread.
    void setBypassed(bool on) { bypassed.store(on); }
    bool isBypassed() const { return bypassed.load(); }

    // A value the host sets, in the parameter's own units. Any thread,
    // without a lock: the parameter takes it at once and the processor
    // follows from its next block; the parameter's listeners hear of it
    // later, when the layer calls announceHostChanges() on the main thread.
    void setFromHost(int index, float plainValue) noexcept;
    bool hasHostChangesWaiting() const noexcept { return hostChanged.load() != 0; }
    // A host's modulation of a parameter, in its own units on top of its
    // value (QuorvelAudioProcessor::setModulation). Any thread, without a lock.
    void setModulation(int index, float plainOffset) noexcept;
    // Main thread: tells the parameters' listeners of the host's changes.
    void announceHostChanges();
    // True while the listeners hear of the host's changes, or of a state
    // loaded as one: a layer's link to its editor must not send those back
    // to the host as if the editor had made them.
    bool isApplyingHostChange() const noexcept { return applyingHostChange.load(); }

    // Audio thread: one block in place, through the chain or, with the host
    // bypass on, the input delayed by the reported latency.
    void process(float* const* channels, int numChannels, int numSamples);

    // Whether the host bypass travels with the state (after the processor's
    // blob) or the host keeps it itself.
    enum class BypassInState
    {
        no,
        yes
    };
    juce::MemoryBlock saveState(BypassInState withBypass);
    // False, with nothing changed, for a state the processor would not take.
    // Main thread. A layer whose host learns the loaded values by itself
    // loads them `asHostChange`, so that they are not sent back to it.
    bool loadState(const void* data, size_t size, BypassInState withBypass,
                   bool asHostChange = false);

    // Main thread: a factory preset's values, from its row in the bank.
    void applyPreset(const FactoryPreset& preset, bool asHostChange = false);

    // The most a saved state may be; ours are a few hundred bytes.
    static constexpr size_t largestState = 1 << 20;

private:
    std::unique_ptr<QuorvelAudioProcessor> quorvel;
    juce::Array<juce::RangedAudioParameter*> ranged;
    int channelCount = 2;
    std::atomic<bool> bypassed{false};
    juce::MidiBuffer midi;
    // The parameters the host set whose listeners have not heard of it yet,
    // one bit each: listeners take locks, so they hear on the main thread.
    std::atomic<uint32_t> hostChanged{0};
    std::atomic<bool> applyingHostChange{false};
};
