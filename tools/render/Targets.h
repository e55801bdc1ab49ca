#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// What a delivery asks of a render (an integrated loudness, a true-peak
// ceiling, or both) and the clip amount and output trim that give it.
struct Targets
{
    std::optional<double> lufs;
    std::optional<double> truePeakMaxDbtp;
    // Room left under the ceiling for the meter's own error.
    double truePeakMarginDb = 0.0;
};

struct Chosen
{
    std::optional<float> clipDb; // none: as the settings have it
    std::optional<bool> hq;      // none: as the settings have it
    float trimDb = 0.0f;         // added to the output gain
    float afterGainDb = 0.0f;    // a gain after the plug-in, where the output gain goes no lower
    juce::String error;          // why the targets cannot be reached; empty if they can

    // A trim in the output gain's 0.01 dB steps, rounded down (never above a
    // ceiling); further down than the output gain goes (`trimRange`), the
    // rest becomes a gain after the plug-in, the same pure gain.
    void setTrim(double trim, std::pair<double, double> trimRange);
};

// A render's output at a clip amount (none: the settings' own), the output
// gain as set: its integrated loudness and, when asked for, its true peak.
struct Measured
{
    double lufs;
    double truePeakDbtp;
};
using MeasureAt = std::function<Measured(std::optional<float> clipDb, bool truePeak)>;

// The output gain comes after the ceiling, so a trim moves loudness and
// true peak alike, exactly: one pass at a clip amount tells what any trim
// gives with it. A loudness below what the settings give is reached by the
// trim alone (clip at 0 dB): the settings' render turned down, a pure gain
// as a loudness normaliser's, continued after the plug-in where the output
// gain goes no lower; one above it by clip; with a true-peak ceiling, by the least clip whose
// peak-to-loudness ratio fits between the two, and the trim. Clip amounts are searched in the
// parameter's 0.01 dB steps by regula falsi, as loudness and peaks change
// smoothly with the clip amount: a handful of passes rather than eleven.
// `trimRange` is how far the output gain as set can move down and up within
// the parameter's range.
// The most passes chooseForTargets can ask for: the regula falsi gives way
// to halving the bracket where it is slow, so the clip range is searched
// in a bounded number of passes.
int mostSearchPasses(const Targets& targets);

Chosen chooseForTargets(const Targets& targets, std::pair<double, double> trimRange,
                        const MeasureAt& measure);
