#include "Search.h"

#include "RenderError.h"
#include "TruePeak.h"

#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
juce::String clipText(float clipDb, bool hq)
{
    return "clip " + juce::String(clipDb, 2) + " dB" +
           (hq ? juce::String(", HQ on") : juce::String());
}

// The clip amount and output trim that reach the options' targets at HQ off
// or on, or why they cannot be reached, from passes that meter only the
// output, and only what the choice needs.
Chosen searchAt(Search& search, bool hq)
{
    const auto& options = search.options;
    const auto measure = [&](std::optional<float> clip, bool truePeak)
    {
        const std::tuple key{clip.value_or(-1.0f), truePeak, hq};
        if (const auto known = search.measured.find(key); known != search.measured.end())
            return known->second;
        Chosen trying;
        trying.clipDb = clip;
        trying.hq = hq;
        auto processor = makeProcessor(search.settings, search.source, options.blockSize, trying);
        const auto what = clipText(clip.value_or(0.0f), hq);
        auto pass = passFor(options);
        pass.truePeak = truePeak ? LoudnessMeter::TruePeak::measure : LoudnessMeter::TruePeak::skip;
        pass.meterInput = false;
        const auto figures = runShownPass(pass, search.source, *processor, search.progress,
                                          "measuring the output at " + what);
        const auto& output = figures.output;
        if (!options.quiet && !options.json)
            std::cerr << what << ": " << tenths(output.integratedLufs, "LUFS")
                      << (truePeak ? ", " + tenths(output.truePeakDbtp, "dBTP") : juce::String())
                      << "\n";
        return search.measured[key] = Measured{output.integratedLufs, output.truePeakDbtp};
    };
    auto chosen = chooseForTargets({options.targetLufs, options.truePeakMax,
                                    TruePeakMeter::worstUnderReadDb + search.codecRoomDb},
                                   trimRange(search.settings), measure);
    chosen.hq = hq;
    return chosen;
}
} // namespace

// With a loudness target under a ceiling, the oversampled clip leaves
// fewer peaks between the samples, so HQ may reach the targets with less
// clip: both are searched, and the one with less clip is taken, unless the
// user set HQ (with --set or a saved state); then it is only said.
std::vector<bool> hqsSearched(const RenderOptions& options, const Settings& settings)
{
    if (options.targetLufs.has_value() && options.truePeakMax.has_value() && !settings.hq)
        return {false, true};
    return {settings.hq};
}

Chosen chooseSettings(Search& search, RenderSummary& summary)
{
    const bool settingsHq = search.settings.hq;
    // Said of this search only: a search again (with more room for a
    // codec) may choose otherwise.
    summary.hqTaken.reset();
    summary.hqWouldClipDb.reset();
    auto chosen = searchAt(search, settingsHq);
    if (hqsSearched(search.options, search.settings).size() > 1)
    {
        const auto withHq = searchAt(search, true);
        const bool hqClipsLess =
            withHq.error.isEmpty() &&
            (chosen.error.isNotEmpty() || *withHq.clipDb < *chosen.clipDb - 0.005f);
        if (hqClipsLess && !search.settings.hqIsTheUsers)
        {
            summary.hqTaken = RenderSummary::HqTaken{
                chosen.error.isEmpty() ? chosen.clipDb : std::optional<float>()};
            chosen = withHq;
        }
        else if (hqClipsLess)
            summary.hqWouldClipDb = withHq.clipDb;
    }
    if (chosen.error.isNotEmpty())
        fail(chosen.error);
    if (chosen.hq == settingsHq)
        chosen.hq.reset();
    return chosen;
}

// A lossy codec puts back peaks the clipper took. Before the search, the
// most the clip range does (15 dB: the peaks closest to the loudness) is
// encoded and decoded at each HQ the search may take; if even the best of
// them sits further above its loudness than the targets allow, no clip
// amount reaches them after the codec, and the render is refused now
// rather than after a search and a few encodings. The passes at 15 dB are
// ones the search makes anyway: it keeps what they measured.
void refuseWhatTheCodecRulesOut(Search& search, const Destination& destination)
{
    const auto& options = search.options;
    const double allowed =
        *options.truePeakMax - TruePeakMeter::worstUnderReadDb - *options.targetLufs;
    // The top of the clip range, a step the search measures too.
    constexpr float mostClipDb = clipInfo.end;
    double best = HUGE_VAL;
    for (const bool hq : hqsSearched(options, search.settings))
    {
        Chosen trying;
        trying.clipDb = mostClipDb;
        trying.hq = hq;
        auto processor = makeProcessor(search.settings, search.source, options.blockSize, trying);
        // Written beside the output and never put in its place.
        const PendingReplacement encoded(destination.output);
        auto writer = createWriter(destination, encoded.file());
        auto pass = passFor(options);
        pass.writer = writer.get();
        pass.meterInput = false;
        auto figures = runShownPass(pass, search.source, *processor, search.progress,
                                    "encoding the output at " + clipText(mostClipDb, hq));
        search.measured[{mostClipDb, true, hq}] =
            Measured{figures.output.integratedLufs, figures.output.truePeakDbtp};
        if (!writer->close())
            fail(writer->failure());
        measureDecoded(encoded.file(), destination.output, figures, nullptr, search.progress,
                       "measuring it decoded");
        best = std::min(best, figures.output.truePeakDbtp - figures.output.integratedLufs);
    }
    if (best > allowed)
        fail(tenths(*options.truePeakMax, "dBTP") + " at " + tenths(*options.targetLufs, "LUFS") +
             " needs peaks at most " + tenths(allowed, "dB") + " above the loudness; after the " +
             destination.format.name + " encoder the clip range gives at best " +
             tenths(best, "dB") + " (" + juce::String(static_cast<int>(mostClipDb)) +
             " dB of clip, decoded)");
}
