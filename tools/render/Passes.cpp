#include "Passes.h"

#include "RenderError.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
// How far a lossy stream's decoded audio may fall short of the length its
// container states: Vorbis's largest block, more than MP3's or Opus's
// framing and delay, or a hundredth of it, as far as an MP3's length
// estimated from its bit rate misses (a tag or a stray frame counts).
juce::int64 lengthEstimateSlack(juce::int64 stated)
{
    constexpr juce::int64 codecFraming = 8192;
    return std::max(codecFraming, stated / 100);
}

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

// A value in the parameters' 0.01 dB steps, halves away from zero (the
// product of a float and 100 is exact in a double).
float inHundredths(float value)
{
    return static_cast<float>(std::round(static_cast<double>(value) * 100.0) / 100.0);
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
} // namespace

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

// A processor set up with the settings, with what a target search chose
// (the clip amount, HQ, the output trim) over them, prepared for the source.
std::unique_ptr<QuorvelAudioProcessor> makeProcessor(const Settings& settings, const Source& source,
                                                     int blockSize, const Chosen& chosen)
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

// The written file as a listener's decoder gives it back, measured as the
// pass measures its output (and drawn, where there is a plot): every figure
// of the output is then one of the delivered file.
Pass passFor(const RenderOptions& options)
{
    Pass pass;
    pass.blockSize = options.blockSize;
    pass.keepLatency = options.keepLatency;
    return pass;
}

PassFigures runShownPass(const Pass& pass, Source& source, QuorvelAudioProcessor& processor,
                         Progress& progress, const juce::String& what)
{
    progress.start(what, source.frames + processor.getLatencySamples());
    auto figures = runPass(pass, source, processor, progress);
    source.frames = figures.inputFrames;
    progress.finish();
    return figures;
}

void measureDecoded(const juce::File& written, const juce::File& output, PassFigures& figures,
                    RenderPlot* plot, Progress& progress, const juce::String& what)
{
    progress.start(what, figures.inputFrames);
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
    progress.finish();
}
