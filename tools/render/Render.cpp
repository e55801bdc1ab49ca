#include "Render.h"

#include "CheckedFile.h"
#include "PendingFiles.h"
#include "Plot.h"
#include "SoundFile.h"
#include "Summary.h"
#include "Targets.h"

#include "processor/ClipCurve.h"
#include "processor/FactoryBank.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
struct RenderError
{
    juce::String message;
    RenderExitCode code;
};

[[noreturn]] void fail(const juce::String& message, RenderExitCode code = renderFailed)
{
    throw RenderError{message, code};
}

constexpr double demoSampleRate = 48000.0;
// What audio files and plug-in hosts use; outside it a header is damaged.
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 768000.0;

// How far a lossy stream's decoded audio may fall short of the length its
// container states: Vorbis's largest block, more than MP3's or Opus's
// framing and delay, or a hundredth of it, as far as an MP3's length
// estimated from its bit rate misses (a tag or a stray frame counts).
juce::int64 lengthEstimateSlack(juce::int64 stated)
{
    constexpr juce::int64 codecFraming = 8192;
    return std::max(codecFraming, stated / 100);
}

constexpr int demoChannels = 2;
constexpr int demoFrames = 3 * 48000;

// Two sines swelling from -12 dBFS to +3.5 dBFS, so the clipper has work to do.
void writeDemoSignal(juce::AudioBuffer<float>& buffer, juce::int64 firstFrame, int n)
{
    const double frequencies[demoChannels] = {220.0, 330.0};
    for (int channel = 0; channel < demoChannels; ++channel)
        for (int i = 0; i < n; ++i)
        {
            const auto frame = static_cast<double>(firstFrame + i);
            const double amplitude = 0.25 + 1.25 * frame / demoFrames;
            const double phase =
                juce::MathConstants<double>::twoPi * frequencies[channel] * frame / demoSampleRate;
            buffer.setSample(channel, i, static_cast<float>(amplitude * std::sin(phase)));
        }
}

// A --set value as the parameter's normalised value, or the reason it is refused.
float normalisedValue(QuorvelAudioProcessor& processor, const juce::String& id,
                      const juce::String& text)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    const auto* record = recordOf(id);
    if (parameter == nullptr || record == nullptr)
        fail("unknown parameter '" + id + "' (known: " + parameterIds() + ")", renderUsageError);

    if (const auto value = valueFromText(*record, text, OutOfRange::refused))
        return parameter->convertTo0to1(*value);
    if (std::holds_alternative<BoolParameterInfo>(*record))
        fail("value for " + id + " must be on or off, got '" + text + "'", renderUsageError);
    if (!valueFromText(*record, text, OutOfRange::nearest).has_value())
        fail("value for " + id + " must be a number, got '" + text + "'", renderUsageError);
    const auto& range = parameter->getNormalisableRange();
    fail("value for " + id + " must be from " + juce::String(range.start) + " to " +
             juce::String(range.end) + " " + parameter->getLabel() + ", got " + text,
         renderUsageError);
}

juce::MemoryBlock readState(const juce::File& file)
{
    juce::MemoryBlock blob;
    if (!file.existsAsFile() || !file.loadFileAsData(blob))
        fail("cannot read state file '" + file.getFullPathName() + "'");
    if (readStateBlob(blob.getData(), static_cast<int>(blob.getSize())) == nullptr)
        fail("'" + file.getFullPathName() + "' is not a saved plug-in state");
    return blob;
}

// The plug-in's settings for a render, read and checked once: every
// processor of the render (a target search makes several) is set up from it.
struct Settings
{
    std::optional<juce::MemoryBlock> state; // restored first
    std::vector<std::pair<juce::String, float>>
        values;                // then a preset's and each --set, normalised
    float outputDb = 0.0f;     // the output gain they give
    bool hq = false;           // and HQ
    bool hqIsTheUsers = false; // HQ came from --set or a state

