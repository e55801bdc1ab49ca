#include "Plot.h"

#include "Summary.h"

#include "gui/BaseLookAndFeel.h"
#include "processor/ClipCurve.h"

#include <BinaryData.h>
#include <cmath>
#include <utility>

namespace
{
// The editor's colours.
const juce::Colour background(0xFF141318);
const juce::Colour panel(0xFF212025);
const juce::Colour& caption = Gui::captionColour;
const juce::Colour& accent = Gui::accentColour;
const juce::Colour inputColour(0xFF8A898F);
const juce::Colour gridColour(0xFF55545B);

// The typeface is made once, at the first call, and shared by the fonts of every height.
juce::Font plotFont(float height)
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(
        BinaryData::DDIN_otf, static_cast<size_t>(BinaryData::DDIN_otfSize));
    return juce::Font(face).withHeight(height);
}
} // namespace

// The traces start at x 70; their scales stand left of them.
const juce::Rectangle<int> RenderPlot::waveArea{70, 60, 830, 300};
// Same left edge and width as waveArea, so that a column index means the same moment in all three.
const juce::Rectangle<int> RenderPlot::reductionArea{70, 410, 830, 70};
const juce::Rectangle<int> RenderPlot::activityArea{70, 510, 830, 70};
const juce::Rectangle<int> RenderPlot::curveArea{930, 60, 250, 250};

namespace
{
// A gain of 0.5 gives about -6.02 dB. Silence gives a finite -1000, which yOf and reductionYOf
// clamp like any other level.
float decibelsOf(double gain)
{
    return gain > 0.0 ? static_cast<float>(20.0 * std::log10(gain)) : -1000.0f;
}

// A scale's two ends, left of its area.
void drawEnds(juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& top,
              const juce::String& bottom)
{
    g.setColour(caption);
    g.setFont(plotFont(12.0f));
    g.drawText(top, 0, area.getY(), area.getX() - 6, 14, juce::Justification::centredRight);
    g.drawText(bottom, 0, area.getBottom() - 14, area.getX() - 6, 14,
               juce::Justification::centredRight);
}

} // namespace

// Linear in decibels: topDb falls on y 60 and floorDb on y 360. Levels outside land on the edge
// instead of leaving the panel.
float RenderPlot::yOf(float decibels)
{
    const float clamped = std::clamp(decibels, floorDb, topDb);
    return static_cast<float>(waveArea.getY()) +
           (topDb - clamped) / (topDb - floorDb) * static_cast<float>(waveArea.getHeight());
}

// The length is at least one frame, because columnOf and the time axis divide by it. Each vector
// gets one entry per pixel of the width.
RenderPlot::RenderPlot(juce::int64 frameCount, double sampleRate)
    : frames(std::max<juce::int64>(frameCount, 1)), rate(sampleRate),
      input(static_cast<size_t>(waveArea.getWidth())),
      output(static_cast<size_t>(waveArea.getWidth())),
      activity(static_cast<size_t>(waveArea.getWidth()), 0.0f)
{
}

// With 83000 frames each column holds 100: frame 100 falls in column 1 and frame 82999 in column
// 829. Frames past the announced length are clamped into the last column, so the index stays
// within the vectors. The product is taken in 64 bits before the division, which keeps the
// fraction.
int RenderPlot::columnOf(juce::int64 frame) const
{
    const auto column = frame * waveArea.getWidth() / frames;
    return static_cast<int>(std::clamp<juce::int64>(column, 0, waveArea.getWidth() - 1));
}

void RenderPlot::add(std::vector<Column>& columns, const juce::AudioBuffer<float>& buffer,
                     int start, int n, juce::int64 firstFrame, double frameScale)
{
    for (int i = 0; i < n; ++i)
    {
        const auto frame =
            static_cast<juce::int64>(static_cast<double>(firstFrame + i) * frameScale);
        auto& column = columns[static_cast<size_t>(columnOf(frame))];
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            const float sample = buffer.getSample(channel, start + i);
            column.peak = std::max(column.peak, std::abs(sample));
            column.sumOfSquares += static_cast<double>(sample) * sample;
            ++column.count;
        }
    }
}

