#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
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

// The file as the tool's readers see it. It reads "JUNK" in place of the
// given chunk ids, so that the reader skips those chunks: the tool never
// uses metadata, and JUCE's XML parser never returns from some malformed
// text, which a WAV's XML chunks would otherwise hand it. Once seeks are
// refused, a move anywhere but where it stands loses its place: it jumps to
// the end and reads nothing more.
class GuardedStream : public juce::InputStream
{
public:
    GuardedStream(const juce::File& file, std::vector<juce::int64> chunkIds);

    bool openedOk() const { return in.openedOk(); }
    void refuseSeeks() { seeksRefused = true; }
    bool lostItsPlace() const { return lost; }

    juce::int64 getTotalLength() override { return in.getTotalLength(); }
    bool isExhausted() override { return lost || in.isExhausted(); }
    juce::int64 getPosition() override { return in.getPosition(); }
    bool setPosition(juce::int64 position) override;
    int read(void* destination, int maxBytes) override;

private:
    juce::FileInputStream in;
    const std::vector<juce::int64> chunkIds;
    bool seeksRefused = false;
    bool lost = false;
};

struct GuardedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    GuardedStream* stream = nullptr; // owned by the reader
    juce::String damage;             // why the chunks were refused, or empty
};

// The file's reader, as the render tool opens it: the chunks scanned first
// (a refusal leaves its reason in damage and no reader), then the formats
// that take the file's extension have a go, as with JUCE's own file lookup,
// each given a guarded stream. A FLAC reader's stream refuses seeks: it
// loses its place where the audio breaks off. No reader when none can read
// the file.
GuardedReader openGuardedReader(const juce::File& file, juce::AudioFormatManager& formats);

bool readsFlac(const juce::AudioFormatReader& reader);

// The most frames a file of this size can hold. A damaged header can claim
// far more, and rendering on would turn a small file into hours of silence.
// FLAC compresses, silence down to a few bytes per block of thousands of
// frames; WAV and AIFF hold every sample.
juce::int64 plausibleFrames(const juce::AudioFormatReader& reader, juce::int64 fileBytes);