    void applyTo(QuorvelAudioProcessor& processor) const
    {
        if (state.has_value())
            processor.setStateInformation(state->getData(), static_cast<int>(state->getSize()));
        for (const auto& [id, normalised] : values)
            processor.valueTreeState.getParameter(id)->setValueNotifyingHost(normalised);
    }
};

Settings readSettings(const RenderOptions& options)
{
    Settings settings;
    QuorvelAudioProcessor probe;
    if (options.loadState != juce::File())
        settings.state = readState(options.loadState);
    if (const auto* preset = findFactoryPreset(options.preset))
        for (const auto& record : parameterRecords)
        {
            const auto* parameter = probe.valueTreeState.getParameter(idOf(record));
            settings.values.emplace_back(idOf(record),
                                         parameter->convertTo0to1(preset->valueOf(record)));
        }
    for (const auto& id : options.parameters.getAllKeys())
        settings.values.emplace_back(id, normalisedValue(probe, id, options.parameters[id]));
    settings.applyTo(probe);
    settings.outputDb = probe.valueTreeState.getRawParameterValue(outputInfo.id)->load();
    settings.hq = probe.currentSettings().quality != 0;
    settings.hqIsTheUsers = options.parameters.containsKey(qualityInfo.id) ||
                            options.loadState != juce::File() || options.preset.isNotEmpty();
    return settings;
}

// How far the output gain as set can move down and up within its range.
std::pair<double, double> trimRange(const Settings& settings)
{
    return {outputInfo.start - settings.outputDb, outputInfo.end - settings.outputDb};
}

// Where writing `file` lands: a symbolic link is written through, to the
// file it names (made if it is not there), and stays a link.
juce::File writtenThrough(const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path(file.getFullPathName().toStdString());
    // As many links in a chain as the system follows.
    for (int links = 0; links < 40 && fs::is_symlink(path, error); ++links)
    {
        const auto target = fs::read_symlink(path, error);
        if (error)
            break;
        path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
    }
    return juce::File(juce::String::fromUTF8(path.c_str()));
}

// A file that exists and may not be written: no write permission for
// anyone (which root, whom the system lets write anything, is held to as
// well), or none for this user.
bool isReadOnly(const juce::File& file)
{
    struct stat status
    {
    };
    const auto path = file.getFullPathName().toRawUTF8();
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path, W_OK) != 0;
}

// A file that appears under its name only once all of it is on the disk:
// until then it is written as a temporary beside it, which an interruption
// removes. A file it replaces keeps its permissions.
class PendingReplacement
{
public:
    explicit PendingReplacement(const juce::File& target)
        : temporary(writtenThrough(target)), pending(temporary.getFile())
    {
    }

    const juce::File& file() const { return temporary.getFile(); }

    void write(const juce::MemoryBlock& data)
    {
        if (juce::String why; !writeWholeFile(temporary.getFile(), data, why))
            fail("writing '" + temporary.getTargetFile().getFullPathName() + "' failed: " + why);
    }

    void replaceTarget()
    {
        struct stat existing
        {
        };
        if (::stat(temporary.getTargetFile().getFullPathName().toRawUTF8(), &existing) == 0)
            ::chmod(temporary.getFile().getFullPathName().toRawUTF8(), existing.st_mode & 07777);
        if (!temporary.overwriteTargetFileWithTemporary())
            fail("cannot move the result into '" + temporary.getTargetFile().getFullPathName() +
                 "'");
    }

private:
    juce::TemporaryFile temporary;
    PendingFiles::Scope pending;
};

// The same file, however named: the same path, one through `..` or a
// symbolic link, or a hard link to it.
bool sameFile(const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const auto pathA = std::filesystem::path(a.getFullPathName().toStdString());
    const auto pathB = std::filesystem::path(b.getFullPathName().toStdString());
    return std::filesystem::equivalent(pathA, pathB, error) ||
           std::filesystem::weakly_canonical(pathA, error) ==
               std::filesystem::weakly_canonical(pathB, error);
}