void RenderPlot::addInput(const juce::AudioBuffer<float>& buffer, int start, int n,
                          juce::int64 firstFrame)
{
    add(input, buffer, start, n, firstFrame);
}

void RenderPlot::addOutput(const juce::AudioBuffer<float>& buffer, int start, int n,
                           juce::int64 firstFrame)
{
    add(output, buffer, start, n, firstFrame, outputFrameScale);
}

void RenderPlot::restartOutput(double outputRate)
{
    std::fill(output.begin(), output.end(), Column{});
    outputFrameScale = rate / outputRate;
}

// Fills each column the block touches, the last included: with 83000 frames, 100 frames from frame
// 50 reach frame 149 and so mark columns 0 and 1. Blocks that share a column leave the higher
// value there.
void RenderPlot::addActivity(juce::int64 firstFrame, int n, float value)
{
    for (int column = columnOf(firstFrame); column <= columnOf(firstFrame + n - 1); ++column)
        activity[static_cast<size_t>(column)] =
            std::max(activity[static_cast<size_t>(column)], value);
}

void RenderPlot::drawEnvelopes(juce::Graphics& g) const
{
    g.setColour(panel);
    g.fillRect(waveArea);
    const auto bottom = static_cast<float>(waveArea.getBottom());
    // Dividing by at least 1 keeps an empty column from giving NaN.
    const auto rmsOf = [](const Column& column)
    { return std::sqrt(column.sumOfSquares / std::max(column.count, 1)); };
    // The output filled from the floor: RMS solid, peak light above it.
    for (size_t x = 0; x < output.size(); ++x)
    {
        const auto& column = output[x];
        if (column.count == 0)
            continue;
        const int px = waveArea.getX() + static_cast<int>(x);
        // The light line goes first: an RMS is at most the peak, so the solid line then covers
        // only its lower part.
        g.setColour(accent.withAlpha(0.45f));
        g.drawVerticalLine(px, yOf(decibelsOf(column.peak)), bottom);
        g.setColour(accent);
        g.drawVerticalLine(px, yOf(decibelsOf(rmsOf(column))), bottom);
    }
    // The input over it as two lines, peak and RMS.
    for (const bool peak : {true, false})
    {
        juce::Path line;
        bool started = false;
        for (size_t x = 0; x < input.size(); ++x)
        {
            // Empty columns come up when there are fewer frames than pixels; the line runs
            // straight across them.
            if (input[x].count == 0)
                continue;
            const auto level = peak ? decibelsOf(input[x].peak) : decibelsOf(rmsOf(input[x]));
            const juce::Point<float> point(static_cast<float>(waveArea.getX()) + x + 0.5f,
                                           yOf(level));
            // exchange returns the old value: false for the first point, which opens the path, and
            // true from then on.
            if (std::exchange(started, true))
                line.lineTo(point);
            else
                line.startNewSubPath(point);
        }
        g.setColour(inputColour.withAlpha(peak ? 0.8f : 1.0f));
        g.strokePath(line, juce::PathStrokeType(peak ? 1.0f : 2.0f));
    }
    g.setFont(plotFont(12.0f));
    // The first step goes from topDb to exactly 0, the later ones down by 12: a topDb of 6 would
    // give 6, 0, -12, -24. Landing on 0 exactly is what lets the comparisons below pick out full
    // scale.
    for (float level = topDb; level >= floorDb; level -= level > 0.0f ? topDb : 12.0f)
    {
        const auto y = static_cast<int>(yOf(level));
        // Full scale stands out: what lies above it is what the clipper removed.
        g.setColour(level == 0.0f ? caption : gridColour);
        g.drawHorizontalLine(y, static_cast<float>(waveArea.getX()),
                             static_cast<float>(waveArea.getRight()));
        g.setColour(caption);
        g.drawText((level > 0.0f ? "+" : "") + juce::String(static_cast<int>(level)) +
                       (level == 0.0f ? " dBFS" : ""),
                   0, y - 7, waveArea.getX() - 6, 14, juce::Justification::centredRight);
    }
}

