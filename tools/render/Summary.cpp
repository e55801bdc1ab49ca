#include "Summary.h"

#include <cmath>
#include <ostream>

void ChannelStats::add(const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float magnitude = std::abs(samples[i]);
        peak = std::max(peak, magnitude);
        sumOfSquares += static_cast<double>(samples[i]) * samples[i];
        overFullScale += magnitude > 1.0f ? 1 : 0;
        atCeiling += magnitude >= ceiling * 0.99988f ? 1 : 0;
    }
    count += n;
}

juce::String tenths(double value, const char* unit)
{
    // NaN and either infinity all take this branch, so callers for whom "-inf" would be misleading
    // test for finiteness first.
    if (!std::isfinite(value))
        return juce::String("-inf ") + unit;
    // Rounded first, so that a value just under zero shows as 0.0, not -0.0.
    const double rounded = std::round(value * 10.0) / 10.0;
    // Negative zero compares equal to 0.0, so -0.04, rounded to -0.0, is replaced by plain zero
    // here.
    return juce::String(rounded == 0.0 ? 0.0 : rounded, 1) + " " + unit;
}

// Whole seconds only, with the leading unit left unpadded: 59 gives "0:59", and 3725 gives
// "1:02:05" (3725 / 3600 = 1, 62 % 60 = 2, 3725 % 60 = 5).
juce::String clockText(juce::int64 seconds)
{
    const auto two = [](juce::int64 value) { return juce::String(value).paddedLeft('0', 2); };
    if (seconds >= 3600)
        return juce::String(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" +
               two(seconds % 60);
    return juce::String(seconds / 60) + ":" + two(seconds % 60);
}

juce::String signedTenths(double value, const char* unit)
{
    if (!std::isfinite(value))
        return "n/a";
    const auto text = tenths(value, unit);
    // The sign is read from the rounded text, not from the value: -0.04 has become "0.0" by now
    // and so shows as "+0.0".
    return (text.startsWithChar('-') ? "" : "+") + text;
}

namespace
{
juce::String decibels(double gain)
{
    // Zero has no logarithm. The literal is padded to the same seven characters as the numbers
    // below, which keeps the columns aligned.
    if (gain <= 0.0)
        return "   -inf dBFS";
    const auto db = juce::Decibels::gainToDecibels(gain, -999.0);
    return ((db >= 0.0 ? "+" : "") + juce::String(db, 2)).paddedLeft(' ', 7) + " dBFS";
}

double rmsOf(const ChannelStats& stats)
{
    return stats.count > 0 ? std::sqrt(stats.sumOfSquares / static_cast<double>(stats.count)) : 0.0;
}

// JSON has no infinity or NaN, so those become a void var, written as null. Two decimals also hide
// the tail of a widened float: 1.2f goes out as 1.2.
juce::var jsonNumber(double value)
{
    return std::isfinite(value) ? juce::var(std::round(value * 100.0) / 100.0) : juce::var();
}

// The true peak above the integrated loudness (EBU R128's PLR).
double peakToLoudness(const LoudnessMeter::Figures& figures)
{
    // A true peak of -1 dBTP over -14 LUFS gives 13 LU. Silence makes the result infinite or NaN,
    // which the callers have to handle.
    return figures.truePeakDbtp - figures.integratedLufs;
}

juce::var jsonFigures(const LoudnessMeter::Figures& figures, const std::vector<ChannelStats>& stats)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("integratedLufs", jsonNumber(figures.integratedLufs));
    object->setProperty("loudnessRangeLu", jsonNumber(figures.rangeLu));
    object->setProperty("samplePeakDbfs", jsonNumber(figures.samplePeakDbfs));
    object->setProperty("truePeakDbtp", jsonNumber(figures.truePeakDbtp));
    object->setProperty("maxMomentaryLufs", jsonNumber(figures.maxMomentaryLufs));
    object->setProperty("maxShortTermLufs", jsonNumber(figures.maxShortTermLufs));
    object->setProperty("peakToLoudnessRatioLu", jsonNumber(peakToLoudness(figures)));
    juce::Array<juce::var> channels;
    juce::int64 overs = 0;
    for (const auto& channel : stats)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty("peakDbfs", jsonNumber(juce::Decibels::gainToDecibels(
                                           static_cast<double>(channel.peak), -HUGE_VAL)));
        entry->setProperty("rmsDbfs",
                           jsonNumber(juce::Decibels::gainToDecibels(rmsOf(channel), -HUGE_VAL)));
        channels.add(juce::var(entry));
        overs += channel.overFullScale;
    }
    object->setProperty("channels", channels);
    object->setProperty("samplesOverFullScale", overs);
    return juce::var(object);
}

// Positive when the output is louder: -10 LUFS from -14 LUFS is +4. If either end is silent the
// result is not finite and shows as "n/a" or null.
double loudnessChange(const PassFigures& figures)
{
    return figures.output.integratedLufs - figures.input.integratedLufs;
}

