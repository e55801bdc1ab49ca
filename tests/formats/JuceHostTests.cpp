// Hosts the built VST3 and LV2 bundles through JUCE's own plug-in hosting,
// independently of the wrappers that built them: identity, parameters, state
// and audio, compared with the render tool's output for the same settings.

#include "Vst3PresetFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String identifier;
    juce::String expectedParameters; // the six of the plug-in, plus what the format adds
};

std::vector<HostedFormat> hostedFormats()
{
    return {
        {"VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); },
         juce::File(QUORVEL_VST3_BUNDLE).getFullPathName(),
         "Quality, Input Gain, Output Gain, Clip, Clip Curve, Clip Bypass, Bypass"},
        {"LV2",
         []
         {
             auto format = std::make_unique<juce::LV2PluginFormat>();
             format->searchPathsForPlugins(
                 juce::FileSearchPath(juce::File(QUORVEL_LV2_FOLDER).getFullPathName()), false,
                 false);
             return format;
         },
         // JUCE's LV2 host lists the control ports in their order and shows
         // the "enabled" port as its bypass.
         QUORVEL_LV2_URI,
         "Quality, Input Gain, Output Gain, Clip, Clip Curve, Clip Bypass, Bypass"},
    };
}

const char* const parameterNames[] = {"Quality", "Input Gain", "Output Gain",
                                      "Clip",    "Clip Curve", "Clip Bypass"};

class JuceHost : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        format = GetParam().create();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, GetParam().identifier);
        ASSERT_EQ(found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(description, 48000.0, 512, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance,
                                                         const juce::String& name)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(100) == name)
                return parameter;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

std::string formatName(const testing::TestParamInfo<HostedFormat>& info)
{
    return info.param.name;
}
} // namespace

TEST_P(JuceHost, DescribesThePlugIn)
{
    EXPECT_EQ(description.name, QUORVEL_PRODUCT_NAME);
    EXPECT_EQ(description.manufacturerName, QUORVEL_COMPANY_NAME);
    EXPECT_EQ(description.pluginFormatName, GetParam().name);
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
    if (juce::String(GetParam().name) == "VST3")
    {
        EXPECT_EQ(description.version, QUORVEL_VERSION);
        EXPECT_EQ(description.category, QUORVEL_VST3_CATEGORY);
    }
}

TEST_P(JuceHost, ListsTheParametersInOrder)
{
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    juce::StringArray names;
    for (auto* parameter : instance->getParameters())
        names.add(parameter->getName(100));
    EXPECT_EQ(names.joinIntoString(", "), GetParam().expectedParameters);

    // VST3 carries the plug-in's own text forms; LV2 hosts format values themselves.
    auto* clip = parameterNamed(*instance, "Clip");
    ASSERT_NE(clip, nullptr);
    if (juce::String(GetParam().name) == "VST3")
        EXPECT_EQ(clip->getText(0.5f, 10), "7.50");
}

