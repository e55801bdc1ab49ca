#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The host's bypass, saved with the processor's state the way JUCE's VST3
// wrapper saves it: after the processor's blob come eight zero bytes, the
// wrapper's private data (a value tree holding "Bypass"), its size as eight
// bytes and the marker "JUCEPrivateData". The same bytes then load in either
// format, and a processor's blob on its own still loads (bypass off).
namespace HostBypassState
{
void append(juce::MemoryBlock& state, bool bypassed);

struct Parts
{
    size_t processorBytes; // the processor's blob: the first bytes of the state
    bool bypassed;
};

// Where the processor's blob ends and what the bypass was; nothing when the
// state ends in the marker but what stands before it is not what we write.
std::optional<Parts> split(const void* data, size_t size);
} // namespace HostBypassState