// Ticks at a round number of seconds, about every hundred pixels.
void RenderPlot::drawTimeAxis(juce::Graphics& g) const
{
    const double seconds = static_cast<double>(frames) / rate;
    const int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    int step = steps[std::size(steps) - 1];
    // Takes the first step that leaves at most 8.3 intervals on the 830 pixels. For 200 seconds,
    // 15 would make 13.3 and 30 makes 6.7, so the ticks stand every 30 seconds, 124.5 pixels
    // apart. When even 3600 is too short a step, it is used all the same and the ticks move closer
    // together.
    for (const int candidate : steps)
        if (seconds / candidate <= waveArea.getWidth() / 100.0)
        {
            step = candidate;
            break;
        }
    g.setFont(plotFont(12.0f));
    for (int tick = 0; tick <= seconds; tick += step)
    {
        const float x = static_cast<float>(waveArea.getX()) +
                        static_cast<float>(tick / seconds * waveArea.getWidth());
        g.setColour(gridColour);
        g.drawVerticalLine(static_cast<int>(x), static_cast<float>(waveArea.getBottom()),
                           static_cast<float>(waveArea.getBottom() + 6));
        g.setColour(caption);
        g.drawText(clockText(tick), static_cast<int>(x) - 30, waveArea.getBottom() + 7, 60, 14,
                   juce::Justification::centred);
    }
}

// Per column, the output's peak against the input's with every gain but the
// clip curve's applied: what the curve and the ceiling took away where it
// mattered most (an RMS ratio would average it away).
std::vector<std::optional<float>> RenderPlot::reductions(const Settings& settings) const
{
    const double gains = static_cast<double>(settings.inputGain) * settings.outputGain *
                         (settings.clipStageOn ? settings.drive : 1.0f);
    std::vector<std::optional<float>> taken(input.size());
    for (size_t x = 0; x < input.size(); ++x)
        if (input[x].count > 0 && output[x].count > 0 && input[x].peak > 0.0f)
            taken[x] = std::min(
                0.0f, decibelsOf(output[x].peak / (static_cast<double>(input[x].peak) * gains)));
    return taken;
}

void RenderPlot::drawReduction(juce::Graphics& g, const Settings& settings) const
{
    g.setColour(panel);
    g.fillRect(reductionArea);
    const auto taken = reductions(settings);
    float deepest = 0.0f;
    for (const auto& db : taken)
        deepest = std::min(deepest, db.value_or(0.0f));
    // Silence after audio can read as a reduction without end: the scale
    // stops at 96 dB.
    const float floor = std::clamp(std::floor(deepest / 6.0f) * 6.0f, -96.0f, -12.0f);
    const auto yOfReduction = [floor](float db)
    {
        return static_cast<float>(reductionArea.getY()) +
               std::clamp(db, floor, 0.0f) / floor * static_cast<float>(reductionArea.getHeight());
    };
    juce::Path trace;
    bool started = false;
    for (size_t x = 0; x < taken.size(); ++x)
    {
        if (!taken[x].has_value())
            continue;
        const juce::Point<float> point(static_cast<float>(reductionArea.getX()) + x + 0.5f,
                                       yOfReduction(*taken[x]));
        if (std::exchange(started, true))
            trace.lineTo(point);
        else
            trace.startNewSubPath(point);
    }
    g.setColour(accent);
    g.strokePath(trace, juce::PathStrokeType(2.0f));
    g.setColour(caption);
    g.setFont(plotFont(13.0f));
    g.drawText("peak gain taken by the clip stage", reductionArea.getX(), reductionArea.getY() - 18,
               400, 16, juce::Justification::centredLeft);
    drawEnds(g, reductionArea, "0 dB", juce::String(static_cast<int>(floor)) + " dB");
}

// Scaled to its highest value (at least 1).
void RenderPlot::drawActivity(juce::Graphics& g) const
{
    g.setColour(panel);
    g.fillRect(activityArea);
    const float highest = std::max(1.0f, *std::max_element(activity.begin(), activity.end()));
    g.setColour(accent);
    for (size_t x = 0; x < activity.size(); ++x)
        if (activity[x] > 0.0f)
        {
            const float bar = activity[x] / highest * static_cast<float>(activityArea.getHeight());
            g.drawVerticalLine(activityArea.getX() + static_cast<int>(x),
                               static_cast<float>(activityArea.getBottom()) - bar,
                               static_cast<float>(activityArea.getBottom()));
        }
    g.setColour(caption);
    g.setFont(plotFont(13.0f));
    g.drawText("clip activity: the driven signal's RMS overshoot past full scale, in full-scale "
               "units (FS)",
               activityArea.getX(), activityArea.getY() - 18, activityArea.getWidth(), 16,
               juce::Justification::centredLeft);
    drawEnds(g, activityArea, juce::String(highest, 2) + " FS", "0 FS");
}

