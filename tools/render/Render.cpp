#include "Render.h"

#include "AudioFileGuard.h"
#include "Loudness.h"

#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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

struct ChannelStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 overFullScale = 0;

    void add(const float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float magnitude = std::abs(samples[i]);
            peak = std::max(peak, magnitude);
            sumOfSquares += static_cast<double>(samples[i]) * samples[i];
            overFullScale += magnitude > 1.0f ? 1 : 0;
        }
    }
};

juce::String decibels(double gain)
{
    if (gain <= 0.0)
        return "   -inf dBFS";
    const auto db = juce::Decibels::gainToDecibels(gain, -999.0);
    return ((db >= 0.0 ? "+" : "") + juce::String(db, 2)).paddedLeft(' ', 7) + " dBFS";
}

// A figure with one decimal and its unit, "-inf" for silence.
juce::String tenths(double value, const char* unit)
{
    return (std::isfinite(value) ? juce::String(value, 1) : juce::String("-inf")) + " " + unit;
}

// A JSON number, or null for silence (JSON has no infinity).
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
        const double rms = frames > 0 ? std::sqrt(channel.sumOfSquares / frames) : 0.0;
        entry->setProperty("peakDbfs", jsonNumber(juce::Decibels::gainToDecibels(
                                           static_cast<double>(channel.peak), -HUGE_VAL)));
        entry->setProperty("rmsDbfs", jsonNumber(juce::Decibels::gainToDecibels(rms, -HUGE_VAL)));
        channels.add(juce::var(entry));
        overs += channel.overFullScale;
    }
    object->setProperty("channels", channels);
    object->setProperty("samplesOverFullScale", overs);
    return juce::var(object);
}

bool isAnyOf(const juce::String& text, std::initializer_list<const char*> words)
{
    for (const auto* word : words)
        if (text.equalsIgnoreCase(word))
            return true;
    return false;
}

void applyParameter(QuorvelAudioProcessor& processor, const juce::String& id,
                    const juce::String& text)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    if (parameter == nullptr)
        fail("unknown parameter '" + id + "' (known: " + parameterIds() + ")", renderUsageError);

    if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr)
    {
        const bool on = isAnyOf(text, {"on", "true", "1"});
        if (!on && !isAnyOf(text, {"off", "false", "0"}))
            fail("value for " + id + " must be on or off, got '" + text + "'", renderUsageError);
        parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
        return;
    }

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod(utf8.c_str(), &end);
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || !std::isfinite(value))
        fail("value for " + id + " must be a number, got '" + text + "'", renderUsageError);

    const auto& range = parameter->getNormalisableRange();
    if (value < range.start || value > range.end)
        fail("value for " + id + " must be from " + juce::String(range.start) + " to " +
                 juce::String(range.end) + " " + parameter->getLabel() + ", got " + text,
             renderUsageError);

    parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(value)));
}

void loadState(QuorvelAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    if (!file.existsAsFile() || !file.loadFileAsData(blob))
        fail("cannot read state file '" + file.getFullPathName() + "'");

    const auto size = static_cast<int>(blob.getSize());
    if (readStateBlob(blob.getData(), size) == nullptr)
        fail("'" + file.getFullPathName() + "' is not a saved plug-in state");

    processor.setStateInformation(blob.getData(), size);
}

void replaceAtomically(const juce::File& target, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary(target);
    if (!temporary.getFile().replaceWithData(data.getData(), data.getSize()) ||
        !temporary.overwriteTargetFileWithTemporary())
        fail("cannot write '" + target.getFullPathName() + "'");
}

bool sameFile(const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const auto pathA = std::filesystem::path(a.getFullPathName().toStdString());
    const auto pathB = std::filesystem::path(b.getFullPathName().toStdString());
    return std::filesystem::equivalent(pathA, pathB, error) ||
           std::filesystem::weakly_canonical(pathA, error) ==
               std::filesystem::weakly_canonical(pathB, error);
}

std::unique_ptr<juce::AudioFormat> formatForOutput(const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    fail("cannot write '" + file.getFileName() + "': use a .wav, .aif, .aiff or .flac name",
         renderUsageError);
}

class ProgressBar
{
public:
    ProgressBar(bool enabled, juce::int64 total) : show(enabled && total > 0), frames(total) {}

    void update(juce::int64 done)
    {
        const auto percent = static_cast<int>(100 * done / std::max<juce::int64>(1, frames));
        if (!show || percent == shown)
            return;
        shown = percent;
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(width - filled), ' ') << "] " << percent << "%"
                  << std::flush;
    }

    void finish()
    {
        if (show)
            std::cerr << "\r" << std::string(width + 8, ' ') << "\r" << std::flush;
    }

private:
    static constexpr int width = 40;
    bool show;
    juce::int64 frames;
    int shown = -1;
};

