#pragma once

#include "AaxInterfaces.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

class QuorvelAudioProcessor;

// How the plug-in describes itself to an AAX host.
namespace QuorvelAax
{
// "com", the maker's name run together, and the product's description.
juce::String effectIdentifier();

// 'jcaa' / 'jyaa' plus input index * 256 plus output index.
uint32_t nativePluginId(StemFormat input, StemFormat output);
uint32_t audioSuitePluginId(StemFormat input, StemFormat output);

juce::AudioChannelSet channelSetOf(StemFormat format);

// A processor created as the AAX wrapper would create it: the framework's
// current wrapper type is AAX for the duration of its construction.
std::unique_ptr<QuorvelAudioProcessor> createProcessorForAax();

// The registration callback: describes the effect into a descriptor the
// collection creates, then files it with the package's names and version.
// Registers nothing and answers resultNullObject when no descriptor can be had.
Result registerPlugin(ICollection& collection);
} // namespace QuorvelAax
