#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How many bytes of audio an uncompressed file's header says follow it: the
// data chunk's size in WAV, RF64 and W64, the sound data's in AIFF.
// libsndfile takes a file cut short for a shorter one, so this is what shows
// that audio is missing. Nothing for other formats, for the sizes a
// streaming writer leaves when it cannot know the length (0 and all ones),
// and for headers it cannot walk.
std::optional<juce::int64> declaredAudioBytes(const juce::File& file);