int render(const RenderOptions& options, std::ostream& out)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const bool demo = options.input == juce::File();
    GuardedReader opened;
    auto& reader = opened.reader;
    if (!demo)
    {
        if (!options.input.existsAsFile())
            fail("no such input file '" + options.input.getFullPathName() + "'");
        opened = openGuardedReader(options.input, formats);
        if (opened.damage.isNotEmpty())
            fail("'" + options.input.getFileName() + "' is damaged: " + opened.damage);
        if (reader == nullptr)
            fail("cannot read '" + options.input.getFullPathName() +
                 "': not a readable WAV, AIFF or FLAC file");
        if (reader->numChannels != 1 && reader->numChannels != 2)
            fail("'" + options.input.getFileName() + "' has " + juce::String(reader->numChannels) +
                 " channels; only mono and stereo are supported");
        // JUCE's WAV and AIFF readers decode only these; its AIFF reader
        // divides by the bytes per frame, which fewer than 8 bits make zero.
        const auto bits = reader->bitsPerSample;
        if (!readsFlac(*reader) && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            fail("'" + options.input.getFileName() + "' has " + juce::String(bits) +
                 "-bit samples; WAV and AIFF files are read at 8, 16, 24 or 32 bits");
        if (reader->lengthInSamples > plausibleFrames(*reader, options.input.getSize()))
            fail("'" + options.input.getFileName() + "' claims " +
                 juce::String(reader->lengthInSamples) + " frames, more than its " +
                 juce::String(options.input.getSize()) + " bytes can hold");
        if (!(reader->sampleRate >= minimumSampleRate && reader->sampleRate <= maximumSampleRate))
            fail("'" + options.input.getFileName() + "' has a sample rate of " +
                 juce::String(reader->sampleRate) + " Hz; supported are " +
                 juce::String(minimumSampleRate) + " to " + juce::String(maximumSampleRate) +
                 " Hz");
    }

    const auto output =
        options.output != juce::File()
            ? options.output
            : (demo ? juce::File::getCurrentWorkingDirectory().getChildFile("quorvel-demo.wav")
                    : options.input.getSiblingFile(options.input.getFileNameWithoutExtension() +
                                                   "-quorvel.wav"));
    if (!demo && sameFile(options.input, output))
        fail("the output '" + output.getFullPathName() + "' is the input; choose another name",
             renderUsageError);

    auto format = formatForOutput(output);
    const int bits = options.bitDepth != 0
                         ? options.bitDepth
                         : (dynamic_cast<juce::WavAudioFormat*>(format.get()) ? 32 : 24);
    if (!format->getPossibleBitDepths().contains(bits))
        fail(format->getFormatName() + " cannot be written at " + juce::String(bits) + " bits",
             renderUsageError);

    const int channels = demo ? demoChannels : static_cast<int>(reader->numChannels);
    const double sampleRate = demo ? demoSampleRate : reader->sampleRate;
    const juce::int64 totalFrames = demo ? demoFrames : reader->lengthInSamples;

    QuorvelAudioProcessor processor;
    if (options.loadState != juce::File())
        loadState(processor, options.loadState);
    for (const auto& id : options.parameters.getAllKeys())
        applyParameter(processor, id, options.parameters[id]);

    const auto layout = matchingBusesLayout(channels);
    if (!processor.setBusesLayout(layout))
        fail("the plug-in refused a " + juce::String(channels) + "-channel layout");

    processor.setRateAndBufferSizeDetails(sampleRate, options.blockSize);
    processor.prepareToPlay(sampleRate, options.blockSize);
    // As a DAW's export does: the first `latency` frames of the processed
    // stream are dropped and as many frames of silence follow the input, so
    // the output lines up with the input and is exactly as long.
    const int latency = options.keepLatency ? 0 : processor.getLatencySamples();
    const juce::int64 streamFrames = totalFrames + latency;

    juce::TemporaryFile temporary(output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            fail("cannot create '" + output.getFullPathName() + "'");
        writer.reset(format->createWriterFor(stream.get(), sampleRate,
                                             static_cast<unsigned int>(channels), bits, {}, 0));
        if (writer == nullptr)
            fail("cannot write " + format->getFormatName() + " at this rate or bit depth");
        stream.release(); // the writer owns it now
    }

    std::vector<ChannelStats> inputStats(static_cast<size_t>(channels));
    std::vector<ChannelStats> outputStats(static_cast<size_t>(channels));
    LoudnessMeter inputLoudness(channels, sampleRate);
    LoudnessMeter outputLoudness(channels, sampleRate);
    float highestActivity = 0.0f;

    juce::AudioBuffer<float> buffer(channels, options.blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress(!options.quiet && isatty(STDERR_FILENO) != 0, streamFrames);

    for (juce::int64 done = 0; done < streamFrames;)
    {
        const int n =
            static_cast<int>(std::min<juce::int64>(options.blockSize, streamFrames - done));
        buffer.setSize(channels, n, false, false, true);
        buffer.clear();
        // The part of this block that is input; the rest is the silence after it.
        const int fromInput = static_cast<int>(std::clamp<juce::int64>(totalFrames - done, 0, n));
        if (fromInput > 0)
        {
            juce::AudioBuffer<float> inputPart(buffer.getArrayOfWritePointers(), channels, 0,
                                               fromInput);
            if (demo)
                writeDemoSignal(inputPart, done, fromInput);
            else if (!reader->read(&inputPart, 0, fromInput, done, true, true))
                fail("reading '" + options.input.getFileName() + "' failed");
            else if (opened.stream->lostItsPlace())
                fail("'" + options.input.getFileName() +
                     "' is damaged: its audio breaks off before frame " + juce::String(done) +
                     " of the " + juce::String(totalFrames) + " it claims");
            for (int channel = 0; channel < channels; ++channel)
                inputStats[static_cast<size_t>(channel)].add(buffer.getReadPointer(channel),
                                                             fromInput);
            inputLoudness.add(buffer, 0, fromInput);
        }

        processor.processBlock(buffer, midi);
        highestActivity = std::max(highestActivity, processor.getClipActivity());

        // The frames still within the latency are not written.
        const int skip = static_cast<int>(std::clamp<juce::int64>(latency - done, 0, n));
        if (n > skip)
        {
            for (int channel = 0; channel < channels; ++channel)
                outputStats[static_cast<size_t>(channel)].add(buffer.getReadPointer(channel, skip),
                                                              n - skip);
            outputLoudness.add(buffer, skip, n - skip);
            if (!writer->writeFromAudioSampleBuffer(buffer, skip, n - skip))
                fail("writing '" + output.getFullPathName() + "' failed");
        }
        done += n;
        progress.update(done);
    }
    progress.finish();
    processor.releaseResources();

    writer.reset(); // flushes and closes the temporary file
    if (!temporary.overwriteTargetFileWithTemporary())
        fail("cannot move the result into '" + output.getFullPathName() + "'");

    if (options.saveState != juce::File())
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        replaceAtomically(options.saveState, state);
    }

    const auto source = demo ? juce::String("built-in demo signal") : options.input.getFileName();
    const auto in = inputLoudness.figures();
    const auto done = outputLoudness.figures();
    const double change = done.integratedLufs - in.integratedLufs;
    if (options.json)
    {
        auto* summary = new juce::DynamicObject();
        summary->setProperty("source", source);
        summary->setProperty("outputFile", output.getFullPathName());
        summary->setProperty("channels", channels);
        summary->setProperty("sampleRate", sampleRate);
        summary->setProperty("frames", totalFrames);
        summary->setProperty("block", options.blockSize);
        summary->setProperty("latencyCompensated", latency);
        summary->setProperty("input", jsonFigures(in, inputStats, totalFrames));
        summary->setProperty("output", jsonFigures(done, outputStats, totalFrames));
        summary->setProperty("loudnessChangeLu", jsonNumber(change));
        summary->setProperty("highestClipActivity", highestActivity);
        out << juce::JSON::toString(juce::var(summary), true) << "\n";
        return renderSucceeded;
    }

    out << "source: " << source << ", " << channels << " ch, " << sampleRate << " Hz, "
        << totalFrames << " frames, block " << options.blockSize << "\n";
    out << "               peak              RMS\n";
    const char* names[] = {"L", "R"};
    for (const auto* stage : {"in ", "out"})
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto& stats =
                (stage[0] == 'i' ? inputStats : outputStats)[static_cast<size_t>(channel)];
            const double rms = totalFrames > 0 ? std::sqrt(stats.sumOfSquares / totalFrames) : 0.0;
            out << stage << " " << (channels == 1 ? "M" : names[channel]) << "   "
                << decibels(stats.peak) << "   " << decibels(rms) << "\n";
        }

    juce::int64 overs = 0;
    for (const auto& stats : outputStats)
        overs += stats.overFullScale;
    out << "output samples over full scale: " << overs << "\n";
    out << "highest clip activity: " << juce::String(highestActivity, 4) << "\n";
    out << "loudness   integrated      range    sample peak     true peak\n";
    for (const auto& [stage, figures] : {std::pair{"in ", in}, {"out", done}})
        out << stage << juce::String(tenths(figures.integratedLufs, "LUFS")).paddedLeft(' ', 18)
            << juce::String(tenths(figures.rangeLu, "LU")).paddedLeft(' ', 11)
            << juce::String(tenths(figures.samplePeakDbfs, "dBFS")).paddedLeft(' ', 15)
            << juce::String(tenths(figures.truePeakDbtp, "dBTP")).paddedLeft(' ', 14) << "\n";
    out << "change: "
        << (std::isfinite(change) ? (change >= 0.0 ? "+" : "") + juce::String(change, 1)
                                  : juce::String("n/a"))
        << " LU at " << tenths(done.truePeakDbtp, "dBTP") << "\n";
    out << "wrote " << output.getFullPathName() << "\n";
    return renderSucceeded;
}
} // namespace

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        return render(options, out);
    }
    catch (const RenderError& error)
    {
        err << "quorvel-render: error: " << error.message << "\n";
        return error.code;
    }
}
