// The render tool renders as a host plays: the audio that comes out, in
// every format it reads and writes, and the settings that make it.

#include "ParameterTexts.h"
#include "render/RenderToolFixture.h"

#include "processor/ClipCurve.h"
#include "processor/FactoryBank.h"

#include <cmath>
#include <limits>

using namespace render_tests;

TEST_F(RenderTool, RendersTheDemoWithoutAnyInput)
{
    const auto result = run({"--quiet", "-o", path("demo.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.contains("built-in demo signal"));
    EXPECT_TRUE(result.output.contains("highest clip activity"));

    double rate = 0.0;
    const auto audio = readAudio(file("demo.wav"), &rate);
    EXPECT_EQ(rate, 48000.0);
    EXPECT_EQ(audio.getNumChannels(), 2);
    EXPECT_EQ(audio.getNumSamples(), 3 * 48000);
    EXPECT_LE(peakOf(audio), 1.0f);
    EXPECT_GT(peakOf(audio), 0.99f);
}

TEST_F(RenderTool, ARealFileComesOutAsTheCurvePredicts)
{
    // A 1 kHz sine at 0.9 full scale, driven 6 dB into curve 50 (knee 0.5):
    // every output sample is softClip(0.9 sin * 10^(6/20), 0.5) from the
    // first, since settings made before playback apply without a ramp.
    const double rate = 44100.0;
    const auto input = makeSignal(2, 20000, sine(1000.0, rate, 0.9f));
    writeAudio(file("in.wav"), input, rate);

    const auto result = run({path("in.wav"), "-o", path("out.wav"), "--set", "clip=6", "--set",
                             "clipCurve=50", "--block", "333", "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const auto output = readAudio(file("out.wav"));
    ASSERT_EQ(output.getNumSamples(), input.getNumSamples());
    const float drive = juce::Decibels::decibelsToGain(6.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(output.getSample(channel, i),
                        Dsp::softClip(drive * input.getSample(channel, i), 0.5f), 1e-6f)
                << "channel " << channel << " frame " << i;

    // The summary reports the full-scale-relative figures of both ends.
    EXPECT_TRUE(result.output.contains("in  L     -0.92 dBFS     -3.93 dBFS")) << result.output;
    EXPECT_TRUE(result.output.contains("output samples over full scale: 0"));
}

TEST_F(RenderTool, ABypassedRenderIsTheInputFromTheFirstSample)
{
    // A sweep peaking at -3 dBFS with 6 dB of drive waiting: with the clip
    // stage bypassed from the start, nothing of it reaches the output.
    for (const auto& [rate, block] :
         {std::pair<double, const char*>{44100.0, "64"}, {48000.0, "512"}, {96000.0, "333"}})
    {
        SCOPED_TRACE(rate);
        const auto input = makeSignal(
            2, 9600,
            [rate = rate](int, int i)
            {
                const double t = i / rate;
                return 0.708f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi *
                                                            (50.0 + 4000.0 * t) * t));
            });
        const auto in = file(juce::String(rate) + ".wav");
        const auto out = file(juce::String(rate) + "-out.wav");
        writeAudio(in, input, rate);
        const auto result = run({in.getFullPathName(), "-o", out.getFullPathName(), "--set",
                                 "clip=6", "--set", "clipBypass=on", "--block", block, "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto output = readAudio(out);
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_TRUE(identicalChannel(output, input, channel));
    }
}

// Integer samples are rounded to the nearest step (a floor would shift
// everything by half a step down and turn a quiet sine into a half-wave),
// and 16-bit output is dithered unless asked not to be.
TEST_F(RenderTool, IntegerSamplesAreRoundedAndSixteenBitsDithered)
{
    // Fractions of a step, through the bypassed clip stage unchanged.
    const float fractions[] = {0.4f, -0.4f, 0.6f, -0.6f, 1.5f, -1.5f};
    for (const int bits : {16, 24})
    {
        SCOPED_TRACE(bits);
        const float step = std::ldexp(1.0f, 1 - bits);
        const auto input = makeSignal(1, 6, [&](int, int i) { return fractions[i] * step; });
        writeAudio(file("steps.wav"), input, 48000.0);
        const auto result =
            run({path("steps.wav"), "-o", path("steps-out.wav"), "--bits", juce::String(bits),
                 "--dither", "none", "--set", "clipBypass=on", "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto output = readAudio(file("steps-out.wav"));
        const float expected[] = {0.0f, 0.0f, 1.0f, -1.0f, 2.0f, -2.0f}; // ties to even
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(output.getSample(0, i) / step, expected[i]) << fractions[i];
    }

    // A sine a third of a 16-bit step high (-100 dBFS): rounded alone it is
    // silence; dithered (the default at 16 bits) it is still there, without
    // an offset, and the same bytes every time.
    const double amplitude = std::pow(10.0, -100.0 / 20.0);
    const auto sine = makeSignal(
        1, 48000,
        [amplitude](int, int i)
        {
            return static_cast<float>(
                amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        });
    writeAudio(file("quiet.wav"), sine, 48000.0);
    const auto renderAt16 = [&](const juce::String& name, const juce::StringArray& extra)
    {
        juce::StringArray arguments{path("quiet.wav"), "-o", path(name), "--bits", "16", "--set",
                                    "clipBypass=on",   "-q"};
        arguments.addArray(extra);
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return readAudio(file(name));
    };
    const auto rounded = renderAt16("rounded.wav", {"--dither", "none"});
    EXPECT_EQ(rounded.getMagnitude(0, 0, rounded.getNumSamples()), 0.0f);

    const auto dithered = renderAt16("dithered.wav", {});
    double correlation = 0.0, sineEnergy = 0.0, sum = 0.0;
    for (int i = 0; i < dithered.getNumSamples(); ++i)
    {
        correlation += static_cast<double>(dithered.getSample(0, i)) * sine.getSample(0, i);
        sineEnergy += static_cast<double>(sine.getSample(0, i)) * sine.getSample(0, i);
        sum += dithered.getSample(0, i);
    }
    EXPECT_NEAR(correlation / sineEnergy, 1.0, 0.1) << "the sine comes through at its level";
    EXPECT_LT(std::abs(sum / dithered.getNumSamples()), 0.02 / 32768.0) << "no offset";

    renderAt16("again.wav", {});
    EXPECT_TRUE(file("again.wav").hasIdenticalContentTo(file("dithered.wav")));
}

// As a DAW's export: the output lines up with the input and is exactly as
// long, whatever the latency; --keep-latency writes the raw stream instead.
TEST_F(RenderTool, OutputLinesUpWithTheInputUnlessTheLatencyIsKept)
{
    const struct
    {
        double rate;
        const char* block;
        const char* quality;
        bool keepLatency;
        int impulseAt;
        int expectedAt;
        int frames;
    } cases[] = {
        {44100.0, "333", "on", false, 100, 100, 1000},
        {48000.0, "1", "on", false, 100, 100, 1000},
        {96000.0, "47", "on", false, 100, 100, 1000},
        {48000.0, "512", "off", false, 100, 100, 1000},
        {48000.0, "333", "on", true, 100, 149, 1049},
        {96000.0, "48", "off", true, 100, 100, 1000},
        // The raw stream is the input and the latency: an impulse near the
        // end comes out whole.
        {48000.0, "512", "on", true, 990, 1039, 1049},
        {48000.0, "512", "on", false, 990, 990, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block << ", HQ "
                                        << c.quality << (c.keepLatency ? ", latency kept" : ""));
        juce::AudioBuffer<float> impulse(2, 1000);
        impulse.clear();
        impulse.setSample(0, c.impulseAt, 0.5f);
        impulse.setSample(1, c.impulseAt, 0.5f);
        writeAudio(file("impulse.wav"), impulse, c.rate);
        file("out.wav").deleteFile();

        juce::StringArray arguments{path("impulse.wav"),
                                    "-o",
                                    path("out.wav"),
                                    "--set",
                                    juce::String("quality=") + c.quality,
                                    "--block",
                                    c.block,
                                    "-q"};
        if (c.keepLatency)
            arguments.add("--keep-latency");
        const auto result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;

        const auto output = readAudio(file("out.wav"));
        ASSERT_EQ(output.getNumSamples(), c.frames);
        for (int channel = 0; channel < 2; ++channel)
        {
            const float* samples = output.getReadPointer(channel);
            const auto peak =
                std::max_element(samples, samples + output.getNumSamples(),
                                 [](float a, float b) { return std::abs(a) < std::abs(b); });
            EXPECT_EQ(peak - samples, c.expectedAt);
            EXPECT_NEAR(*peak, 0.5f, 0.02f); // the filters round the impulse off a little
        }
    }
}

TEST_F(RenderTool, ReadsAndWritesEveryCommonFormatInMonoAndStereo)
{
    const struct
    {
        const char* input;
        int channels;
        double rate;
        int bits;
        const char* output;
    } cases[] = {
        {"mono.flac", 1, 44100.0, 24, "mono-out.aiff"},
        {"stereo.aif", 2, 44100.0, 16, "stereo-out.flac"},
        {"mono.wav", 1, 44100.0, 16, "mono-out.wav"},
        {"stereo.ogg", 2, 44100.0, 0, "stereo-out.mp3"},
        {"mono.opus", 1, 48000.0, 0, "mono-out.ogg"},
        {"stereo.mp3", 2, 48000.0, 0, "stereo-out.opus"},
        {"stereo.w64", 2, 48000.0, 24, "stereo-out.w64"},
        {"mono.rf64", 1, 96000.0, 32, "mono-out.rf64"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        const int frames = static_cast<int>(c.rate / 10.0);
        writeAudio(file(c.input), makeSignal(c.channels, frames, sine(440.0, c.rate, 0.5f)), c.rate,
                   c.bits);
        const auto result = run({path(c.input), "-o", path(c.output), "--set", "quality=on", "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        double rate = 0.0;
        const auto output = readAudio(file(c.output), &rate);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(output.getNumChannels(), c.channels);
        EXPECT_EQ(output.getNumSamples(), frames);
        EXPECT_GT(peakOf(output, frames / 4), 0.4f);
    }
}

// The lossy writers take a VBR quality, and audio at a rate their codec
// cannot carry is resampled to one it can (the lowest above it, or 48 kHz),
// where it was refused.
TEST_F(RenderTool, LossyOutputsTakeAQualityAndAnyRate)
{
    const struct
    {
        double rate;
        const char* name;
        int expectedRate;
    } cases[] = {{96000.0, "96k.mp3", 48000},
                 {88200.0, "88k.opus", 48000},
                 {44100.0, "44k.opus", 48000},
                 {22050.0, "22k.mp3", 22050}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int frames = static_cast<int>(c.rate); // a second
        const auto input = makeSignal(2, frames, sine(1000.0, c.rate, 0.5f));
        writeAudio(file("in.wav"), input, c.rate);
        const auto result = run({path("in.wav"), "-o", path(c.name), "--json", "-q"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(static_cast<int>(juce::JSON::parse(result.output)["outputSampleRate"]),
                  c.expectedRate);
        double rate = 0.0;
        const auto output = readAudio(file(c.name), &rate);
        EXPECT_EQ(rate, c.expectedRate);
        // A second of audio, give or take the codec's framing and delay.
        EXPECT_NEAR(output.getNumSamples(), c.expectedRate, 2500);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(output.getRMSLevel(0, 4000, c.expectedRate / 2)),
                    juce::Decibels::gainToDecibels(0.5f / std::sqrt(2.0f)), 0.5);
    }

    const auto input = makeSignal(2, 5 * 48000, sine(1000.0, 48000.0, 0.5f));
    writeAudio(file("in.wav"), input, 48000.0);
    for (const auto* name : {"small.mp3", "large.mp3"})
        ASSERT_EQ(
            run({path("in.wav"), "-o", path(name), "--quality", name[0] == 's' ? "1" : "9", "-q"})
                .exitCode,
            0);
    EXPECT_LT(file("small.mp3").getSize(), file("large.mp3").getSize());
}

TEST_F(RenderTool, SavedStateReproducesTheSameRender)
{
    writeAudio(file("in.wav"), makeSignal(2, 8000, sine(300.0, 48000.0, 1.2f)), 48000.0);

    auto result = run({path("in.wav"), "-o", path("a.wav"), "--set", "clip=9.5", "--set",
                       "clipCurve=20", "--set", "output=-3", "--set", "quality=ON", "--save-state",
                       path("settings.state"), "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    // A second later, byte for byte: no time stamp in the file (libsndfile
    // stamps the peak chunk it adds to RF64 files).
    juce::Thread::sleep(1100);
    result =
        run({path("in.wav"), "-o", path("b.wav"), "--load-state", path("settings.state"), "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    juce::MemoryBlock a, b;
    file("a.wav").loadFileAsData(a);
    file("b.wav").loadFileAsData(b);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.getSize(), 8000u * 2u * 4u);
}

// --set reads a value as the one reading of a parameter's text says, and
// refuses a number outside the range rather than taking the nearest.
TEST_F(RenderTool, SetReadsEachValueAsTheParametersTextDoes)
{
    for (const auto& c : parameter_texts::cases)
    {
        SCOPED_TRACE(std::string(c.id) + " '" + c.text + "'");
        const auto output = file("set.wav");
        output.deleteFile();
        const auto result =
            run({"-q", "-o", output.getFullPathName(), "--set", juce::String(c.id) + "=" + c.text,
                 "--save-state", path("set.state")});
        if (!c.refused.has_value())
        {
            EXPECT_EQ(result.exitCode, 2) << result.output;
            EXPECT_FALSE(output.exists());
            continue;
        }
        ASSERT_EQ(result.exitCode, 0) << result.output;
        QuorvelAudioProcessor processor;
        juce::MemoryBlock state;
        ASSERT_TRUE(file("set.state").loadFileAsData(state));
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        EXPECT_NEAR(processor.valueTreeState.getRawParameterValue(c.id)->load(), *c.refused, 1e-4f);
    }
}

// NaN and infinite input samples play as silence, as the chain plays them,
// and the summary says how many there were instead of a peak of +inf.
TEST_F(RenderTool, CountsInputSamplesThatAreNoNumbers)
{
    auto audio = makeSignal(2, 4800, sine(300.0, 48000.0, 0.5f));
    audio.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample(1, 200, std::numeric_limits<float>::infinity());
    audio.setSample(1, 300, -std::numeric_limits<float>::infinity());
    writeAudio(file("in.wav"), audio, 48000.0);
    const auto json = run({path("in.wav"), "-o", path("out.wav"), "-q", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.output;
    const auto summary = juce::JSON::parse(json.output);
    EXPECT_EQ(static_cast<int>(summary["inputNonFiniteSamples"]), 3);
    EXPECT_NEAR(number(summary["input"]["samplePeakDbfs"]), -6.02, 0.05);
    const auto text = run({path("in.wav"), "-o", path("out.wav"), "-q"});
    EXPECT_TRUE(text.output.contains(
        "input samples that were not numbers or infinite, played as silence: 3"))
        << text.output;
    EXPECT_FALSE(text.output.contains("inf dBFS")) << text.output;
}

// A preset is its settings: rendering it is rendering them with --set, and
// a --set with it changes that one parameter.
TEST_F(RenderTool, APresetRendersAsItsSettingsAndSetStillChangesThem)
{
    writeAudio(file("in.wav"), makeSignal(2, 6000, sine(200.0, 48000.0, 1.1f)), 48000.0);
    const auto listed = run({"--list-presets"});
    ASSERT_EQ(listed.exitCode, 0);
    auto lines = juce::StringArray::fromLines(listed.output.trimEnd());
    ASSERT_EQ(lines.size(), static_cast<int>(factoryBank.size()));

    const auto render = [this](const juce::String& name, juce::StringArray arguments)
    {
        arguments.insert(0, path("in.wav"));
        arguments.addArray({"-o", path(name), "-q"});
        EXPECT_EQ(run(arguments).exitCode, 0) << arguments.joinIntoString(" ");
        juce::MemoryBlock data;
        file(name).loadFileAsData(data);
        return data;
    };
    for (size_t i = 0; i < factoryBank.size(); ++i)
    {
        const auto& preset = factoryBank[i];
        SCOPED_TRACE(preset.name);
        EXPECT_TRUE(lines[static_cast<int>(i)].startsWith(juce::String(preset.name) + "  "));
        EXPECT_TRUE(lines[static_cast<int>(i)].endsWith(preset.description));

        juce::StringArray sets;
        for (const auto& record : parameterRecords)
        {
            const auto value = preset.valueOf(record);
            const bool isSwitch = std::holds_alternative<BoolParameterInfo>(record);
            sets.addArray({"--set", juce::String(idOf(record)) + "=" +
                                        (isSwitch ? juce::String(value >= 0.5f ? "on" : "off")
                                                  : juce::String(value, 2))});
        }
        EXPECT_EQ(render("preset.wav", {"--preset", preset.name}), render("set.wav", sets));
        sets.addArray({"--set", "clip=11.5"});
        EXPECT_EQ(render("preset.wav", {"--preset", juce::String(preset.name).toUpperCase(),
                                        "--set", "clip=11.5"}),
                  render("set.wav", sets));
    }
}

TEST_F(RenderTool, HelpExplainsTheOptions)
{
    const auto result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.contains("usage: quorvel-render"));
    EXPECT_TRUE(result.output.contains("--set ID=VALUE"));
}

// Several inputs render side by side into one folder, each under its own
// name and exactly as it renders alone; a bad file gets its one-line error,
// the others still render, and the exit status says not all did.
TEST_F(RenderTool, RendersManyFilesIntoAFolder)
{
    writeAudio(file("one.wav"), makeSignal(1, 30000, sine(300.0, 44100.0, 0.9f)), 44100.0);
    writeAudio(file("two.aiff"), makeSignal(2, 20000, sine(500.0, 48000.0, 0.7f)), 48000.0, 24);
    writeAudio(file("three.flac"), makeSignal(2, 25000, sine(700.0, 96000.0, 0.8f)), 96000.0, 24);
    file("broken.wav").replaceWithText("not audio");
    const juce::StringArray names{"one.wav", "two.aiff", "broken.wav", "three.flac"};
    juce::StringArray arguments;
    for (const auto& name : names)
        arguments.add(path(name));
    arguments.addArray(juce::StringArray{"-o", path("rendered"), "--set", "clip=6"});

    const auto result = run(arguments);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    for (const auto& name : names)
        EXPECT_TRUE(result.output.contains("] " + name + ": ")) << name << result.output;
    EXPECT_TRUE(result.output.contains("broken.wav: error: cannot read")) << result.output;
    EXPECT_TRUE(result.output.contains("file                                  in LUFS"));
    EXPECT_FALSE(file("rendered").getChildFile("broken.wav").exists());

    for (const auto* name : {"one.wav", "two.aiff", "three.flac"})
    {
        SCOPED_TRACE(name);
        const auto alone = file(juce::String("alone-") + name);
        ASSERT_EQ(
            run({path(name), "-o", alone.getFullPathName(), "--set", "clip=6", "-q"}).exitCode, 0);
        const auto together = readAudio(file("rendered").getChildFile(name));
        const auto single = readAudio(alone);
        ASSERT_EQ(together.getNumChannels(), single.getNumChannels());
        for (int channel = 0; channel < single.getNumChannels(); ++channel)
            EXPECT_TRUE(identicalChannel(together, single, channel));
    }

    arguments.add("--json");
    const auto json = juce::JSON::parse(run(arguments).output);
    ASSERT_EQ(json.size(), 4);
    EXPECT_EQ(json[2]["source"].toString(), "broken.wav");
    EXPECT_TRUE(json[2]["error"].toString().startsWith("cannot read"));
    EXPECT_EQ(json[3]["source"].toString(), "three.flac");

    const auto noFolder = run({path("one.wav"), path("two.aiff")});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_TRUE(noFolder.output.contains("several inputs need -o FOLDER"));

    // Into a folder in one format whatever came in.
    const auto asFlac =
        run({path("one.wav"), path("two.aiff"), "-o", path("flac"), "--format", "flac", "-q"});
    ASSERT_EQ(asFlac.exitCode, 0) << asFlac.output;
    for (const auto* name : {"one.flac", "two.flac"})
        EXPECT_EQ(readAudio(file("flac").getChildFile(name)).getNumSamples() > 0, true) << name;

    // One input and a folder: a name ending in a slash is a folder (made if
    // need be), and so is a folder that exists.
    for (const auto& target : {path("made") + "/", path("flac")})
    {
        SCOPED_TRACE(target);
        const auto one = run({path("two.aiff"), "-o", target, "-q"});
        ASSERT_EQ(one.exitCode, 0) << one.output;
        EXPECT_TRUE(juce::File(target).getChildFile("two.aiff").existsAsFile()) << one.output;
    }
}
