#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Dsp
{
// Tells the host the processor's latency as soon as it changes. The wanted
// value may change on any thread, the audio thread included (host
// automation), but telling the host takes locks and calls into it: a change
// that may be on the audio thread is picked up by a short timer on the
// message thread, one on any other thread (a host's own user-interface or
// loading thread) is told from that thread at once.
class LatencyReporter : private juce::Timer
{
public:
    static constexpr int pollMilliseconds = 20;

    explicit LatencyReporter(juce::AudioProcessor& owner);
    ~LatencyReporter() override;

    // Any thread: the latency the processor has from now on. Reported at
    // once on the message thread, and on any other unless it `mayBeAudio`;
    // then at the next tick.
    void request(int samples, bool mayBeAudio) noexcept;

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
