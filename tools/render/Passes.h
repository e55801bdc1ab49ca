#pragma once

#include "Plot.h"
#include "RenderSettings.h"
#include "SoundFile.h"
#include "Summary.h"
#include "Targets.h"

#include <iostream>
#include <memory>
#include <unistd.h>

// One pass of a render is the source through a processor from its first
// frame to its last, measured (and written, and drawn) as it goes.

constexpr double demoSampleRate = 48000.0;
// What audio files and plug-in hosts use; outside it a header is damaged.
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 768000.0;

constexpr int demoChannels = 2;
constexpr int demoFrames = 3 * 48000;

// What a render is doing, pass by pass (a target search renders several):
// on a terminal a bar with the pass's name, redrawn as it goes; anywhere
// else (a log, a pipe) one line as each pass starts. Each pass is counted
// against the most the render can take, and once one has run, the time a
// pass takes and the most the rest can take are estimated from it.
// Nothing with --quiet.
class Progress
{
public:
    explicit Progress(bool enabled) : shown(enabled), bar(enabled && isatty(STDERR_FILENO) != 0) {}

    // The render may take `passes` more than it was told so far.
    void allowMore(int passes) { most += passes; }

    void start(const juce::String& what, juce::int64 frames)
    {
        total = std::max<juce::int64>(1, frames);
        most = std::max(most, ++passes);
        label = "pass " + juce::String(passes) + " of at most " + juce::String(most) + ": " + what;
        if (const auto perPass = secondsPerPass(); perPass > 0.0)
            label << " (about " << clockText(std::llround(perPass)) << " a pass, at most "
                  << clockText(std::llround(perPass * (most - passes + 1))) << " left)";
        percent = -1;
        started = juce::Time::getMillisecondCounterHiRes();
        if (shown && !bar)
            std::cerr << label << std::endl;
        update(0);
    }

    void update(juce::int64 done)
    {
        const auto now = static_cast<int>(100 * done / total);
        if (!bar || now == percent)
            return;
        percent = now;
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(width - filled), ' ') << "] "
                  << juce::String(percent).paddedLeft(' ', 3) << "% " << label << std::flush;
    }

    // Clears the bar, before anything else is written.
    void finish()
    {
        if (bar && percent >= 0)
            std::cerr << "\r" << std::string(static_cast<size_t>(width + 8 + label.length()), ' ')
                      << "\r" << std::flush;
        percent = -1;
        spentSeconds += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        ++finished;
    }

private:
    double secondsPerPass() const { return finished > 0 ? spentSeconds / finished : 0.0; }

    static constexpr int width = 30;
    bool shown, bar;
    int passes = 0, finished = 0, most = 0;
    double started = 0.0, spentSeconds = 0.0;
    juce::String label;
    juce::int64 total = 1;
    int percent = -1;
};

// The audio a render reads: a file, or the built-in demo signal.
struct Source
{
    std::unique_ptr<SoundFileReader> reader; // none: the demo
    juce::String name = "built-in demo signal";
    int channels = demoChannels;
    double sampleRate = demoSampleRate;
    juce::int64 frames = demoFrames;
};

// One pass of the source through the processor, measuring both ends and
// handing what comes out to `writer` (if any). The input is followed by as
// many frames of silence as the latency, so the whole stream comes out. As
// a DAW's export does, its first `latency` frames are then dropped, so the
// output lines up with the input and is exactly as long; with the latency
// kept, the whole raw stream is written.
//
// A lossy stream's decoded audio may fall short of the length its header
// gives: the figures say how many frames the input had.
struct Pass
{
    int blockSize = 512;
    bool keepLatency = false;
    SoundFileWriter* writer = nullptr; // none: only measured
    RenderPlot* plot = nullptr;        // none: nothing drawn
    LoudnessMeter::TruePeak truePeak = LoudnessMeter::TruePeak::measure;
    bool meterInput = true;
    float afterGain = 1.0f; // a gain after the plug-in
};

void openSource(const juce::File& input, Source& source);

// A processor set up with the settings, with what a target search chose
// (the clip amount, HQ, the output trim) over them, prepared for the source.
std::unique_ptr<QuorvelAudioProcessor> makeProcessor(const Settings& settings, const Source& source,
                                                     int blockSize, const Chosen& chosen = {});

PassFigures runPass(const Pass& pass, const Source& source, QuorvelAudioProcessor& processor,
                    Progress& progress);

// A pass at the options' block size, with their way with the latency.
Pass passFor(const RenderOptions& options);

// A pass shown in the progress as `what`; the source then holds the length
// its input really had.
PassFigures runShownPass(const Pass& pass, Source& source, QuorvelAudioProcessor& processor,
                         Progress& progress, const juce::String& what);

// The written file as a listener's decoder gives it back, measured as the
// pass measures its output (and drawn, where there is a plot): every figure
// of the output is then one of the delivered file.
// Shown in the progress as `what`.
void measureDecoded(const juce::File& written, const juce::File& output, PassFigures& figures,
                    RenderPlot* plot, Progress& progress, const juce::String& what);
