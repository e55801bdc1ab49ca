#include "Search.h"

#include "RenderError.h"
#include "TruePeak.h"

#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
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
        const auto what = "clip " + juce::String(clip.value_or(0.0f), 2) + " dB" +
                          (hq ? juce::String(", HQ on") : juce::String());
        search.progress.start("measuring the output at " + what,
                              search.source.frames + processor->getLatencySamples());
        Pass pass;
        pass.blockSize = options.blockSize;
        pass.keepLatency = options.keepLatency;
        pass.truePeak = truePeak ? LoudnessMeter::TruePeak::measure : LoudnessMeter::TruePeak::skip;
        pass.meterInput = false;
        const auto figures = runPass(pass, search.source, *processor, search.progress);
        search.source.frames = figures.inputFrames;
        search.progress.finish();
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
Chosen chooseSettings(Search& search, RenderSummary& summary)
{
    const auto& options = search.options;
    const bool settingsHq = search.settings.hq;
    // Said of this search only: a search again (with more room for a
    // codec) may choose otherwise.
    summary.hqTaken.reset();
    summary.hqWouldClipDb.reset();
    auto chosen = searchAt(search, settingsHq);
    if (options.targetLufs.has_value() && options.truePeakMax.has_value() && !settingsHq)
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
void refuseWhatTheCodecRulesOut(Search& search, const Destination& destination,
                                const std::vector<bool>& hqs)
{
    const auto& options = search.options;
    const double allowed =
        *options.truePeakMax - TruePeakMeter::worstUnderReadDb - *options.targetLufs;
    constexpr float mostClipDb = 15.0f;
    double best = HUGE_VAL;
    for (const bool hq : hqs)
    {
        Chosen trying;
        trying.clipDb = mostClipDb;
        trying.hq = hq;
        auto processor = makeProcessor(search.settings, search.source, options.blockSize, trying);
        juce::TemporaryFile encoded(destination.output);
        const PendingFiles::Scope pending(encoded.getFile());
        auto writer = createWriter(destination, encoded.getFile());
        search.progress.start("encoding the output at clip 15.00 dB" +
                                  (hq ? juce::String(", HQ on") : juce::String()),
                              search.source.frames + processor->getLatencySamples());
        Pass pass;
        pass.blockSize = options.blockSize;
        pass.keepLatency = options.keepLatency;
        pass.writer = writer.get();
        pass.meterInput = false;
        auto figures = runPass(pass, search.source, *processor, search.progress);
        search.source.frames = figures.inputFrames;
        search.progress.finish();
        search.measured[{mostClipDb, true, hq}] =
            Measured{figures.output.integratedLufs, figures.output.truePeakDbtp};
        if (!writer->close())
            fail(writer->failure());
        search.progress.start("measuring it decoded", search.source.frames);
        measureDecoded(encoded.getFile(), destination.output, figures, nullptr);
        search.progress.finish();
        best = std::min(best, figures.output.truePeakDbtp - figures.output.integratedLufs);
    }
    if (best > allowed)
        fail(tenths(*options.truePeakMax, "dBTP") + " at " + tenths(*options.targetLufs, "LUFS") +
             " needs peaks at most " + tenths(allowed, "dB") + " above the loudness; after the " +
             destination.format.name + " encoder the clip range gives at best " +
             tenths(best, "dB") + " (15 dB of clip, decoded)");
}
