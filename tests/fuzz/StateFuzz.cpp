// Any bytes as a saved state, straight into the processor.

#include "FuzzSupport.h"

using namespace fuzz_support;

namespace
{
// Gives one long-lived processor settings derived from the input, loads the bytes as its state and
// compares the states saved before and after. Accepted input must survive a reload unchanged,
// refused input must leave the settings alone, and a block of noise is then checked with whatever
// settings resulted.
QuorvelAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    juce::MessageManager::getInstance();
    processor = new QuorvelAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    const auto seed = hashOf(data, size);
    applySettings(*processor, seed);
    const auto before = stateOf(*processor);

    // The processor takes an int length, so the size is capped at 16777216 bytes before the cast.
    processor->setStateInformation(data, static_cast<int>(std::min<size_t>(size, 1u << 24)));
    const auto after = stateOf(*processor);
    checkParametersInRange(*processor);

    if (isAcceptedBlob(data, size))
    {
        // What it took in comes back out the same way.
        processor->setStateInformation(after.getData(), static_cast<int>(after.getSize()));
        check(stateOf(*processor) == after, "an accepted state did not round-trip");
    }
    else
    {
        check(after == before, "a refused state changed the settings");
    }

    checkAudio(*processor, seed);
    return 0;
}