struct NamedFile
{
    const char* role;
    juce::File file; // none: not part of this render
};

// Nothing the render writes may be a file it reads, nor another file it
// writes: one would destroy the other.
void refuseClashes(const std::vector<NamedFile>& reads, const std::vector<NamedFile>& writes)
{
    for (auto written = writes.begin(); written != writes.end(); ++written)
    {
        const auto refuseSame = [&](const NamedFile& other, const char* relation)
        {
            if (other.file != juce::File() && sameFile(written->file, other.file))
                fail(juce::String(written->role) + " '" + written->file.getFullPathName() +
                         "' is " + relation + other.role + "; choose another name",
                     renderUsageError);
        };
        if (written->file == juce::File())
            continue;
        for (const auto& read : reads)
            refuseSame(read, "");
        for (auto other = writes.begin(); other != written; ++other)
            refuseSame(*other, "also ");
    }
}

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

void openSource(const juce::File& input, Source& source)
{
    source.name = input.getFileName();
    if (input.isDirectory())
        fail("'" + input.getFullPathName() + "' is a folder, not an audio file");
    if (!input.existsAsFile())
        fail("no such input file '" + input.getFullPathName() + "'");
    if (struct stat status{};
        ::stat(input.getFullPathName().toRawUTF8(), &status) == 0 && !S_ISREG(status.st_mode))
        fail("'" + input.getFullPathName() +
             "' is a pipe or a device, not a file: a render reads its input more than once");
    if (input.getSize() == 0)
        fail("'" + input.getFullPathName() + "' is empty");
    juce::String why;
    source.reader = SoundFileReader::open(input, why);
    const auto* reader = source.reader.get();
    if (reader == nullptr)
        fail("cannot read '" + input.getFullPathName() + "' as audio: " + why);
    if (reader->channels() != 1 && reader->channels() != 2)
        fail("'" + input.getFileName() + "' has " + juce::String(reader->channels()) +
             " channels; only mono and stereo are supported");
    // No file holds 2^40 frames (eight months at 48 kHz); the render's
    // arithmetic needs the room beyond.
    if (reader->frames() < 0 || reader->frames() > (juce::int64{1} << 40))
        fail("'" + input.getFileName() + "' is damaged: its header claims " +
             juce::String(reader->frames()) + " frames");
    if (reader->claimedFrames() > reader->frames())
        fail("'" + input.getFileName() + "' is damaged: its audio breaks off at frame " +
             juce::String(reader->frames()) + " of the " + juce::String(reader->claimedFrames()) +
             " it claims");
    if (reader->frames() == 0)
        fail("'" + input.getFileName() + "' holds no audio (0 frames): there is nothing to render");
    if (!(reader->sampleRate() >= minimumSampleRate && reader->sampleRate() <= maximumSampleRate))
        fail("'" + input.getFileName() + "' has a sample rate of " +
             juce::String(reader->sampleRate()) + " Hz; supported are " +
             juce::String(minimumSampleRate) + " to " + juce::String(maximumSampleRate) + " Hz");
    source.channels = reader->channels();
    source.sampleRate = reader->sampleRate();
    source.frames = reader->frames();
}

// A value in the parameters' 0.01 dB steps, halves away from zero (the
// product of a float and 100 is exact in a double).
float inHundredths(float value)
{
    return static_cast<float>(std::round(static_cast<double>(value) * 100.0) / 100.0);
}