// Rounded to the nearest second: 66150 frames at 44100 Hz are 1.5 s and show as "0:02". A rate of
// zero gives "0:00".
juce::String duration(const RenderSummary& summary)
{
    return clockText(summary.sampleRate > 0.0
                         ? static_cast<juce::int64>(std::llround(
                               static_cast<double>(summary.frames) / summary.sampleRate))
                         : juce::int64{0});
}

juce::int64 atCeiling(const PassFigures& figures)
{
    juce::int64 count = 0;
    for (const auto& stats : figures.outputChannels)
        count += stats.atCeiling;
    return count;
}

double shareAtCeiling(const PassFigures& figures)
{
    juce::int64 samples = 0;
    for (const auto& stats : figures.outputChannels)
        samples += stats.count;
    return samples > 0 ? static_cast<double>(atCeiling(figures)) / static_cast<double>(samples)
                       : 0.0;
}
} // namespace

void printSummary(std::ostream& out, const RenderSummary& summary)
{
    const auto& figures = summary.figures;
    out << "source: " << summary.source << ", " << summary.channels << " ch, " << summary.sampleRate
        << " Hz, " << duration(summary) << " (" << summary.frames << " frames), block "
        << summary.block << "\n";
    juce::StringArray settings;
    for (const auto& setting : summary.settings)
        settings.add(setting.id + " " + setting.text);
    out << "settings: " << settings.joinIntoString(", ") << "\n";
    if (summary.chosenClipDb.has_value() || summary.chosenTrimDb.has_value())
    {
        out << "chosen for the targets:";
        if (summary.chosenClipDb.has_value())
            out << " clip " << juce::String(*summary.chosenClipDb, 2) << " dB";
        if (summary.chosenTrimDb.has_value())
            out << (summary.chosenClipDb.has_value() ? "," : "") << " output trim "
                << signedTenths(*summary.chosenTrimDb, "dB");
        if (summary.chosenAfterGainDb.has_value())
            out << ", then " << signedTenths(*summary.chosenAfterGainDb, "dB")
                << " after the plug-in (beyond its output gain; a saved state does not hold it)";
        if (const auto& taken = summary.hqTaken; taken.has_value())
            out << (taken->hqOffClipDb.has_value()
                        ? "; HQ on, which needs less clip than HQ off (" +
                              juce::String(*taken->hqOffClipDb, 2) + " dB)"
                        : juce::String("; HQ on, as HQ off cannot reach the targets"));
        if (summary.targets.truePeakMaxDbtp.has_value())
            out << "; true peak kept " << juce::String(TruePeakMeter::worstUnderReadDb, 2)
                << " dB under the ceiling, the meter's largest error";
        out << "\n";
        if (summary.hqWouldClipDb.has_value())
            out << "HQ on would reach the targets with less clip: "
                << juce::String(*summary.hqWouldClipDb, 2) << " dB\n";
    }
    out << "               peak              RMS\n";
    const char* names[] = {"L", "R"};
    for (const auto* stage : {"in ", "out"})
    {
        const auto& stats = stage[0] == 'i' ? figures.inputChannels : figures.outputChannels;
        for (size_t channel = 0; channel < stats.size(); ++channel)
            out << stage << " " << (stats.size() == 1 ? "M" : names[channel]) << "   "
                << decibels(stats[channel].peak) << "   " << decibels(rmsOf(stats[channel]))
                << "\n";
    }

    if (figures.inputNonFinite > 0)
        out << "input samples that were not numbers or infinite, played as silence: "
            << figures.inputNonFinite << "\n";
    juce::int64 overs = 0;
    for (const auto& stats : figures.outputChannels)
        overs += stats.overFullScale;
    out << "output samples over full scale: " << overs << "\n";
    out << "output samples at the ceiling: " << atCeiling(figures) << " ("
        << juce::String(100.0 * shareAtCeiling(summary.figures), 2) << " %)\n";
    out << "highest clip activity: " << juce::String(figures.highestActivity, 4) << "\n";
    out << "loudness   integrated      range    sample peak     true peak\n";
    for (const auto& [stage, loudness] :
         {std::pair{"in ", figures.input}, std::pair{"out", figures.output}})
        out << stage << tenths(loudness.integratedLufs, "LUFS").paddedLeft(' ', 18)
            << tenths(loudness.rangeLu, "LU").paddedLeft(' ', 11)
            << tenths(loudness.samplePeakDbfs, "dBFS").paddedLeft(' ', 15)
            << tenths(loudness.truePeakDbtp, "dBTP").paddedLeft(' ', 14) << "\n";
    out << "           max momentary  max short-term  peak to loudness\n";
    for (const auto& [stage, loudness] :
         {std::pair{"in ", figures.input}, std::pair{"out", figures.output}})
        out << stage << tenths(loudness.maxMomentaryLufs, "LUFS").paddedLeft(' ', 21)
            << tenths(loudness.maxShortTermLufs, "LUFS").paddedLeft(' ', 16)
            << (std::isfinite(peakToLoudness(loudness)) ? tenths(peakToLoudness(loudness), "LU")
                                                        : juce::String("n/a"))
                   .paddedLeft(' ', 18)
            << "\n";
    if (summary.outputMeasuredDecoded)
        out << "out: measured on the written " << summary.output.name
            << " decoded again, as a listener hears it\n";
    const double change = loudnessChange(figures);
    out << "change: " << signedTenths(change, "LU") << " at "
        << tenths(figures.output.truePeakDbtp, "dBTP") << "\n";
    out << "wrote " << summary.outputFile;
    if (summary.outputSampleRate != static_cast<int>(summary.sampleRate))
        out << " (resampled to " << summary.outputSampleRate << " Hz for its codec)";
    out << "\n";
}

