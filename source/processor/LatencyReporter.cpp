#include "LatencyReporter.h"

namespace Dsp
{
LatencyReporter::LatencyReporter(juce::AudioProcessor& owner) : processor(owner)
{
    startTimer(pollMilliseconds);
}

LatencyReporter::~LatencyReporter()
{
    stopTimer();
}

void LatencyReporter::request(int samples, bool mayBeAudio) noexcept
{
    wanted.store(samples);
    if (!mayBeAudio || juce::MessageManager::existsAndIsCurrentThread())
        reportNow();
}

void LatencyReporter::reportNow()
{
    const juce::ScopedLock lock(reporting);
    // Loaded inside the lock, so a report that had to wait sends the newest value.
    const int samples = wanted.load();
    if (processor.getLatencySamples() != samples)
        processor.setLatencySamples(samples);
}

void LatencyReporter::timerCallback()
{
    reportNow();
}
} // namespace Dsp