void setPlain(QuorvelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// A processor set up with the settings, with what a target search chose
// (the clip amount, HQ, the output trim) over them, prepared for the source.
std::unique_ptr<QuorvelAudioProcessor> makeProcessor(const Settings& settings, const Source& source,
                                                     int blockSize, const Chosen& chosen = {})
{
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    settings.applyTo(*processor);
    if (chosen.clipDb.has_value())
        setPlain(*processor, clipInfo.id, inHundredths(*chosen.clipDb));
    if (chosen.hq.has_value())
        processor->valueTreeState.getParameter(qualityInfo.id)
            ->setValueNotifyingHost(*chosen.hq ? 1.0f : 0.0f);
    if (chosen.trimDb != 0.0f)
        setPlain(*processor, outputInfo.id, inHundredths(settings.outputDb + chosen.trimDb));

    if (!processor->setBusesLayout(matchingBusesLayout(source.channels)))
        fail("the plug-in refused a " + juce::String(source.channels) + "-channel layout");
    processor->setRateAndBufferSizeDetails(source.sampleRate, blockSize);
    processor->prepareToPlay(source.sampleRate, blockSize);
    return processor;
}

// NaN and infinite samples play as silence, as the chain plays them; they
// are counted, so that the summary can say so, and measured as silence.
juce::int64 silenceNonFinite(juce::AudioBuffer<float>& buffer, int n)
{
    juce::int64 replaced = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(samples[i]))
            {
                samples[i] = 0.0f;
                ++replaced;
            }
    }
    return replaced;
}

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

PassFigures runPass(const Pass& pass, const Source& source, QuorvelAudioProcessor& processor,
                    Progress& progress)
{
    const int channels = source.channels;
    auto& [blockSize, keepLatency, writer, plot, truePeak, meterInput, afterGain] = pass;
    juce::int64 inputFrames = source.frames;
    juce::int64 streamFrames = inputFrames + processor.getLatencySamples();
    const int latency = keepLatency ? 0 : processor.getLatencySamples();
    PassFigures figures;
    figures.inputChannels.resize(static_cast<size_t>(channels));
    figures.outputChannels.resize(static_cast<size_t>(channels));
    for (auto& stats : figures.outputChannels)
        stats.ceiling = processor.currentSettings().outputGain;
    LoudnessMeter inputLoudness(channels, source.sampleRate,
                                meterInput ? truePeak : LoudnessMeter::TruePeak::skip);
    LoudnessMeter outputLoudness(channels, source.sampleRate, truePeak);
    if (source.reader != nullptr && !source.reader->rewind())
        fail("cannot read '" + source.name + "' again from its start");

    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < streamFrames;)
    {
        int n = static_cast<int>(std::min<juce::int64>(blockSize, streamFrames - done));
        buffer.setSize(channels, n, false, false, true);
        buffer.clear();
        // The part of this block that is input; the rest is the silence after it.
        int fromInput = static_cast<int>(std::clamp<juce::int64>(inputFrames - done, 0, n));
        if (fromInput > 0)
        {
            juce::AudioBuffer<float> inputPart(buffer.getArrayOfWritePointers(), channels, 0,
                                               fromInput);
            if (source.reader == nullptr)
                writeDemoSignal(inputPart, done, fromInput);
            else if (const int got = source.reader->read(inputPart, fromInput); got < fromInput)
            {
                if (!source.reader->lengthIsEstimated() ||
                    inputFrames - (done + got) > lengthEstimateSlack(inputFrames))
                    fail("'" + source.name + "' is damaged: its audio breaks off at frame " +
                         juce::String(done + got) + " of the " + juce::String(inputFrames) +
                         " it claims");
                // The decoded audio is the length: the stream ends that much
                // earlier, the silence after the input (cleared above) follows.
                inputFrames = done + got;
                streamFrames = inputFrames + processor.getLatencySamples();
                fromInput = got;
                n = static_cast<int>(std::min<juce::int64>(n, streamFrames - done));
                buffer.setSize(channels, n, true, false, true);
            }
            figures.inputNonFinite += silenceNonFinite(buffer, fromInput);
            if (meterInput)
            {
                for (int channel = 0; channel < channels; ++channel)
                    figures.inputChannels[static_cast<size_t>(channel)].add(
                        buffer.getReadPointer(channel), fromInput);
                inputLoudness.add(buffer, 0, fromInput);
            }
            if (plot != nullptr)
                plot->addInput(buffer, 0, fromInput, done);
        }

        processor.processBlock(buffer, midi);
        if (afterGain != 1.0f)
            buffer.applyGain(afterGain);
        figures.highestActivity = std::max(figures.highestActivity, processor.getClipActivity());

        // The frames still within the latency are not written.
        const int skip = static_cast<int>(std::clamp<juce::int64>(latency - done, 0, n));
        if (n > skip)
        {
            for (int channel = 0; channel < channels; ++channel)
                figures.outputChannels[static_cast<size_t>(channel)].add(
                    buffer.getReadPointer(channel, skip), n - skip);
            outputLoudness.add(buffer, skip, n - skip);
            if (plot != nullptr)
            {
                plot->addOutput(buffer, skip, n - skip, done + skip - latency);
                plot->addActivity(done + skip - latency, n - skip, processor.getClipActivity());
            }
            if (writer != nullptr && !writer->write(buffer, skip, n - skip))
                fail(writer->failure());
        }
        done += n;
        progress.update(done);
    }
    figures.input = inputLoudness.figures();
    figures.output = outputLoudness.figures();
    figures.inputFrames = inputFrames;
    return figures;
}