TEST_P(JuceHost, StateMovesBetweenInstancesAndAudioMatchesTheRenderTool)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quorvel-host-test", "");
    ASSERT_TRUE(folder.createDirectory());
    const auto input = folder.getChildFile("in.wav");
    const auto rendered = folder.getChildFile("rendered.wav");

    const int frames = 24000;
    juce::AudioBuffer<float> signal(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        signal.setSample(0, i, 1.4f * std::sin(0.031f * static_cast<float>(i)));
        signal.setSample(1, i, 0.9f * std::sin(0.11f * static_cast<float>(i)));
    }
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(input.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(signal, 0, frames);
    }

    juce::ChildProcess render;
    ASSERT_TRUE(render.start(juce::StringArray{
        QUORVEL_RENDER_TOOL, "-q", input.getFullPathName(), "-o", rendered.getFullPathName(),
        "--set", "clip=9", "--set", "clipCurve=30", "--set", "output=-1.5", "--block", "512"}));
    render.readAllProcessOutput();
    ASSERT_TRUE(render.waitForProcessToFinish(60000));
    ASSERT_EQ(render.getExitCode(), 0u);

    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    // Plain values set through the normalised ranges of the hosted parameters,
    // once prepared: JUCE's LV2 host makes a new instance in prepareToPlay
    // from the ports as they stand, and a parameter reaches its port only
    // in the next block, as automation does.
    instance->setPlayConfigDetails(2, 2, 48000.0, 512);
    instance->prepareToPlay(48000.0, 512);
    parameterNamed(*instance, "Clip")->setValueNotifyingHost(9.0f / 15.0f);
    parameterNamed(*instance, "Clip Curve")->setValueNotifyingHost(0.30f);
    parameterNamed(*instance, "Output Gain")->setValueNotifyingHost((20.0f - 1.5f) / 40.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    instance->processBlock(block, midi);
    instance->releaseResources();

    juce::MemoryBlock state;
    instance->getStateInformation(state);
    auto copy = instantiate();
    ASSERT_NE(copy, nullptr);
    copy->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    // The restored copy plays: half a second of silence lets every ramp
    // settle (and an LV2 plug-in report its restored values back to the host),
    // then the signal goes through in host blocks.
    copy->setPlayConfigDetails(2, 2, 48000.0, 512);
    copy->prepareToPlay(48000.0, 512);
    for (int i = 0; i < 48; ++i)
    {
        block.clear();
        copy->processBlock(block, midi);
    }
    for (const auto* name : parameterNames)
        EXPECT_NEAR(parameterNamed(*copy, name)->getValue(),
                    parameterNamed(*instance, name)->getValue(), 1e-6f)
            << name;
    EXPECT_NEAR(parameterNamed(*copy, "Clip")->getValue(), 0.6f, 1e-6f);
    juce::AudioBuffer<float> output(signal);
    for (int start = 0; start < frames; start += 512)
    {
        const int n = std::min(512, frames - start);
        juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), 2, start, n);
        copy->processBlock(piece, midi);
    }
    copy->releaseResources();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(rendered));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> expected(2, frames);
    reader->read(&expected, 0, frames, 0, true, true);

    float largestDifference = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            largestDifference =
                std::max(largestDifference,
                         std::abs(output.getSample(channel, i) - expected.getSample(channel, i)));
    EXPECT_LT(largestDifference, 1e-6f);

    EXPECT_GT(output.getMagnitude(0, frames), 0.5f);

    folder.deleteRecursively();
}

// The factory bank as JUCE's hosting finds it: a VST3 preset file read by
// JUCE's own preset reader gives back the component state the file holds;
// the LV2 presets are the plug-in's programs, and choosing one sets its values.
TEST_P(JuceHost, ReadsTheFactoryPresets)
{
    std::vector<juce::File> files;
    for (const auto& file : juce::File(QUORVEL_VST3_PRESETS)
                                .findChildFiles(juce::File::findFiles, false, "*.vstpreset"))
        files.push_back(file);
    ASSERT_GE(files.size(), 8u);
    auto instance = instantiate();
    ASSERT_NE(instance, nullptr);

    if (juce::String(GetParam().name) == "LV2")
    {
        juce::StringArray programs, bank;
        for (int i = 0; i < instance->getNumPrograms(); ++i)
            programs.add(instance->getProgramName(i));
        const int drumBus = programs.indexOf("Drum Bus Clip");
        ASSERT_GE(drumBus, 0);
        instance->setCurrentProgram(drumBus);
        for (const auto& file : files)
            bank.add(file.getFileNameWithoutExtension());
        programs.sort(false);
        bank.sort(false);
        EXPECT_EQ(programs, bank);
        EXPECT_NEAR(parameterNamed(*instance, "Clip")->getValue(), 4.0f / 15.0f, 1e-6f);
        EXPECT_NEAR(parameterNamed(*instance, "Clip Curve")->getValue(), 0.85f, 1e-6f);
        return;
    }

    // JUCE hands its VST3 client to the visitor for the call's length.
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor(const std::vector<juce::File>& presetFiles) : files(presetFiles) {}

        void visitVST3Client(const VST3Client& client) override
        {
            visited = true;
            for (const auto& file : files)
            {
                SCOPED_TRACE(file.getFileName());
                juce::MemoryBlock bytes;
                ASSERT_TRUE(file.loadFileAsData(bytes));
                ASSERT_TRUE(client.setPreset(bytes));
                const auto ours = parse(bytes);
                const auto juces = parse(client.getPreset());
                ASSERT_TRUE(ours.has_value() && juces.has_value());
                EXPECT_EQ(juces->classId, ours->classId);
                EXPECT_EQ(juces->chunks.at("Comp"), ours->chunks.at("Comp"));
            }
        }

        static std::optional<vst3_preset::File> parse(const juce::MemoryBlock& bytes)
        {
            const auto* data = static_cast<const char*>(bytes.getData());
            return vst3_preset::parse({data, data + bytes.getSize()});
        }

        const std::vector<juce::File>& files;
        bool visited = false;
    } visitor(files);
    instance->getExtensions(visitor);
    EXPECT_TRUE(visitor.visited);
}

INSTANTIATE_TEST_SUITE_P(Formats, JuceHost, testing::ValuesIn(hostedFormats()), formatName);
