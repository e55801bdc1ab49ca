#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>
#include <vector>

// A picture of what the clipper did in one render: the output's envelope
// (peak and RMS per pixel column, in dBFS, up to +6 dBFS so that the overs
// it removed show) with the input's drawn over it as lines, so that the
// output never hides it, on a time axis in m:ss; the peak gain the clip
// stage took away, in dB, as its own trace; the clip activity over time on
// its own scale; the clip curve's transfer line for the settings; and the
// loudness figures as a caption. Scales stand left of the traces, never on
// them. The envelopes are gathered while the render runs.
class RenderPlot
{
public:
    static constexpr int width = 1200;
    static constexpr int height = 640;
    // Where the envelopes are drawn: `topDb` at the top, `floorDb` at the bottom.
    static const juce::Rectangle<int> waveArea;
    static constexpr float topDb = 6.0f;
    static constexpr float floorDb = -48.0f;
    // Where the gain the clip stage took away is drawn: 0 dB at the top, at
    // the bottom the deepest reduction of the render in whole 6 dB (12 dB
    // at least).
    static const juce::Rectangle<int> reductionArea;
    // Where the clip activity is drawn.
    static const juce::Rectangle<int> activityArea;
    // Where the transfer line is drawn: input 0 to 2 across, output 0 to 1.25 up.
    static const juce::Rectangle<int> curveArea;

    // The height of a level in dBFS within the envelope area.
    static float yOf(float decibels);

    RenderPlot(juce::int64 frames, double sampleRate);

    // Frames [start, start + n) of the buffer, which are frames from
    // `firstFrame` on of the input or of the output.
    void addInput(const juce::AudioBuffer<float>& buffer, int start, int n, juce::int64 firstFrame);
    void addOutput(const juce::AudioBuffer<float>& buffer, int start, int n,
                   juce::int64 firstFrame);
    // The clip activity over output frames [firstFrame, firstFrame + n).
    void addActivity(juce::int64 firstFrame, int n, float activity);
    // Forgets the output gathered so far: what addOutput adds from now on
    // (a lossy file decoded again, say) has frames at `outputRate`.
    void restartOutput(double outputRate);

    struct Settings
    {
        float drive;      // linear gain into the curve
        float knee;       // the curve's knee half-width
        bool clipStageOn; // off: the transfer line is the identity
        float inputGain;  // linear, before the drive
        float outputGain; // linear, after the ceiling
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
             juce::int64 firstFrame, double frameScale = 1.0);
    int columnOf(juce::int64 frame) const;

    void drawEnvelopes(juce::Graphics& g) const;
    void drawTimeAxis(juce::Graphics& g) const;
    // Per column, the peak gain the clip stage took, in dB (none: nothing to compare).
    std::vector<std::optional<float>> reductions(const Settings& settings) const;
    void drawReduction(juce::Graphics& g, const Settings& settings) const;
    void drawActivity(juce::Graphics& g) const;
    static void drawTransfer(juce::Graphics& g, const Settings& settings);

    juce::int64 frames;
    double rate;
    std::vector<Column> input, output;
    double outputFrameScale = 1.0; // an output frame in input frames
    std::vector<float> activity;
};