// How often a lossy output is encoded at most, each time with more room
// for what the codec added to its peaks: once or twice is usually enough.
constexpr int maximumEncodings = 4;

// The written file as a listener's decoder gives it back, measured as the
// pass measures its output (and drawn, where there is a plot): every figure
// of the output is then one of the delivered file.
void measureDecoded(const juce::File& written, const juce::File& output, PassFigures& figures,
                    RenderPlot* plot)
{
    juce::String why;
    const auto reader = SoundFileReader::open(written, why);
    if (reader == nullptr)
        fail("cannot decode '" + output.getFullPathName() + "' again: " + why);
    LoudnessMeter meter(reader->channels(), reader->sampleRate());
    for (auto& stats : figures.outputChannels)
        stats = ChannelStats{{}, {}, {}, {}, {}, stats.ceiling};
    if (plot != nullptr)
        plot->restartOutput(reader->sampleRate());
    juce::AudioBuffer<float> buffer(reader->channels(), 4096);
    juce::int64 done = 0;
    for (int got; (got = reader->read(buffer, 4096)) > 0; done += got)
    {
        for (int channel = 0; channel < reader->channels(); ++channel)
            figures.outputChannels[static_cast<size_t>(channel)].add(buffer.getReadPointer(channel),
                                                                     got);
        meter.add(buffer, 0, got);
        if (plot != nullptr)
            plot->addOutput(buffer, 0, got, done);
    }
    figures.output = meter.figures();
}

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

juce::MemoryBlock drawPlot(const RenderPlot& plot, QuorvelAudioProcessor& processor,
                           const juce::String& source, const RenderSummary& summary)
{
    const auto& figures = summary.figures;
    const auto raw = [&processor](const char* id)
    { return processor.valueTreeState.getRawParameterValue(id)->load(); };
    const auto chain = processor.currentSettings();
    const RenderPlot::Settings settings{chain.drive, Dsp::kneeHalfWidth(chain.curve),
                                        !chain.clipBypassed, chain.inputGain, chain.outputGain};
    const double change = figures.output.integratedLufs - figures.input.integratedLufs;
    auto title = source + ": in " + tenths(figures.input.integratedLufs, "LUFS") + ", out " +
                 tenths(figures.output.integratedLufs, "LUFS") + " (" + signedTenths(change, "LU") +
                 " at " + tenths(figures.output.truePeakDbtp, "dBTP") + "), clip " +
                 juce::String(raw(clipInfo.id), 2) + " dB, curve " +
                 juce::String(raw(clipCurveInfo.id), 0) + (chain.quality != 0 ? ", HQ" : "");
    const float trim =
        summary.chosenTrimDb.value_or(0.0f) + summary.chosenAfterGainDb.value_or(0.0f);
    if (summary.chosenTrimDb.has_value())
        title << ", output trim " << signedTenths(trim, "dB");
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream(plot.draw(settings, title), png))
        fail("cannot draw the plot");
    return png.getMemoryBlock();
}

