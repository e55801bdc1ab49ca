#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

class CheckedFile;
struct sf_private_tag;
struct soxr;

// Audio files through libsndfile, which recognises a file by its contents
// and is fuzzed continuously upstream: WAV, RF64, W64, AIFF, FLAC, Ogg
// Vorbis, Opus and MP3 in.
class SoundFileReader
{
public:
    // The file opened for reading front to back, or nothing with the reason
    // in `error`.
    static std::unique_ptr<SoundFileReader> open(const juce::File& file, juce::String& error);
    ~SoundFileReader();

    int channels() const { return channelCount; }
    double sampleRate() const { return rate; }
    // As the header claims it; damaged files can claim more than they hold.
    juce::int64 frames() const { return frameCount; }
    // For the lossy codecs the length is the decoder's estimate (Vorbis's
    // from granule positions, say), which can differ from the decoded audio
    // by what the codec's framing explains: the decoded audio is the length.
    bool lengthIsEstimated() const { return estimated; }
    // Where an uncompressed file is cut short: the frames its header claims,
    // more than it holds (libsndfile counts what is there).
    juce::int64 claimedFrames() const { return claimed; }

    // Reads the next n frames into the buffer's first n samples; returns how
    // many it read, fewer where the audio ends or breaks off.
    int read(juce::AudioBuffer<float>& buffer, int n);
    // Back to the first frame, for another pass.
    bool rewind();

private:
    SoundFileReader(sf_private_tag* file, int channels, double rate, juce::int64 frames);

    sf_private_tag* file;
    int channelCount;
    double rate;
    juce::int64 frameCount;
    juce::int64 claimed;
    bool estimated = false;
    bool mpeg = false;
    juce::int64 framesRead = 0;
    std::vector<float> interleaved;
};

// What an output file's name and the requested bit depth make of it.
struct OutputFormat
{
    int format = 0; // libsndfile's major and sample format
    juce::String name;
    juce::String error;     // why the name or the bit depth cannot be written; empty if it can
    std::vector<int> rates; // the only sample rates it carries; none: any
    int integerBits = 0;    // 16 or 24 for integer samples; 0 for float and the lossy codecs
    bool lossy = false;     // Ogg Vorbis, Opus, MP3
};

// WAV (RF64 once it passes 4 GB), RF64, W64, AIFF, FLAC, Ogg Vorbis, Opus or MP3 by
// the name's extension. Bits 0 picks the default: 32-bit float for the WAV
// family, 24 bits for AIFF and FLAC; the lossy formats take no bit depth.
OutputFormat outputFormatFor(const juce::File& file, int bits);

// The rate a file of this format holds audio of this rate at: the same,
// where the codec carries it; otherwise the lowest it carries above it, or
// its highest.
int carriedRate(const OutputFormat& format, double sampleRate);

// How the audio comes to a writer.
struct WriteRequest
{
    double sampleRate = 0.0; // the audio's; the file's is carriedRate's
    int channels = 0;
    juce::int64 frames = 0;        // about how many
    bool dither = false;           // for integer samples
    std::optional<double> quality; // the lossy codecs' VBR quality, 0 to 10 (best)
    juce::String name;             // the file as messages call it
};

// Integer samples are rounded to the nearest step, never truncated, and
// held at full scale, never wrapped; with dither, TPDF noise of one step
// either way (the sum of two uniform draws) goes in first, from a fixed seed
// so that two renders are the same bytes. Audio at a rate the codec cannot
// carry is resampled with libsoxr (very high quality, linear phase).
class SoundFileWriter
{
public:
    // A new file at `file` in the given format, or nothing with the reason
    // in `error`.
    static std::unique_ptr<SoundFileWriter> create(const juce::File& file,
                                                   const OutputFormat& format,
                                                   const WriteRequest& request,
                                                   juce::String& error);
    ~SoundFileWriter();

    bool write(const juce::AudioBuffer<float>& buffer, int start, int n);
    // After a failed write: which file, and why.
    juce::String failure() const;
    // Finishes the file and flushes it to the disk; false when any of its
    // bytes could not be written.
    bool close();

private:
    SoundFileWriter(sf_private_tag* file, int channels, int integerBits, bool dither);
    bool writeFrames(const float* frames, size_t n);
    int quantised(float sample);
    double uniform();

    struct DeleteResampler
    {
        void operator()(soxr* resampler) const;
    };

    sf_private_tag* file;
    std::unique_ptr<CheckedFile> disk; // under `file`, which writes through it
    juce::String name;
    int channelCount;
    int bits;
    bool dither;
    std::unique_ptr<soxr, DeleteResampler> resampler;
    double ratio = 1.0;
    juce::uint64 noise = 0x2545f4914f6cdd1dULL;
    std::vector<float> interleaved, resampled;
    std::vector<int> integers;
};
