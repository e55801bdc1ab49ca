#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

// What one run of the render tool was asked to do.
struct RenderOptions
{
    juce::File input;                 // none: render the built-in demo signal
    std::vector<juce::File> inputs;   // every input given; more than one renders them all
    juce::File output;                // none: derived from the input's name
    bool outputIsFolder = false;      // -o named a folder (a trailing slash or one that exists)
    juce::String format;              // with a folder: the outputs' extension; none: the input's
    juce::String preset;              // a factory preset's name: its settings, under any --set
    juce::StringPairArray parameters; // identifier -> value text, in the parameter's own units
    int blockSize = 512;
    int bitDepth = 0;              // 0: 32-bit float for WAV, 24-bit otherwise
    std::optional<bool> dither;    // TPDF before integer samples; none given: for 16 bits only
    std::optional<double> quality; // VBR quality of Ogg, Opus and MP3, 0 to 10 (best)
    juce::File loadState;
    juce::File saveState;
    bool quiet = false;
    bool keepLatency = false;          // write the raw stream, late by the plug-in's latency
    bool json = false;                 // the summary as one JSON object
    std::optional<double> targetLufs;  // find the clip amount (or trim) that reaches this loudness
    std::optional<double> truePeakMax; // dBTP the output never exceeds
    juce::File plot;                   // none: no picture
    bool help = false;
    bool listPresets = false;
};

// Parses the command line (without the program name). On a mistake returns
// nothing and puts a one-line reason into error.
std::optional<RenderOptions> parseRenderOptions(const juce::StringArray& arguments,
                                                juce::String& error);

juce::String renderUsage();

// Where an input renders to inside the output folder: under its own name,
// with the extension --format gives if any.
juce::File outputInFolder(const RenderOptions& options, const juce::File& input);
