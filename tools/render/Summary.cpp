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
    }
}

juce::String tenths(double value, const char* unit)
{
    if (!std::isfinite(value))
        return juce::String("-inf ") + unit;
    // Rounded first, so that a value just under zero shows as 0.0, not -0.0.
    const double rounded = std::round(value * 10.0) / 10.0;
    return juce::String(rounded == 0.0 ? 0.0 : rounded, 1) + " " + unit;
}

juce::String signedTenths(double value, const char* unit)
{
    if (!std::isfinite(value))
        return "n/a";
    const auto text = tenths(value, unit);
    return (text.startsWithChar('-') ? "" : "+") + text;
}

namespace
{
juce::String decibels(double gain)
{
    if (gain <= 0.0)
        return "   -inf dBFS";
    const auto db = juce::Decibels::gainToDecibels(gain, -999.0);
    return ((db >= 0.0 ? "+" : "") + juce::String(db, 2)).paddedLeft(' ', 7) + " dBFS";
}

double rmsOf(const ChannelStats& stats, juce::int64 frames)
{
    return frames > 0 ? std::sqrt(stats.sumOfSquares / static_cast<double>(frames)) : 0.0;
}

juce::var jsonNumber(double value)
{
    return std::isfinite(value) ? juce::var(std::round(value * 100.0) / 100.0) : juce::var();
}

juce::var jsonFigures(const LoudnessMeter::Figures& figures, const std::vector<ChannelStats>& stats,
                      juce::int64 frames)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("integratedLufs", jsonNumber(figures.integratedLufs));
    object->setProperty("loudnessRangeLu", jsonNumber(figures.rangeLu));
    object->setProperty("samplePeakDbfs", jsonNumber(figures.samplePeakDbfs));
    object->setProperty("truePeakDbtp", jsonNumber(figures.truePeakDbtp));
    juce::Array<juce::var> channels;
    juce::int64 overs = 0;
    for (const auto& channel : stats)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty("peakDbfs", jsonNumber(juce::Decibels::gainToDecibels(
                                           static_cast<double>(channel.peak), -HUGE_VAL)));
        entry->setProperty("rmsDbfs", jsonNumber(juce::Decibels::gainToDecibels(
                                          rmsOf(channel, frames), -HUGE_VAL)));
        channels.add(juce::var(entry));
        overs += channel.overFullScale;
    }
    object->setProperty("channels", channels);
    object->setProperty("samplesOverFullScale", overs);
    return juce::var(object);
}

double loudnessChange(const PassFigures& figures)
{
    return figures.output.integratedLufs - figures.input.integratedLufs;
}
} // namespace

void printSummary(std::ostream& out, const RenderSummary& summary)
{
    const auto& figures = summary.figures;
    out << "source: " << summary.source << ", " << summary.channels << " ch, " << summary.sampleRate
        << " Hz, " << summary.frames << " frames, block " << summary.block << "\n";
    out << "               peak              RMS\n";
    const char* names[] = {"L", "R"};
    for (const auto* stage : {"in ", "out"})
    {
        const auto& stats = stage[0] == 'i' ? figures.inputChannels : figures.outputChannels;
        for (size_t channel = 0; channel < stats.size(); ++channel)
            out << stage << " " << (stats.size() == 1 ? "M" : names[channel]) << "   "
                << decibels(stats[channel].peak) << "   "
                << decibels(rmsOf(stats[channel], summary.frames)) << "\n";
    }

    juce::int64 overs = 0;
    for (const auto& stats : figures.outputChannels)
        overs += stats.overFullScale;
    out << "output samples over full scale: " << overs << "\n";
    out << "highest clip activity: " << juce::String(figures.highestActivity, 4) << "\n";
    out << "loudness   integrated      range    sample peak     true peak\n";
    for (const auto& [stage, loudness] :
         {std::pair{"in ", figures.input}, std::pair{"out", figures.output}})
        out << stage << tenths(loudness.integratedLufs, "LUFS").paddedLeft(' ', 18)
            << tenths(loudness.rangeLu, "LU").paddedLeft(' ', 11)
            << tenths(loudness.samplePeakDbfs, "dBFS").paddedLeft(' ', 15)
            << tenths(loudness.truePeakDbtp, "dBTP").paddedLeft(' ', 14) << "\n";
    const double change = loudnessChange(figures);
    out << "change: " << signedTenths(change, "LU") << " at "
        << tenths(figures.output.truePeakDbtp, "dBTP") << "\n";
    out << "wrote " << summary.outputFile << "\n";
}

void printJsonSummary(std::ostream& out, const RenderSummary& summary)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("source", summary.source);
    object->setProperty("outputFile", summary.outputFile);
    object->setProperty("channels", summary.channels);
    object->setProperty("sampleRate", summary.sampleRate);
    object->setProperty("frames", summary.frames);
    object->setProperty("block", summary.block);
    object->setProperty("latencyCompensated", summary.latencyCompensated);
    object->setProperty(
        "input", jsonFigures(summary.figures.input, summary.figures.inputChannels, summary.frames));
    object->setProperty("output", jsonFigures(summary.figures.output,
                                              summary.figures.outputChannels, summary.frames));
    object->setProperty("loudnessChangeLu", jsonNumber(loudnessChange(summary.figures)));
    object->setProperty("highestClipActivity", summary.figures.highestActivity);
    out << juce::JSON::toString(juce::var(object), true) << "\n";
}
