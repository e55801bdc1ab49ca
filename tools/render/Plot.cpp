#include "Plot.h"

#include "processor/ClipCurve.h"

#include <BinaryData.h>
#include <cmath>

namespace
{
// The editor's colours.
const juce::Colour background(0xFF141318);
const juce::Colour panel(0xFF212025);
const juce::Colour caption(0xFFB9B9BA);
const juce::Colour accent(0xFFF0235C);
const juce::Colour inputColour(0xFF8A898F);
const juce::Colour gridColour(0xFF55545B);

juce::Font plotFont(float height)
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(
        BinaryData::DDIN_otf, static_cast<size_t>(BinaryData::DDIN_otfSize));
    return juce::Font(face).withHeight(height);
}
} // namespace

const juce::Rectangle<int> RenderPlot::waveArea{20, 60, 880, 380};
const juce::Rectangle<int> RenderPlot::activityArea{20, 470, 880, 90};
const juce::Rectangle<int> RenderPlot::curveArea{930, 60, 250, 250};

RenderPlot::RenderPlot(juce::int64 frameCount)
    : frames(std::max<juce::int64>(frameCount, 1)), input(static_cast<size_t>(waveArea.getWidth())),
      output(static_cast<size_t>(waveArea.getWidth())),
      activity(static_cast<size_t>(waveArea.getWidth()), 0.0f)
{
}

int RenderPlot::columnOf(juce::int64 frame) const
{
    const auto column = frame * waveArea.getWidth() / frames;
    return static_cast<int>(std::clamp<juce::int64>(column, 0, waveArea.getWidth() - 1));
}

void RenderPlot::add(std::vector<Column>& columns, const juce::AudioBuffer<float>& buffer,
                     int start, int n, juce::int64 firstFrame)
{
    for (int i = 0; i < n; ++i)
    {
        auto& column = columns[static_cast<size_t>(columnOf(firstFrame + i))];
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
    add(output, buffer, start, n, firstFrame);
}

void RenderPlot::addActivity(juce::int64 firstFrame, int n, float value)
{
    for (int column = columnOf(firstFrame); column <= columnOf(firstFrame + n - 1); ++column)
        activity[static_cast<size_t>(column)] =
            std::max(activity[static_cast<size_t>(column)], value);
}

juce::Image RenderPlot::draw(const Settings& settings, const juce::String& title) const
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(background);

    g.setColour(caption);
    g.setFont(plotFont(20.0f));
    g.drawText(title, 20, 15, width - 40, 30, juce::Justification::centredLeft);

    // Envelopes: mirrored about the axis, peak light and RMS solid.
    g.setColour(panel);
    g.fillRect(waveArea);
    const float axis = static_cast<float>(waveArea.getCentreY());
    const auto drawEnvelope = [&](const std::vector<Column>& columns, juce::Colour colour)
    {
        for (size_t x = 0; x < columns.size(); ++x)
        {
            const auto& column = columns[x];
            if (column.count == 0)
                continue;
            const float px = static_cast<float>(waveArea.getX()) + static_cast<float>(x);
            const float halfSpan = static_cast<float>(waveArea.getHeight()) / 2.0f;
            const float peak = std::min(column.peak * fullScale, halfSpan);
            const auto rms = static_cast<float>(std::sqrt(column.sumOfSquares / column.count));
            g.setColour(colour.withAlpha(0.45f));
            g.drawVerticalLine(static_cast<int>(px), axis - peak, axis + peak);
            const float body = std::min(rms * fullScale, halfSpan);
            g.setColour(colour);
            g.drawVerticalLine(static_cast<int>(px), axis - body, axis + body);
        }
    };
    drawEnvelope(input, inputColour);
    drawEnvelope(output, accent);
    g.setColour(gridColour);
    for (const float y : {axis - fullScale, axis + fullScale})
        g.drawHorizontalLine(static_cast<int>(y), static_cast<float>(waveArea.getX()),
                             static_cast<float>(waveArea.getRight()));
    g.setFont(plotFont(13.0f));
    g.drawText("0 dBFS", waveArea.getX() + 4, static_cast<int>(axis - fullScale) - 16, 80, 14,
               juce::Justification::centredLeft);

    // Clip activity, scaled to its highest value (at least 1).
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
    g.drawText("clip activity", activityArea.getX(), activityArea.getY() - 18, 200, 16,
               juce::Justification::centredLeft);

    // The transfer line for these settings beside the identity.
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
    g.setColour(caption);
    g.drawText("transfer: input 0 to 2, output 0 to 1.25", curveArea.getX(),
               curveArea.getBottom() + 4, curveArea.getWidth(), 16, juce::Justification::centred);

    g.setFont(plotFont(14.0f));
    g.drawText("grey: input, pink: output; light: peak, solid: RMS per column", 20, height - 40,
               width - 40, 20, juce::Justification::centredLeft);
    return image;
}