void printJsonSummary(std::ostream& out, const RenderSummary& summary)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("version", QUORVEL_VERSION);
    object->setProperty("source", summary.source);
    object->setProperty("outputFile", summary.outputFile);
    auto* format = new juce::DynamicObject();
    format->setProperty("name", summary.output.name);
    format->setProperty("bits",
                        summary.output.bits > 0 ? juce::var(summary.output.bits) : juce::var());
    format->setProperty("floatingPoint", summary.output.floatingPoint);
    format->setProperty("dither", summary.output.dither ? "tpdf" : "none");
    object->setProperty("outputFormat", juce::var(format));
    object->setProperty("inputNonFiniteSamples", summary.figures.inputNonFinite);
    object->setProperty("outputMeasuredOn",
                        summary.outputMeasuredDecoded ? "decoded file" : "rendered audio");
    object->setProperty("channels", summary.channels);
    object->setProperty("sampleRate", summary.sampleRate);
    object->setProperty("outputSampleRate", summary.outputSampleRate);
    object->setProperty("frames", summary.frames);
    object->setProperty("block", summary.block);
    object->setProperty("latencyCompensated", summary.latencyCompensated);
    object->setProperty("input", jsonFigures(summary.figures.input, summary.figures.inputChannels));
    object->setProperty("output",
                        jsonFigures(summary.figures.output, summary.figures.outputChannels));
    object->setProperty("loudnessChangeLu", jsonNumber(loudnessChange(summary.figures)));
    object->setProperty("highestClipActivity", summary.figures.highestActivity);
    object->setProperty("duration", duration(summary));
    object->setProperty("samplesAtCeiling", atCeiling(summary.figures));
    object->setProperty("shareAtCeiling", std::round(shareAtCeiling(summary.figures) * 1e6) / 1e6);
    auto* settings = new juce::DynamicObject();
    for (const auto& setting : summary.settings)
        settings->setProperty(setting.id, setting.value);
    object->setProperty("settings", juce::var(settings));
    if (summary.targets.lufs.has_value() || summary.targets.truePeakMaxDbtp.has_value())
    {
        auto* targets = new juce::DynamicObject();
        const auto orNull = [](const std::optional<double>& value)
        { return value.has_value() ? juce::var(*value) : juce::var(); };
        targets->setProperty("integratedLufs", orNull(summary.targets.lufs));
        targets->setProperty("truePeakMaxDbtp", orNull(summary.targets.truePeakMaxDbtp));
        if (summary.targets.truePeakMaxDbtp.has_value())
            targets->setProperty("truePeakMarginDb", TruePeakMeter::worstUnderReadDb);
        object->setProperty("targets", juce::var(targets));
    }
    if (summary.chosenClipDb.has_value() || summary.chosenTrimDb.has_value())
    {
        auto* chosen = new juce::DynamicObject();
        if (summary.chosenClipDb.has_value())
            chosen->setProperty("clipDb", jsonNumber(*summary.chosenClipDb));
        if (summary.chosenTrimDb.has_value())
            chosen->setProperty("outputTrimDb", jsonNumber(*summary.chosenTrimDb));
        if (summary.chosenAfterGainDb.has_value())
            chosen->setProperty("gainAfterPluginDb", jsonNumber(*summary.chosenAfterGainDb));
        if (const auto& taken = summary.hqTaken; taken.has_value())
        {
            chosen->setProperty("hqTaken", true);
            if (taken->hqOffClipDb.has_value())
                chosen->setProperty("hqSparedClipFromDb", jsonNumber(*taken->hqOffClipDb));
            else
                chosen->setProperty("hqOffCannotReach", true);
        }
        if (summary.hqWouldClipDb.has_value())
            chosen->setProperty("hqWouldNeedClipDb", jsonNumber(*summary.hqWouldClipDb));
        object->setProperty("chosen", juce::var(chosen));
    }
    out << juce::JSON::toString(juce::var(object), true) << "\n";
}
