#pragma once

#include "Loudness.h"
#include "Targets.h"

#include <iosfwd>
#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

// Peak, RMS, overs and samples at the ceiling of one channel of a stream.
struct ChannelStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 overFullScale = 0;
    juce::int64 atCeiling = 0; // within 0.001 dB of `ceiling` or above
    juce::int64 count = 0;     // samples added
    float ceiling = 1.0f;

    void add(const float* samples, int n);
};

// What one pass of a render measured at both ends.
struct PassFigures
{
    std::vector<ChannelStats> inputChannels, outputChannels;
    LoudnessMeter::Figures input{}, output{};
    float highestActivity = 0.0f;
    // Input samples that were NaN or infinite, played (and measured) as silence.
    juce::int64 inputNonFinite = 0;
    // The input's length as read: a lossy stream's may fall short of its header's.
    juce::int64 inputFrames = 0;
};

// What the render tool tells about a finished render.
struct RenderSummary
{
    juce::String source;
    juce::String outputFile;
    int channels = 0;
    double sampleRate = 0.0;
    int outputSampleRate = 0; // the file's: another where its codec needs one
    juce::int64 frames = 0;
    int block = 0;
    int latencyCompensated = 0;
    // How the output file holds the audio.
    struct Output
    {
        juce::String name; // "WAV", "FLAC", "MP3", ...
        int bits = 0;      // 0 for the lossy codecs
        bool floatingPoint = false;
        bool dither = false;
    } output;
    Targets targets; // what --target-lufs and --true-peak-max asked for
    // The output's loudness and peaks from the written file decoded again
    // (the lossy codecs), rather than from the audio handed to the encoder.
    bool outputMeasuredDecoded = false;
    PassFigures figures;
    // Every parameter as the render had it, in host order.
    struct Setting
    {
        juce::String id;
        juce::var value;   // a number in the parameter's unit, or true/false
        juce::String text; // as hosts show it, with the unit
    };
    std::vector<Setting> settings;
    // What --target-lufs or --true-peak-max chose, if either was given.
    std::optional<float> chosenClipDb;
    std::optional<float> chosenTrimDb;
    // The part of a trim beyond the output gain's range, applied after the
    // plug-in (a saved state does not hold it).
    std::optional<float> chosenAfterGainDb;
    // HQ taken for the targets: the clip HQ off needed instead, none where
    // HQ off cannot reach them.
    struct HqTaken
    {
        std::optional<float> hqOffClipDb;
    };
    std::optional<HqTaken> hqTaken;
    // HQ as the user set it, off: the clip HQ on would have needed instead.
    std::optional<float> hqWouldClipDb;
};

void printSummary(std::ostream& out, const RenderSummary& summary);
// The same as one JSON object on one line; null stands for the figures of silence.
void printJsonSummary(std::ostream& out, const RenderSummary& summary);

// A figure with one decimal and its unit, "-inf" for silence.
juce::String tenths(double value, const char* unit);
// A time in "m:ss", or "h:mm:ss" from an hour on.
juce::String clockText(juce::int64 seconds);
// A change in tenths, always signed ("+0.0" for none); "n/a" when unknown.
juce::String signedTenths(double value, const char* unit);
