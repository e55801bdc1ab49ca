#pragma once

#include "OutputFiles.h"
#include "Passes.h"
#include "RenderSettings.h"
#include "Summary.h"
#include "Targets.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

// The search for the settings that reach a render's targets.

// What the passes at each clip amount measured, kept for a search again.
using MeasuredAt = std::map<std::tuple<float, bool, bool>, Measured>;

// What a target search needs, and what it learns as it goes.
struct Search
{
    const RenderOptions& options;
    const Settings& settings;
    Source& source;
    Progress& progress;
    double codecRoomDb = 0.0; // room under the ceiling for what a lossy codec adds
    MeasuredAt measured;
};

// With a loudness target under a ceiling, the oversampled clip leaves
// fewer peaks between the samples, so HQ may reach the targets with less
// clip: both are searched, and the one with less clip is taken, unless the
// user set HQ (with --set or a saved state); then it is only said.
Chosen chooseSettings(Search& search, RenderSummary& summary);

// The HQ settings a search tries: the settings' own, and HQ on beside HQ off
// where a loudness is asked for under a ceiling.
std::vector<bool> hqsSearched(const RenderOptions& options, const Settings& settings);

// A lossy codec puts back peaks the clipper took. Before the search, the
// most the clip range does (15 dB: the peaks closest to the loudness) is
// encoded and decoded at each HQ the search may take; if even the best of
// them sits further above its loudness than the targets allow, no clip
// amount reaches them after the codec, and the render is refused now
// rather than after a search and a few encodings. The passes at 15 dB are
// ones the search makes anyway: it keeps what they measured.
void refuseWhatTheCodecRulesOut(Search& search, const Destination& destination);

// The search's trim moves the loudness one for one, as a pure gain does,
// except where the meter's gates drop what the trim pushes under them (a
// target near -70 LUFS): there the render misses. The trim is then
// corrected, by the secant through what the renders gave, a few times at
// most; a target still missed fails with the nearest loudness reached.
class LoudnessCorrection
{
public:
    // The correction to add to the search's trim.
    double db() const { return current; }

    // Whether `measured` is within the accuracy the help promises; if not,
    // the next correction, or a failure where there is none to try.
    bool reached(double target, double measured, bool underCeiling)
    {
        constexpr double accuracyLu = 0.1;
        constexpr size_t maximumCorrections = 4;
        if (std::abs(measured - target) <= accuracyLu)
            return true;
        tried.emplace_back(current, measured);
        if (std::isfinite(measured) && std::abs(measured - target) < std::abs(nearest - target))
            nearest = measured;
        double slope = 1.0;
        if (tried.size() >= 2)
        {
            const auto& [lastDb, last] = tried[tried.size() - 1];
            const auto& [earlierDb, earlier] = tried[tried.size() - 2];
            slope = (last - earlier) / (lastDb - earlierDb);
        }
        const double step = (target - measured) / slope;
        // A louder output would go over the true-peak ceiling the search kept.
        if (tried.size() > maximumCorrections || !std::isfinite(step) || slope <= 0.0 ||
            (underCeiling && step > 0.0))
            fail(tenths(target, "LUFS") + " cannot be reached within " +
                 juce::String(accuracyLu, 1) + " LU: " +
                 (std::isfinite(nearest)
                      ? "the nearest the render gives is " + juce::String(nearest, 2) + " LUFS"
                      : juce::String("the render gives no loudness to measure")) +
                 (target < -60.0 ? " (the meter leaves out what lies under -70 LUFS)" : ""));
        current += step;
        return false;
    }

private:
    double current = 0.0;
    double nearest = HUGE_VAL;
    std::vector<std::pair<double, double>> tried; // correction, loudness
};