// The transfer line for these settings beside the identity.
void RenderPlot::drawTransfer(juce::Graphics& g, const Settings& settings)
{
    g.setColour(panel);
    g.fillRect(curveArea);
    const auto toPoint = [](float in, float out)
    {
        return juce::Point<float>(
            static_cast<float>(curveArea.getX()) + in / 2.0f * curveArea.getWidth(),
            static_cast<float>(curveArea.getBottom()) - out / 1.25f * curveArea.getHeight());
    };
    juce::Path identity, transfer;
    identity.startNewSubPath(toPoint(0.0f, 0.0f));
    identity.lineTo(toPoint(1.25f, 1.25f));
    transfer.startNewSubPath(toPoint(0.0f, 0.0f));
    for (int step = 1; step <= 200; ++step)
    {
        const float x = 2.0f * static_cast<float>(step) / 200.0f;
        const float y = settings.clipStageOn ? Dsp::softClip(settings.drive * x, settings.knee)
                                             : std::min(x, 1.25f);
        transfer.lineTo(toPoint(x, y));
    }
    g.setColour(gridColour);
    g.strokePath(identity, juce::PathStrokeType(1.0f));
    g.drawHorizontalLine(static_cast<int>(toPoint(0.0f, 1.0f).y),
                         static_cast<float>(curveArea.getX()),
                         static_cast<float>(curveArea.getRight()));
    g.setColour(accent);
    g.strokePath(transfer, juce::PathStrokeType(2.0f));
    // Ticks every half of full scale: input below, output to the left.
    g.setFont(plotFont(11.0f));
    for (int half = 0; half <= 4; ++half)
    {
        const auto at = toPoint(static_cast<float>(half) / 2.0f, 0.0f);
        g.setColour(gridColour);
        g.drawVerticalLine(static_cast<int>(at.x), at.y, at.y + 4.0f);
        g.setColour(caption);
        g.drawText(juce::String(half / 2.0, half % 2 == 0 ? 0 : 1), static_cast<int>(at.x) - 15,
                   static_cast<int>(at.y) + 4, 30, 12, juce::Justification::centred);
    }
    for (const float level : {0.0f, 0.5f, 1.0f, 1.25f})
    {
        const auto at = toPoint(0.0f, level);
        g.setColour(gridColour);
        g.drawHorizontalLine(static_cast<int>(at.y), at.x - 4.0f, at.x);
        g.setColour(caption);
        g.drawText(juce::String(level, level == 1.25f ? 2 : (level == 0.5f ? 1 : 0)),
                   static_cast<int>(at.x) - 30, static_cast<int>(at.y) - 6, 25, 12,
                   juce::Justification::centredRight);
    }
    g.setFont(plotFont(13.0f));
    g.drawText("transfer: input across, output up, in full-scale units", curveArea.getX() - 30,
               curveArea.getBottom() + 18, curveArea.getWidth() + 30, 16,
               juce::Justification::centred);
}

juce::Image RenderPlot::draw(const Settings& settings, const juce::String& title) const
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(background);
    g.setColour(caption);
    g.setFont(plotFont(20.0f));
    g.drawText(title, 20, 15, width - 40, 30, juce::Justification::centredLeft);

    drawEnvelopes(g);
    drawTimeAxis(g);
    drawReduction(g, settings);
    drawActivity(g);
    drawTransfer(g, settings);

    // The panels leave their own colour and font in g, so both are set again.
    g.setColour(caption);
    g.setFont(plotFont(14.0f));
    g.drawText("pink: output, filled (solid RMS, light peak); grey lines: input (thick RMS, thin "
               "peak); per column, in dBFS",
               20, height - 40, width - 40, 20, juce::Justification::centredLeft);
    return image;
}