// A file the request names to be written: its folder must be there to take
// it, found before any audio is.
void checkWritable(const juce::File& named, const char* what)
{
    const auto file = writtenThrough(named);
    const auto folder = file.getParentDirectory();
    if (!folder.isDirectory())
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': there is no folder '" + folder.getFullPathName() + "'",
             renderUsageError);
    if (file.isDirectory())
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': it is a folder",
             renderUsageError);
    if (!folder.hasWriteAccess())
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': the folder is not writable",
             renderUsageError);
    if (isReadOnly(file))
        fail("cannot write " + juce::String(what) + " '" + named.getFullPathName() +
                 "': it is read-only",
             renderUsageError);
}

juce::File outputFor(const RenderOptions& options)
{
    const bool fromFile = options.input != juce::File();
    const auto named = options.input != juce::File()
                           ? options.input.getFileNameWithoutExtension() + "-quorvel.wav"
                           : juce::String("quorvel-demo.wav");
    if (options.outputIsFolder)
    {
        if (!options.output.isDirectory() && !options.output.createDirectory())
            fail("cannot make the folder '" + options.output.getFullPathName() + "'",
                 renderUsageError);
        return fromFile ? outputInFolder(options, options.input)
                        : options.output.getChildFile(named);
    }
    if (options.output != juce::File())
        return options.output;
    return fromFile ? options.input.getSiblingFile(named)
                    : juce::File::getCurrentWorkingDirectory().getChildFile(named);
}

// Where a render writes its audio and how, checked with every other file it
// names before any audio is read.
struct Destination
{
    juce::File output;
    OutputFormat format;
    WriteRequest request;
};

Destination checkFiles(const RenderOptions& options, Source& source)
{
    Destination destination;
    const auto& output = destination.output = outputFor(options);
    refuseClashes(
        {{"the input", options.input}, {"the state to load", options.loadState}},
        {{"the output", output}, {"the state", options.saveState}, {"the plot", options.plot}});

    if (options.input != juce::File())
        openSource(options.input, source);

    const auto& format = destination.format = outputFormatFor(output, options.bitDepth);
    if (format.error.isNotEmpty())
        fail(format.error, renderUsageError);
    if (options.quality.has_value() && !format.lossy)
        fail(format.name + " is lossless; --quality is for Ogg, Opus and MP3", renderUsageError);
    checkWritable(output, "the output");
    if (options.plot != juce::File())
        checkWritable(options.plot, "the plot");
    if (options.saveState != juce::File())
        checkWritable(options.saveState, "the state");

    auto& request = destination.request;
    request.sampleRate = source.sampleRate;
    request.channels = source.channels;
    request.frames = source.frames + 64; // with --keep-latency up to 49 frames more
    request.dither = options.dither.value_or(format.integerBits == 16);
    request.quality = options.quality;
    request.name = output.getFullPathName();
    return destination;
}

