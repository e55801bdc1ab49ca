#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What the render tool checks in a WAV or AIFF file's chunks before JUCE's
// readers see it, and the stream it gives them.
struct ChunkScan
{
    // Why the file is refused, or empty.
    juce::String damage;
    // Where the ids of WAV XML metadata chunks (iXML, axml) start.
    std::vector<juce::int64> xmlChunkIds;
};

// Refused:
// - a chunk, other than the audio data, claiming more bytes than the file
//   holds after it (JUCE's readers allocate and clear what it claims,
//   gigabytes for a damaged header);
// - an AIFF marker or comment chunk, anywhere, counting more entries than
//   its bytes can hold, or too short to hold its count (the reader makes
//   several strings for each counted entry, whether there or not, and reads
//   the count past the chunk's end: 65,535 of them from 18 bytes took over a
//   second, and a file can hold many such chunks).
// Files that are neither RIFF/RF64 nor FORM pass unscanned.
ChunkScan scanChunks(const juce::File& file);

// The file as a stream that reads "JUNK" in place of the given chunk ids, so
// that the reader skips those chunks. The tool never uses metadata, and
// JUCE's XML parser never returns from some malformed text, which a WAV's
// XML chunks would otherwise hand it.
std::unique_ptr<juce::InputStream> openSkippingChunks(const juce::File& file,
                                                      std::vector<juce::int64> chunkIds);
