#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Dsp
{
// Tells the host the processor's latency from the message thread. The wanted
// value may change on any thread, the audio thread included (host
// automation), but telling the host takes locks and calls into it: a change
// made elsewhere is picked up by a short timer on the message thread.
class LatencyReporter : private juce::Timer
{
public:
    static constexpr int pollMilliseconds = 20;

    explicit LatencyReporter(juce::AudioProcessor& owner);
    ~LatencyReporter() override;

    // Any thread: the latency the processor has from now on. Reported at
    // once on the message thread, at the next tick from anywhere else.
    void request(int samples) noexcept;

    // The host's set-up calls (prepareToPlay, on whatever thread the host
    // uses for them): report now. Never called while processing audio.
    void reportNow();

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    std::atomic<int> wanted{0};
    // Set-up calls and the timer may report at the same time; the audio
    // thread never takes this.
    juce::CriticalSection reporting;
};
} // namespace Dsp
