#pragma once

#include "Loudness.h"

#include <iosfwd>
#include <juce_core/juce_core.h>
#include <vector>

// Peak, RMS and overs of one channel of a stream.
struct ChannelStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 overFullScale = 0;

    void add(const float* samples, int n);
};

// What one pass of a render measured at both ends.
struct PassFigures
{
    std::vector<ChannelStats> inputChannels, outputChannels;
    LoudnessMeter::Figures input{}, output{};
    float highestActivity = 0.0f;
};

// What the render tool tells about a finished render.
struct RenderSummary
{
    juce::String source;
    juce::String outputFile;
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0;
    int block = 0;
    int latencyCompensated = 0;
    PassFigures figures;
};

void printSummary(std::ostream& out, const RenderSummary& summary);
// The same as one JSON object on one line; null stands for the figures of silence.
void printJsonSummary(std::ostream& out, const RenderSummary& summary);

// A figure with one decimal and its unit, "-inf" for silence.
juce::String tenths(double value, const char* unit);
// A change in tenths, always signed ("+0.0" for none); "n/a" when unknown.
juce::String signedTenths(double value, const char* unit);