std::unique_ptr<SoundFileWriter> createWriter(const Destination& destination,
                                              const juce::File& file)
{
    juce::String why;
    auto writer = SoundFileWriter::create(file, destination.format, destination.request, why);
    if (writer == nullptr)
        fail(why);
    return writer;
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

// What rendered the audio: the processor as it ended, the plot it drew, and
// what a target search chose.
struct Rendered
{
    std::unique_ptr<QuorvelAudioProcessor> processor;
    std::optional<RenderPlot> plot;
    Chosen chosen;
};

// Renders the audio into `file`: the settings (with what a target search
// chooses, if there are targets) through the processor. A lossy output is
// then decoded and measured, as a listener hears it; when the codec has put
// its true peak over the ceiling, the search runs again with that much room.
Rendered renderAudio(const RenderOptions& options, const Settings& settings, Source& source,
                     const Destination& destination, const juce::File& file, RenderSummary& summary)
{
    const auto& format = destination.format;
    auto writer = createWriter(destination, file); // a name that cannot be written fails first
    Progress progress(!options.quiet);
    Search search{options, settings, source, progress};
    const bool targeted = options.targetLufs.has_value() || options.truePeakMax.has_value();
    Rendered rendered;
    LoudnessCorrection correction;
    // A search (two with HQ considered), the render, and the decoding of a
    // lossy file; as many again for each encoding or correction more.
    const bool bothHq =
        options.targetLufs.has_value() && options.truePeakMax.has_value() && !settings.hq;
    const int passesPerRound =
        mostSearchPasses({options.targetLufs, options.truePeakMax}) * (bothHq ? 2 : 1) + 1 +
        (format.lossy ? 1 : 0);
    progress.allowMore(passesPerRound);
    if (format.lossy && options.targetLufs.has_value() && options.truePeakMax.has_value())
    {
        std::vector<bool> hqs{settings.hq};
        if (bothHq)
            hqs.push_back(true);
        progress.allowMore(2 * static_cast<int>(hqs.size()));
        refuseWhatTheCodecRulesOut(search, destination, hqs);
    }
    for (int encoding = 1;; ++encoding)
    {
        if (targeted)
        {
            rendered.chosen = chooseSettings(search, summary);
            if (correction.db() != 0.0)
                rendered.chosen.setTrim(rendered.chosen.trimDb + rendered.chosen.afterGainDb +
                                            correction.db(),
                                        trimRange(settings));
        }
        rendered.processor = makeProcessor(settings, source, options.blockSize, rendered.chosen);
        auto& processor = *rendered.processor;
        progress.start("rendering to " + destination.output.getFileName(),
                       source.frames + processor.getLatencySamples());
        if (options.plot != juce::File())
            rendered.plot.emplace(source.frames, source.sampleRate);
        Pass pass;
        pass.blockSize = options.blockSize;
        pass.keepLatency = options.keepLatency;
        pass.writer = writer.get();
        pass.plot = rendered.plot.has_value() ? &*rendered.plot : nullptr;
        pass.afterGain = juce::Decibels::decibelsToGain(rendered.chosen.afterGainDb, -1000.0f);
        summary.figures = runPass(pass, source, processor, progress);
        source.frames = summary.figures.inputFrames;
        progress.finish();
        processor.releaseResources();
        if (!writer->close())
            fail(writer->failure());
        if (format.lossy)
        {
            progress.start("measuring the decoded " + format.name, source.frames);
            measureDecoded(file, destination.output, summary.figures,
                           rendered.plot.has_value() ? &*rendered.plot : nullptr);
            progress.finish();
            summary.outputMeasuredDecoded = true;
            const double over =
                summary.figures.output.truePeakDbtp -
                (options.truePeakMax.value_or(HUGE_VAL) - TruePeakMeter::worstUnderReadDb);
            if (over > 0.0)
            {
                if (encoding == maximumEncodings)
                    fail("the " + format.name + " encoder still puts the true peak " +
                         tenths(over, "dB") + " over --true-peak-max after " +
                         juce::String(maximumEncodings) +
                         " encodings; ask for a lower ceiling or a lossless format");
                // The codec's peaks move by a tenth of a dB or so with any
                // change to what it is given: each encoding leaves a tenth more.
                search.codecRoomDb += over + 0.1 * encoding;
                writer = createWriter(destination, file);
                progress.allowMore(passesPerRound);
                continue;
            }
        }
        if (!options.targetLufs.has_value() ||
            correction.reached(*options.targetLufs, summary.figures.output.integratedLufs,
                               options.truePeakMax.has_value()))
            break;
        writer = createWriter(destination, file);
        progress.allowMore(passesPerRound);
    }
    if (targeted)
    {
        summary.chosenClipDb = rendered.chosen.clipDb;
        summary.chosenTrimDb = rendered.chosen.trimDb;
        if (rendered.chosen.afterGainDb != 0.0f)
            summary.chosenAfterGainDb = rendered.chosen.afterGainDb;
    }
    return rendered;
}

// The state and the plot written beside the audio, each complete before
// any replaces its namesake; `commit` then puts every file under its name.
// A render that fails before that leaves all of them as they were.
class PendingFileSet
{
public:
    PendingFileSet(const RenderOptions& options, const Rendered& rendered,
                   PendingReplacement& audio, const RenderSummary& summary)
        : audio(audio)
    {
        if (options.saveState != juce::File())
        {
            juce::MemoryBlock blob;
            rendered.processor->getStateInformation(blob);
            state.emplace(options.saveState).write(blob);
        }
        if (rendered.plot.has_value())
            picture.emplace(options.plot)
                .write(drawPlot(*rendered.plot, *rendered.processor, summary.source, summary));
    }

    void commit()
    {
        audio.replaceTarget();
        for (auto* written : {&state, &picture})
            if (written->has_value())
                (*written)->replaceTarget();
    }

private:
    PendingReplacement& audio;
    std::optional<PendingReplacement> state, picture;
};

// What the summary says of the settings the render ended with.
void describeSettings(QuorvelAudioProcessor& processor, RenderSummary& summary)
{
    for (const auto& record : parameterRecords)
    {
        auto* parameter = processor.valueTreeState.getParameter(idOf(record));
        const auto plain = parameter->convertFrom0to1(parameter->getValue());
        const bool isSwitch = std::holds_alternative<BoolParameterInfo>(record);
        summary.settings.push_back(
            {idOf(record),
             isSwitch ? juce::var(plain >= 0.5f)
                      : juce::var(std::round(static_cast<double>(plain) * 100.0) / 100.0),
             (parameter->getCurrentValueAsText() + " " + parameter->getLabel()).trimEnd()});
    }
}

int render(const RenderOptions& options, std::ostream& out, RenderSummary& summary)
{
    Source source;
    const auto destination = checkFiles(options, source);
    const auto settings = readSettings(options);
    PendingReplacement audio(destination.output);
    summary.source = source.name;
    const auto rendered =
        renderAudio(options, settings, source, destination, audio.file(), summary);
    summary.latencyCompensated = options.keepLatency ? 0 : rendered.processor->getLatencySamples();
    PendingFileSet files(options, rendered, audio, summary);

    describeSettings(*rendered.processor, summary);
    const auto& format = destination.format;
    summary.outputFile = destination.output.getFullPathName();
    summary.channels = source.channels;
    summary.sampleRate = source.sampleRate;
    summary.outputSampleRate = carriedRate(format, source.sampleRate);
    summary.frames = source.frames;
    summary.block = options.blockSize;
    summary.output = {format.name,
                      format.lossy ? 0 : (format.integerBits > 0 ? format.integerBits : 32),
                      !format.lossy && format.integerBits == 0,
                      destination.request.dither && format.integerBits > 0};
    summary.targets = {options.targetLufs, options.truePeakMax};
    if (options.json)
        printJsonSummary(out, summary);
    else
        printSummary(out, summary);
    // A report that cannot be written (a full disk, a closed pipe) fails the
    // render before any file is replaced.
    if (!out.flush())
        fail("cannot write the report: " + juce::String(std::strerror(errno)));
    files.commit();
    return renderSucceeded;
}
} // namespace

void listFactoryPresets(std::ostream& out)
{
    int width = 0;
    for (const auto& preset : factoryBank)
        width = std::max(width, juce::String(preset.name).length());
    // Two spaces at least between the columns, which no name holds.
    for (const auto& preset : factoryBank)
        out << juce::String(preset.name).paddedRight(' ', width + 2) << preset.description << "\n";
}

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err,
              RenderSummary* summary)
{
    try
    {
        RenderSummary measured;
        const int code = render(options, out, measured);
        if (summary != nullptr)
            *summary = measured;
        return code;
    }
    catch (const RenderError& error)
    {
        err << "quorvel-render: error: " << error.message << "\n";
        return error.code;
    }
}
