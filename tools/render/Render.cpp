#include "Render.h"

#include "OutputFiles.h"
#include "Passes.h"
#include "Plot.h"
#include "RenderError.h"
#include "RenderSettings.h"
#include "Search.h"
#include "SoundFile.h"
#include "Summary.h"
#include "Targets.h"
#include "TruePeak.h"

#include "processor/ClipCurve.h"
#include "processor/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
// How often a lossy output is encoded at most, each time with more room
// for what the codec added to its peaks: once or twice is usually enough.
constexpr int maximumEncodings = 4;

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
    // A search for each HQ it tries, the render, and the decoding of a lossy
    // file; as many again for each encoding or correction more.
    const auto hqs = static_cast<int>(hqsSearched(options, settings).size());
    const int passesPerRound = mostSearchPasses({options.targetLufs, options.truePeakMax}) * hqs +
                               1 + (format.lossy ? 1 : 0);
    progress.allowMore(passesPerRound);
    if (format.lossy && options.targetLufs.has_value() && options.truePeakMax.has_value())
    {
        progress.allowMore(2 * hqs); // each HQ encoded, then decoded
        refuseWhatTheCodecRulesOut(search, destination);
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
        if (options.plot != juce::File())
            rendered.plot.emplace(source.frames, source.sampleRate);
        auto pass = passFor(options);
        pass.writer = writer.get();
        pass.plot = rendered.plot.has_value() ? &*rendered.plot : nullptr;
        pass.afterGain = juce::Decibels::decibelsToGain(rendered.chosen.afterGainDb, -1000.0f);
        summary.figures = runShownPass(pass, source, processor, progress,
                                       "rendering to " + destination.output.getFileName());
        processor.releaseResources();
        if (!writer->close())
            fail(writer->failure());
        if (format.lossy)
        {
            measureDecoded(file, destination.output, summary.figures,
                           rendered.plot.has_value() ? &*rendered.plot : nullptr, progress,
                           "measuring the decoded " + format.name);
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
