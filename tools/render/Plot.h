#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>
#include <vector>

// A picture of what the clipper did in one render: the input's and the
// output's envelopes (peak and RMS per pixel column) on one time axis with
// the 0 dBFS lines, the clip activity over time, the clip curve's transfer
// line for the settings, and the loudness figures as a caption. The
// envelopes are gathered while the render runs.
class RenderPlot
{
public:
    static constexpr int width = 1200;
    static constexpr int height = 640;
    // Where the waveforms are drawn, and full scale's height above their axis.
    static const juce::Rectangle<int> waveArea;
    static constexpr int fullScale = 150;
    // Where the clip activity is drawn.
    static const juce::Rectangle<int> activityArea;
    // Where the transfer line is drawn: input 0 to 2 across, output 0 to 1.25 up.
    static const juce::Rectangle<int> curveArea;

    explicit RenderPlot(juce::int64 frames);

    // Frames [start, start + n) of the buffer, which are frames from
    // `firstFrame` on of the input or of the output.
    void addInput(const juce::AudioBuffer<float>& buffer, int start, int n, juce::int64 firstFrame);
    void addOutput(const juce::AudioBuffer<float>& buffer, int start, int n,
                   juce::int64 firstFrame);
    // The clip activity over output frames [firstFrame, firstFrame + n).
    void addActivity(juce::int64 firstFrame, int n, float activity);

    struct Settings
    {
        float drive;      // linear gain into the curve
        float knee;       // the curve's knee half-width
        bool clipStageOn; // off: the transfer line is the identity
    };
    juce::Image draw(const Settings& settings, const juce::String& caption) const;

private:
    struct Column
    {
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        int count = 0;
    };
    void add(std::vector<Column>& columns, const juce::AudioBuffer<float>& buffer, int start, int n,
             juce::int64 firstFrame);
    int columnOf(juce::int64 frame) const;

    juce::int64 frames;
    std::vector<Column> input, output;
    std::vector<float> activity;
};
