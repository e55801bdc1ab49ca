#include "ParameterTexts.h"
#include "render/RenderToolFixture.h"

#include "processor/ClipCurve.h"
#include "processor/FactoryBank.h"

#include <csignal>
#include <cstdlib>
#include <limits>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace render_tests;

TEST_F(RenderTool, RendersTheDemoWithoutAnyInput)
{
    const auto result = run({"--quiet", "-o", file("demo.wav").getFullPathName()});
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

    const auto result =
        run({file("in.wav").getFullPathName(), "-o", file("out.wav").getFullPathName(), "--set",
             "clip=6", "--set", "clipCurve=50", "--block", "333", "-q"});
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

// Interrupted, the tool leaves no half-written file behind (its temporary
// file would be a playable, shorter render) and exits as shells expect.
TEST_F(RenderTool, AnInterruptedRenderLeavesNoFileBehind)
{
    // Long enough, in blocks of one frame with HQ on, to be caught writing.
    writeAudio(file("long.wav"), makeSignal(2, 48000 * 20, constant(0.5f)), 48000.0);
    // Every signal that ends a process unless it is caught; a closed pipe's
    // among them.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM})
    {
        SCOPED_TRACE(signal);
        const std::string tool = QUORVEL_RENDER_TOOL;
        const auto input = file("long.wav").getFullPathName().toStdString();
        const auto output = file("out.flac").getFullPathName().toStdString();
        std::vector<std::string> arguments{tool, input,   "-o",         output, "--block",
                                           "1",  "--set", "quality=on", "-q"};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(spawnAsFromAShell(pid, argv), 0);

        // Until the tool is writing its temporary file.
        for (int wait = 0; wait < 1000 && filesInFolder().size() < 2; ++wait)
            juce::Thread::sleep(10);
        ASSERT_EQ(filesInFolder().size(), 2) << "nothing written within 10 s";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(filesInFolder(), juce::StringArray{"long.wav"});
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
            run({file("steps.wav").getFullPathName(), "-o", file("steps-out.wav").getFullPathName(),
                 "--bits", juce::String(bits), "--dither", "none", "--set", "clipBypass=on", "-q"});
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
        juce::StringArray arguments{file("quiet.wav").getFullPathName(),
                                    "-o",
                                    file(name).getFullPathName(),
                                    "--bits",
                                    "16",
                                    "--set",
                                    "clipBypass=on",
                                    "-q"};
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

        juce::StringArray arguments{file("impulse.wav").getFullPathName(),
                                    "-o",
                                    file("out.wav").getFullPathName(),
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

// Loudness and true peak as every loudness meter shows them, in the text
// summary and as JSON: EBU Tech 3341's first case (a 1 kHz sine at -23 dBFS
// on both channels for 20 s reads -23.0 LUFS), and a sine at a quarter of
// the rate sampled 45 degrees off its crests, whose true peak lies 3 dB
// above every sample.
TEST_F(RenderTool, MeasuresLoudnessAndTruePeakOfBothEnds)
{
    const double rate = 48000.0;
    const float amplitude = juce::Decibels::decibelsToGain(-23.0f);
    writeAudio(file("tech3341.wav"), makeSignal(2, 20 * 48000, sine(1000.0, rate, amplitude)),
               rate);
    const auto text = run(
        {file("tech3341.wav").getFullPathName(), "-o", file("out.wav").getFullPathName(), "-q"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_TRUE(text.output.contains("in         -23.0 LUFS")) << text.output;
    EXPECT_TRUE(text.output.contains("out        -23.0 LUFS")) << text.output;
    EXPECT_TRUE(text.output.contains("change: +0.0 LU at -23.0 dBTP")) << text.output;
    // A change too small to show has no minus sign.
    const auto quieter = run({file("tech3341.wav").getFullPathName(), "-o",
                              file("out.wav").getFullPathName(), "--set", "output=-0.04", "-q"});
    ASSERT_EQ(quieter.exitCode, 0) << quieter.output;
    EXPECT_TRUE(quieter.output.contains("change: +0.0 LU")) << quieter.output;
    EXPECT_FALSE(quieter.output.contains(" -0.0 ")) << quieter.output;

    const auto json = run({file("tech3341.wav").getFullPathName(), "-o",
                           file("out.wav").getFullPathName(), "-q", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.output;
    const auto summary = juce::JSON::parse(json.output);
    for (const auto* end : {"input", "output"})
    {
        SCOPED_TRACE(end);
        const auto figures = summary[end];
        EXPECT_NEAR(static_cast<double>(figures["integratedLufs"]), -23.0, 0.1);
        EXPECT_NEAR(static_cast<double>(figures["samplePeakDbfs"]), -23.0, 0.05);
        EXPECT_EQ(figures["channels"].size(), 2);
    }
    EXPECT_EQ(static_cast<int>(summary["frames"]), 20 * 48000);
    EXPECT_EQ(summary["version"].toString(), QUORVEL_VERSION);
    EXPECT_EQ(summary["outputFormat"]["name"].toString(), "WAV");
    EXPECT_EQ(static_cast<int>(summary["outputFormat"]["bits"]), 32);
    EXPECT_TRUE(static_cast<bool>(summary["outputFormat"]["floatingPoint"]));
    EXPECT_EQ(summary["outputFormat"]["dither"].toString(), "none");

    // The loudest 400 ms and 3 s: 10 s of the sine at -23 dBFS with 1 s at
    // -13 dBFS in it. Momentary: -13.0 LUFS; short-term: a third of the 3 s
    // at -13 and two at -23, 10 log10((10^-1.3 + 2 x 10^-2.3) / 3) = -17.0.
    writeAudio(file("burst.wav"),
               makeSignal(2, 10 * 48000,
                          [&](int channel, int i)
                          {
                              const float gain = i >= 4 * 48000 && i < 5 * 48000 ? 3.1623f : 1.0f;
                              return gain * sine(1000.0, rate, amplitude)(channel, i);
                          }),
               rate);
    const auto burst = run({file("burst.wav").getFullPathName(), "-o",
                            file("burst-out.wav").getFullPathName(), "-q", "--json"});
    ASSERT_EQ(burst.exitCode, 0) << burst.output;
    const auto loudest = juce::JSON::parse(burst.output)["input"];
    EXPECT_NEAR(static_cast<double>(loudest["maxMomentaryLufs"]), -13.0, 0.1);
    EXPECT_NEAR(static_cast<double>(loudest["maxShortTermLufs"]), -17.0, 0.1);
    EXPECT_NEAR(static_cast<double>(loudest["peakToLoudnessRatioLu"]),
                static_cast<double>(loudest["truePeakDbtp"]) -
                    static_cast<double>(loudest["integratedLufs"]),
                0.011);
    const auto burstText = run(
        {file("burst.wav").getFullPathName(), "-o", file("burst-out.wav").getFullPathName(), "-q"});
    EXPECT_TRUE(burstText.output.contains("max momentary  max short-term  peak to loudness"))
        << burstText.output;
    EXPECT_TRUE(
        burstText.output.contains("in            -13.0 LUFS      -17.0 LUFS            7.1 LU"))
        << burstText.output;

    // Sample peak -9.03 dBFS, true peak -6.02 dBTP.
    writeAudio(file("between.wav"),
               makeSignal(1, 48000,
                          [](int, int i)
                          {
                              return 0.5f * static_cast<float>(
                                                std::sin(juce::MathConstants<double>::halfPi * i +
                                                         juce::MathConstants<double>::pi / 4.0));
                          }),
               rate);
    const auto peaks = run({file("between.wav").getFullPathName(), "-o",
                            file("between-out.wav").getFullPathName(), "-q", "--json"});
    ASSERT_EQ(peaks.exitCode, 0) << peaks.output;
    const auto input = juce::JSON::parse(peaks.output)["input"];
    EXPECT_NEAR(static_cast<double>(input["samplePeakDbfs"]), -9.03, 0.05);
    EXPECT_NEAR(static_cast<double>(input["truePeakDbtp"]), -6.02, 0.1);
}

// True peak as the band-limited signal really peaks, where a 4x meter reads
// low: hard-clipped material, and a tone near the top of the band sampled
// off its crests; each within 0.1 dB of a 32x reference made here.
TEST_F(RenderTool, TruePeakIsWhereTheBandLimitedSignalPeaks)
{
    // Faded in and out, so that neither end rings.
    const auto fade = [](int i)
    {
        const double edge = std::min(i, 11999 - i) / 2000.0;
        return edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * edge);
    };
    const auto clipped =
        makeSignal(1, 12000,
                   [&fade](int, int i)
                   {
                       const double t = i / 48000.0;
                       const double mix =
                           1.6 * std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * t) +
                           0.7 * std::sin(2.0 * juce::MathConstants<double>::pi * 6007.0 * t);
                       return static_cast<float>(std::clamp(fade(i) * mix, -1.0, 1.0));
                   });
    const auto highTone = makeSignal(
        1, 12000,
        [&fade](int, int i)
        {
            return static_cast<float>(
                fade(i) * 0.5 *
                std::sin(2.0 * juce::MathConstants<double>::pi * 19000.0 * i / 48000.0 + 0.3));
        });
    for (const auto& [name, signal] :
         {std::pair<const char*, const juce::AudioBuffer<float>&>{"clipped.wav", clipped},
          {"high-tone.wav", highTone}})
    {
        SCOPED_TRACE(name);
        writeAudio(file(name), signal, 48000.0);
        const auto result =
            run({file(name).getFullPathName(), "-o", file("out.wav").getFullPathName(), "--set",
                 "clipBypass=on", "-q", "--json"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::vector<float> samples(signal.getReadPointer(0),
                                         signal.getReadPointer(0) + signal.getNumSamples());
        const double reference = referenceTruePeak(samples);
        const auto summary = juce::JSON::parse(result.output);
        // Never further under the truth than the margin ceilings are met with.
        for (const auto* end : {"input", "output"})
        {
            const double measured = summary[end]["truePeakDbtp"];
            EXPECT_NEAR(measured, reference, 0.1)
                << end << ", sample peak " << static_cast<double>(summary[end]["samplePeakDbfs"]);
            EXPECT_LE(reference - measured, 0.05) << end << ": more than the stated margin";
        }
    }
}

// --target-lufs finds the clip amount that reaches a loudness, renders with
// it and keeps it in the saved state; a loudness out of the clip range's
// reach is refused with what the range gives, and no output appears.
TEST_F(RenderTool, ReachesATargetLoudnessOrSaysItCannot)
{
    const double rate = 48000.0;
    writeAudio(file("in.wav"), makeSignal(2, 5 * 48000, sine(997.0, rate, 0.05f)), rate);
    const auto result = run({file("in.wav").getFullPathName(), "-o",
                             file("out.wav").getFullPathName(), "-q", "--json", "--target-lufs",
                             "-18", "--save-state", file("chosen.state").getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto summary = juce::JSON::parse(result.output);
    EXPECT_NEAR(static_cast<double>(summary["output"]["integratedLufs"]), -18.0, 0.1);
    EXPECT_LT(static_cast<double>(summary["input"]["integratedLufs"]), -25.0);

    // The saved state renders the same file again, without a search.
    const auto again =
        run({file("in.wav").getFullPathName(), "-o", file("again.wav").getFullPathName(), "-q",
             "--load-state", file("chosen.state").getFullPathName()});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto first = readAudio(file("out.wav"));
    const auto second = readAudio(file("again.wav"));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(identicalChannel(first, second, channel));

    const auto unreachable = run({file("in.wav").getFullPathName(), "-o",
                                  file("loud.wav").getFullPathName(), "-q", "--target-lufs", "-1"});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.output.contains("cannot be reached within the clip range: 0 dB gives"))
        << unreachable.output;
    EXPECT_FALSE(file("loud.wav").exists());

    const auto both =
        run({file("in.wav").getFullPathName(), "-o", file("both.wav").getFullPathName(),
             "--target-lufs", "-9", "--set", "clip=3"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_FALSE(file("both.wav").exists());
}

// Delivery targets both ways: a loudness below what the settings give is
// reached by the output gain alone, as loudness normalisers do; a true-peak
// ceiling alone trims the output; with a loudness, the least clip and a trim
// give both; what cannot be had is refused up front with what the clip
// range gives. The summary says what was chosen.
TEST_F(RenderTool, ReachesDeliveryTargetsBothWays)
{
    const double rate = 48000.0;
    // A drum-like hit four times a second over a quiet tone: peaks about
    // 16 dB above the loudness.
    const Signal music = [](int, int i)
    {
        const double t = i / 48000.0, hit = std::fmod(t, 0.25);
        return static_cast<float>(
            0.05 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * t) +
            0.9 * std::exp(-hit / 0.01) *
                std::sin(2.0 * juce::MathConstants<double>::pi * 150.0 * hit));
    };
    writeAudio(file("music.wav"), makeSignal(2, 5 * 48000, music), rate);
    const auto render = [&](const juce::StringArray& targets)
    {
        juce::StringArray arguments{file("music.wav").getFullPathName(), "-o",
                                    file("out.wav").getFullPathName(), "-q", "--json"};
        arguments.addArray(targets);
        file("out.wav").deleteFile();
        return run(arguments);
    };
    const auto plain = juce::JSON::parse(render({}).output);
    const double loudness = plain["output"]["integratedLufs"];
    const double peak = plain["output"]["truePeakDbtp"];
    EXPECT_FALSE(plain.hasProperty("chosen"));
    EXPECT_EQ(plain["duration"].toString(), "0:05");
    EXPECT_EQ(static_cast<double>(plain["settings"]["clipCurve"]), 80.0);

    {
        SCOPED_TRACE("quieter: the trim alone");
        const auto result = render({"--target-lufs", juce::String(loudness - 6.0, 1)});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_NEAR(static_cast<double>(summary["output"]["integratedLufs"]), loudness - 6.0, 0.1);
        EXPECT_EQ(static_cast<double>(summary["chosen"]["clipDb"]), 0.0);
        EXPECT_NEAR(static_cast<double>(summary["chosen"]["outputTrimDb"]), -6.0, 0.1);
        EXPECT_NEAR(static_cast<double>(summary["settings"]["output"]), -6.0, 0.1);
    }
    {
        SCOPED_TRACE("a ceiling alone");
        const auto result = render({"--true-peak-max", "-4"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_LE(static_cast<double>(summary["output"]["truePeakDbtp"]), -4.0);
        EXPECT_GE(static_cast<double>(summary["output"]["truePeakDbtp"]), -4.1);
        EXPECT_NEAR(static_cast<double>(summary["chosen"]["outputTrimDb"]), -4.0 - peak, 0.1);
    }
    {
        SCOPED_TRACE("louder under a ceiling: clip and trim");
        const auto result = render({"--target-lufs", "-12", "--true-peak-max", "-1"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_NEAR(static_cast<double>(summary["output"]["integratedLufs"]), -12.0, 0.1);
        EXPECT_LE(static_cast<double>(summary["output"]["truePeakDbtp"]), -1.0);
        EXPECT_GT(static_cast<double>(summary["chosen"]["clipDb"]), 0.0);
        EXPECT_EQ(static_cast<double>(summary["settings"]["clip"]),
                  static_cast<double>(summary["chosen"]["clipDb"]));
        EXPECT_GT(static_cast<int>(summary["samplesAtCeiling"]), 0);
        EXPECT_EQ(static_cast<double>(summary["targets"]["truePeakMarginDb"]), 0.05);
        // The ceiling holds for the band-limited signal itself, not only
        // for the tool's own meter.
        const auto written = readAudio(file("out.wav"));
        for (int channel = 0; channel < written.getNumChannels(); ++channel)
            EXPECT_LE(referenceTruePeak(std::vector<float>(written.getReadPointer(channel),
                                                           written.getReadPointer(channel) +
                                                               written.getNumSamples())),
                      -1.0)
                << "channel " << channel;

        // The text summary says the same.
        const auto text =
            run({file("music.wav").getFullPathName(), "-o", file("text.wav").getFullPathName(),
                 "-q", "--target-lufs", "-10", "--true-peak-max", "-1"});
        EXPECT_TRUE(text.output.contains("chosen for the targets: clip ")) << text.output;
        EXPECT_TRUE(text.output.contains("settings: quality Off, input 0.00 dB,")) << text.output;
        EXPECT_TRUE(text.output.contains("output samples at the ceiling: ")) << text.output;
    }
    {
        SCOPED_TRACE("HQ considered: the oversampled clip leaves fewer peaks between samples");
        // Bright material: a 9 kHz tone over the hits.
        writeAudio(file("bright.wav"),
                   makeSignal(2, 3 * 48000,
                              [&music](int channel, int i)
                              {
                                  return music(channel, i) +
                                         0.3f * static_cast<float>(
                                                    std::sin(juce::MathConstants<double>::twoPi *
                                                             9000.0 * i / 48000.0));
                              }),
                   rate);
        const auto bright = [&](const juce::StringArray& more)
        {
            juce::StringArray arguments{file("bright.wav").getFullPathName(),
                                        "-o",
                                        file("bright-out.wav").getFullPathName(),
                                        "-q",
                                        "--json",
                                        "--target-lufs",
                                        "-5",
                                        "--true-peak-max",
                                        "-1"};
            arguments.addArray(more);
            return juce::JSON::parse(run(arguments).output);
        };
        const auto chosen = bright({});
        const auto hqOff = bright({"--set", "quality=off"});
        const double withHq = chosen["chosen"]["clipDb"], without = hqOff["chosen"]["clipDb"];
        EXPECT_TRUE(static_cast<bool>(chosen["settings"]["quality"]));
        EXPECT_LT(withHq, without);
        EXPECT_EQ(static_cast<double>(chosen["chosen"]["hqSparedClipFromDb"]), without);
        // HQ off as the user set it stays, and the summary says what HQ would need.
        EXPECT_FALSE(static_cast<bool>(hqOff["settings"]["quality"]));
        EXPECT_EQ(static_cast<double>(hqOff["chosen"]["hqWouldNeedClipDb"]), withHq);
    }
    for (const char* lossy : {"out.mp3", "out.ogg", "out.opus"})
    {
        SCOPED_TRACE(lossy);
        // What a listener's decoder gives is measured, and holds the ceiling:
        // the codecs move the peaks the clipper left.
        // Two seconds of it, in mono (3 dB less loud): every decoded peak is
        // looked at.
        writeAudio(file("short.wav"), makeSignal(1, 2 * 48000, music), rate);
        const auto result =
            run({file("short.wav").getFullPathName(), "-o", file(lossy).getFullPathName(), "-q",
                 "--json", "--target-lufs", "-15", "--true-peak-max", "-1"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_EQ(summary["outputMeasuredOn"].toString(), "decoded file");
        EXPECT_NEAR(static_cast<double>(summary["output"]["integratedLufs"]), -15.0, 0.1);
        const auto decoded = readAudio(file(lossy));
        for (int channel = 0; channel < decoded.getNumChannels(); ++channel)
            EXPECT_LE(referenceTruePeak(std::vector<float>(decoded.getReadPointer(channel),
                                                           decoded.getReadPointer(channel) +
                                                               decoded.getNumSamples())),
                      -1.0)
                << "channel " << channel;
    }
    {
        SCOPED_TRACE("out of reach");
        const auto result = render({"--target-lufs", "-6", "--true-peak-max", "-1"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.contains(
            "-1.0 dBTP at -6.0 LUFS needs peaks at most 5.0 dB above the loudness; the clip "
            "range gives "))
            << result.output;
        EXPECT_FALSE(file("out.wav").exists());
    }
}

// --plot draws what the clipper did: a sine driven into the curve for the
// first half, silence after it. Inked where the output and its clip activity
// are, plain where the silence is, the 0 dBFS line drawn across.
TEST_F(RenderTool, PlotShowsTheEnvelopesTheClipActivityAndTheCurve)
{
    const double rate = 48000.0;
    auto input = makeSignal(2, 96000, sine(440.0, rate, 0.5f));
    input.clear(48000, 48000);
    writeAudio(file("half.wav"), input, rate);
    const auto result =
        run({file("half.wav").getFullPathName(), "-o", file("out.wav").getFullPathName(), "-q",
             "--set", "clip=12", "--plot", file("plot.png").getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const auto image = juce::ImageFileFormat::loadFrom(file("plot.png"));
    ASSERT_EQ(image.getWidth(), 1200);
    ASSERT_EQ(image.getHeight(), 640);
    const auto pink = [&image](int x, int y)
    {
        const auto pixel = image.getPixelAt(x, y);
        return pixel.getRed() > 150 && pixel.getGreen() < 100;
    };
    const auto anyPink = [&pink](int x, int fromY, int toY)
    {
        for (int y = fromY; y <= toY; ++y)
            if (pink(x, y))
                return true;
        return false;
    };
    // The envelopes, x 70 to 900: +6 dBFS at y 60, 0 dBFS at y 93, -48 dBFS
    // at y 360, 5.56 pixels a decibel; the scale left of them. The sine
    // (peak -6, RMS -9 dBFS) is driven 12 dB into the curve and held near
    // full scale; the second second is silent.
    EXPECT_TRUE(pink(200, 200) && pink(200, 350)) << "the output's RMS filled from the floor";
    EXPECT_FALSE(pink(200, 85)) << "nothing above full scale";
    const auto inputRms = image.getPixelAt(200, 143);
    EXPECT_FALSE(pink(200, 143)) << "the input's RMS line drawn over the output";
    EXPECT_LT(std::abs(inputRms.getRed() - inputRms.getGreen()), 30) << "grey";
    EXPECT_FALSE(anyPink(700, 70, 355)) << "silence";
    EXPECT_FALSE(anyPink(40, 60, 580)) << "the scales stand apart from the traces";
    // Under it the time axis in seconds: ticks at 0:00, 0:01 (x 485), 0:02.
    EXPECT_GT(image.getPixelAt(485, 363).getBrightness(),
              image.getPixelAt(495, 363).getBrightness() + 0.1f);
    // The peak gain the clip stage took away, 0 dB at y 410 to -12 dB at
    // y 480: the peak at -6 dBFS driven 12 dB would be +6 dBFS; the curve
    // and the ceiling give 0, so 6 dB were taken (y 445).
    EXPECT_TRUE(anyPink(200, 440, 450)) << "the gain taken while the sine plays";
    EXPECT_FALSE(anyPink(200, 411, 435));
    EXPECT_FALSE(anyPink(700, 411, 479)) << "nothing taken from silence";
    // The clip activity strip, y 510 to 580.
    EXPECT_TRUE(pink(200, 575)) << "clip activity while the sine plays";
    EXPECT_FALSE(pink(700, 575)) << "no clip activity in the silence";
    EXPECT_FALSE(file("half-quorvel.wav").exists());

    // Deeper than 12 dB the scale reaches down to the deepest reduction in
    // whole 6 dB: 15 dB taken (the peak at full scale after the input gain,
    // driven 15 dB), the scale to -18 dB, the trace at y 468.
    ASSERT_EQ(
        run({file("half.wav").getFullPathName(), "-o", file("out.wav").getFullPathName(), "-q",
             "--set", "clip=15", "--set", "input=6", "--plot", file("deep.png").getFullPathName()})
            .exitCode,
        0);
    const auto deep = juce::ImageFileFormat::loadFrom(file("deep.png"));
    const auto deepPink = [&deep](int x, int fromY, int toY)
    {
        for (int y = fromY; y <= toY; ++y)
            if (deep.getPixelAt(x, y).getRed() > 150 && deep.getPixelAt(x, y).getGreen() < 100)
                return true;
        return false;
    };
    EXPECT_TRUE(deepPink(200, 464, 472)) << "the gain taken, above the scale's floor";
    EXPECT_FALSE(deepPink(200, 476, 479)) << "not lying on the floor";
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
        arguments.add(file(name).getFullPathName());
    arguments.addArray(
        juce::StringArray{"-o", file("rendered").getFullPathName(), "--set", "clip=6"});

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
        ASSERT_EQ(run({file(name).getFullPathName(), "-o", alone.getFullPathName(), "--set",
                       "clip=6", "-q"})
                      .exitCode,
                  0);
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

    const auto noFolder =
        run({file("one.wav").getFullPathName(), file("two.aiff").getFullPathName()});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_TRUE(noFolder.output.contains("several inputs need -o FOLDER"));

    // Into a folder in one format whatever came in.
    const auto asFlac = run({file("one.wav").getFullPathName(), file("two.aiff").getFullPathName(),
                             "-o", file("flac").getFullPathName(), "--format", "flac", "-q"});
    ASSERT_EQ(asFlac.exitCode, 0) << asFlac.output;
    for (const auto* name : {"one.flac", "two.flac"})
        EXPECT_EQ(readAudio(file("flac").getChildFile(name)).getNumSamples() > 0, true) << name;

    // One input and a folder: a name ending in a slash is a folder (made if
    // need be), and so is a folder that exists.
    for (const auto& target :
         {file("made").getFullPathName() + "/", file("flac").getFullPathName()})
    {
        SCOPED_TRACE(target);
        const auto one = run({file("two.aiff").getFullPathName(), "-o", target, "-q"});
        ASSERT_EQ(one.exitCode, 0) << one.output;
        EXPECT_TRUE(juce::File(target).getChildFile("two.aiff").existsAsFile()) << one.output;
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
        const auto result = run({file(c.input).getFullPathName(), "-o",
                                 file(c.output).getFullPathName(), "--set", "quality=on", "-q"});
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
        const auto result = run({file("in.wav").getFullPathName(), "-o",
                                 file(c.name).getFullPathName(), "--json", "-q"});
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
        ASSERT_EQ(run({file("in.wav").getFullPathName(), "-o", file(name).getFullPathName(),
                       "--quality", name[0] == 's' ? "1" : "9", "-q"})
                      .exitCode,
                  0);
    EXPECT_LT(file("small.mp3").getSize(), file("large.mp3").getSize());
}

TEST_F(RenderTool, SavedStateReproducesTheSameRender)
{
    writeAudio(file("in.wav"), makeSignal(2, 8000, sine(300.0, 48000.0, 1.2f)), 48000.0);

    auto result =
        run({file("in.wav").getFullPathName(), "-o", file("a.wav").getFullPathName(), "--set",
             "clip=9.5", "--set", "clipCurve=20", "--set", "output=-3", "--set", "quality=ON",
             "--save-state", file("settings.state").getFullPathName(), "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    // A second later, byte for byte: no time stamp in the file (libsndfile
    // stamps the peak chunk it adds to RF64 files).
    juce::Thread::sleep(1100);
    result = run({file("in.wav").getFullPathName(), "-o", file("b.wav").getFullPathName(),
                  "--load-state", file("settings.state").getFullPathName(), "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    juce::MemoryBlock a, b;
    file("a.wav").loadFileAsData(a);
    file("b.wav").loadFileAsData(b);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.getSize(), 8000u * 2u * 4u);
}

// Files that tripped the readers the tool once used (found by fuzzing or by
// review): each is read as far as it is sound, or refused with a one-line
// reason before it can cost memory or time, and leaves no output behind.
TEST_F(RenderTool, DamagedFilesAreReadWhereSoundOrRefused)
{
    // Damaged WAV headers: a rate of 2 GHz, which no writer can represent; a
    // data size far beyond the file's, which once made the tool render
    // silence without end; a chunk claiming 4 GB, which a reader once tried
    // to allocate.
    const auto withPatchedHeader =
        [&](const char* name, const char* chunk, int offset, juce::uint32 value)
    {
        writeAudio(file(name), makeSignal(1, 100, constant(0.1f)), 48000.0, 16);
        juce::MemoryBlock bytes;
        file(name).loadFileAsData(bytes);
        const auto* begin = static_cast<const char*>(bytes.getData());
        const auto* end = begin + bytes.getSize();
        const auto at = std::search(begin, end, chunk, chunk + 4) - begin + offset;
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xff);
        file(name).replaceWithData(bytes.getData(), bytes.getSize());
    };
    withPatchedHeader("fast.wav", "fmt ", 12, 2000000000u);
    withPatchedHeader("endless.wav", "data", 4, 0x7fffff00u);
    // The size a streaming writer leaves when it cannot know the length.
    withPatchedHeader("streamed.wav", "data", 4, 0xffffffffu);
    withPatchedHeader("greedy.wav", "fmt ", 4, 0xfffffff0u);
    // The same after the audio data (found by fuzzing: a sampler chunk).
    writeAudio(file("greedy-after.wav"), makeSignal(1, 100, constant(0.1f)), 48000.0, 16);
    {
        juce::MemoryBlock bytes;
        file("greedy-after.wav").loadFileAsData(bytes);
        juce::MemoryOutputStream out(bytes, true);
        out.write("smpl", 4);
        out.writeInt(static_cast<int>(0xfffffff0u));
        out.writeInt(0);
        out.flush();
        file("greedy-after.wav").replaceWithData(bytes.getData(), bytes.getSize());
    }
    // AIFF marker and comment chunks counting 65,535 entries in a few bytes
    // (found by fuzzing the tool's earlier reader, which made a string for
    // each: over a second for 18 bytes, longer with every further chunk).
    const unsigned char countedComments[] = {
        'F', 'O', 'R', 'M', 0,    0,    0x12, 0x86, 'A',  'I', 'F', 'F', 'C', 'O', 'M',
        'T', 0,   0,   0,   0x12, 0xff, 0xff, 0x5f, 0x70, 0,   6,   'u', 'p', '@', 0,
        0,   'D', 0,   0xe, 0xac, 0,    0,    0,    'S',  'S', 'N', 'D', 0,   0,   2,
        0,   'R', 'I', 'F', 'F',  '$',  0,    0,    0,    'W', 0,   0};
    file("comments.aiff").replaceWithData(countedComments, sizeof(countedComments));
    writeAiffWithChunk(file("markers.aiff"), "MARK", {0xff, 0xff, 0, 1, 0, 0, 0, 0, 0, 0});
    // An empty comment chunk: the reader takes its count from the bytes after
    // it, here 65,280 (found by fuzzing).
    const unsigned char emptyComments[] = {'F',  'O', 'R', 'M', 0,   0,   0x12, 0x86, 'A', 'I',
                                           'F',  'F', 'C', 'O', 'M', 'T', 0,    0,    0,   0,
                                           0xff, 0,   0,   0,   0,   0,   0,    0,    0,   0};
    file("empty-comments.aiff").replaceWithData(emptyComments, sizeof(emptyComments));
    // An AIFF file of 7-bit samples: no whole byte per sample (the earlier
    // reader divided by it; found by fuzzing).
    const unsigned char sevenBits[] = {'F', 'O', 'R', 'M', 0,   0, 2,   0x86, 'A',  'I', 'F',
                                       'F', 'C', 'O', 'M', 'M', 0, 0,   0,    18,   0,   1,
                                       0,   0,   0,   8,   0,   7, '@', 0x0e, 0xac, 'D', 0,
                                       '^', 0,   0,   0,   0,   0, 0,   0xc9, 0xd2, 0};
    file("seven-bits.aiff").replaceWithData(sevenBits, sizeof(sevenBits));
    // An AIFF file whose frame count has its top bit set, negative when read
    // as a signed number: the tool once "rendered" no frames and succeeded
    // (found by fuzzing).
    auto negative = std::vector<unsigned char>(std::begin(sevenBits), std::end(sevenBits));
    negative[22] = 0xab; // frames 0xAB000064
    negative[25] = 0x64;
    negative[27] = 16; // 16-bit samples
    file("negative.aiff").replaceWithData(negative.data(), negative.size());
    // A FLAC file cut short, as by a broken download: a seek where its audio
    // breaks off can keep libFLAC searching a damaged stream for minutes
    // (found by fuzzing).
    writeAudio(file("cut.flac"), makeSignal(2, 20000, sine(300.0, 48000.0, 0.5f)), 48000.0, 16);
    {
        juce::MemoryBlock bytes;
        file("cut.flac").loadFileAsData(bytes);
        file("cut.flac").replaceWithData(bytes.getData(), bytes.getSize() / 2);
    }
    // Uncompressed files cut short, as by a broken download or a full disk:
    // libsndfile counts what is there, the header says what is missing.
    for (const char* name : {"cut.wav", "cut.aiff", "cut.w64", "cut.rf64"})
    {
        writeAudio(file(name), makeSignal(2, 20000, sine(300.0, 48000.0, 0.5f)), 48000.0, 24);
        juce::MemoryBlock bytes;
        file(name).loadFileAsData(bytes);
        file(name).replaceWithData(bytes.getData(), bytes.getSize() / 2);
    }
    // An MP3 file garbled in the middle: libmpg123 has notes of its own on
    // it, which stay off the terminal; the tool says what is wrong in one line.
    writeAudio(file("garbled.mp3"), makeSignal(2, 144000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    {
        juce::MemoryBlock bytes;
        file("garbled.mp3").loadFileAsData(bytes);
        for (size_t i = bytes.getSize() / 3; i < bytes.getSize() / 3 + 3000; ++i)
            bytes[i] = static_cast<char>((i * 37) & 0xff);
        file("garbled.mp3").replaceWithData(bytes.getData(), bytes.getSize());
    }
    // Metadata the tool never uses, well formed or not: AIFF markers and
    // comments that fit their chunks, and WAV XML chunks (some malformed text
    // once kept an XML parser from returning).
    writeAiffWithChunk(file("marker.aiff"), "MARK", {0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    writeAiffWithChunk(file("comment.aiff"), "COMT", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    writeAiffWithChunk(file("no-comments.aiff"), "COMT", {0, 0});
    const auto withXml = [&](const char* name, const char* id, const char* text)
    {
        writeAudio(file(name), makeSignal(1, 300, constant(0.1f)), 48000.0, 16);
        appendChunk(file(name), id, text, std::strlen(text));
    };
    withXml("endless-ixml.wav", "iXML", "<BWFXML><?x?>b</BWFXML>");
    withXml("endless-axml.wav", "axml", "<ebucore:ebuCoreMain><?x?>b</ebucore:ebuCoreMain>");
    withXml("fine-ixml.wav", "iXML", "<?xml version=\"1.0\"?><BWFXML><NOTE>ok</NOTE></BWFXML>");

    const struct
    {
        const char* name;
        int frames;         // read this long, when there is no reason
        const char* reason; // refused
    } cases[] = {
        {"fast.wav", 0, "supported are 8000 to 768000 Hz"},
        {"endless.wav", 0, "its audio breaks off at frame 100 of the"},
        {"streamed.wav", 100, nullptr},
        {"garbled.mp3", 0, "its audio breaks off at frame"},
        {"cut.wav", 0, "its audio breaks off at frame 99"},
        {"cut.aiff", 0, "its audio breaks off at frame 99"},
        {"cut.w64", 0, "its audio breaks off at frame 99"},
        {"cut.rf64", 0, "its audio breaks off at frame"},
        {"greedy.wav", 0, "Short 'fmt ' chunk"},
        {"greedy-after.wav", 100, nullptr},
        {"comments.aiff", 0, "as audio: Unspecified internal error"},
        {"markers.aiff", 100, nullptr},
        {"empty-comments.aiff", 0, "as audio: Channel count is zero"},
        {"cut.flac", 0, "its audio breaks off at frame"},
        {"seven-bits.aiff", 0, "as audio: File contains data in an unimplemented format"},
        {"negative.aiff", 0, "as audio: Unspecified internal error"},
        {"marker.aiff", 100, nullptr},
        {"comment.aiff", 100, nullptr},
        {"no-comments.aiff", 100, nullptr},
        {"endless-ixml.wav", 300, nullptr},
        {"endless-axml.wav", 300, nullptr},
        {"fine-ixml.wav", 300, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto output = file("out.wav");
        output.deleteFile();
        const auto result =
            run({file(c.name).getFullPathName(), "-o", output.getFullPathName(), "-q"});
        if (c.reason == nullptr)
        {
            ASSERT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readAudio(output).getNumSamples(), c.frames);
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.reason)) << result.output;
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << "one line: " << result.output;
        EXPECT_FALSE(output.exists());
    }
}

namespace
{
// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, unreflected.
juce::uint32 oggChecksum(const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<juce::uint32>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}
} // namespace

// A lossy stream's stated length is its decoder's estimate (Vorbis takes it
// from the last page's granule position), which real files overstate by a
// little: the decoded audio is the length, rendered whole and without a
// word; a stream that ends far short of it is damaged.
TEST_F(RenderTool, ALossyStreamIsAsLongAsItsDecodedAudio)
{
    // Ogg Vorbis as libsndfile writes it (through the tool), its last page
    // then claiming more.
    writeAudio(file("tone.wav"), makeSignal(2, 144000, sine(440.0, 48000.0, 0.5f)), 48000.0);
    const auto made =
        run({file("tone.wav").getFullPathName(), "-o", file("tone.ogg").getFullPathName(), "-q"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const auto withLastGranuleAhead = [&](const char* name, juce::int64 ahead)
    {
        ASSERT_TRUE(file("tone.ogg").copyFileTo(file(name)));
        juce::MemoryBlock bytes;
        file(name).loadFileAsData(bytes);
        auto* data = static_cast<juce::uint8*>(bytes.getData());
        size_t last = 0;
        for (size_t at = 0; at + 27 <= bytes.getSize();)
        {
            ASSERT_EQ(std::memcmp(data + at, "OggS", 4), 0);
            last = at;
            const size_t segments = data[at + 26];
            size_t body = 0;
            for (size_t i = 0; i < segments; ++i)
                body += data[at + 27 + i];
            at += 27 + segments + body;
        }
        juce::int64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | data[last + 6 + static_cast<size_t>(i)];
        granule += ahead;
        for (int i = 0; i < 8; ++i)
            data[last + 6 + static_cast<size_t>(i)] = static_cast<juce::uint8>(granule >> (8 * i));
        std::memset(data + last + 22, 0, 4);
        const auto crc = oggChecksum(data + last, bytes.getSize() - last);
        for (int i = 0; i < 4; ++i)
            data[last + 22 + static_cast<size_t>(i)] = static_cast<juce::uint8>(crc >> (8 * i));
        file(name).replaceWithData(bytes.getData(), bytes.getSize());
    };
    withLastGranuleAhead("overstated.ogg", 2000);
    withLastGranuleAhead("broken.ogg", 48000);

    const auto out = file("out.wav");
    auto result =
        run({file("overstated.ogg").getFullPathName(), "-o", out.getFullPathName(), "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.output.contains("damaged")) << result.output;
    const auto frames = readAudio(out).getNumSamples();
    EXPECT_GE(frames, 144000);
    EXPECT_LT(frames, 146000) << "what was decoded, not what the page claims";

    out.deleteFile();
    result = run({file("broken.ogg").getFullPathName(), "-o", out.getFullPathName(), "-q"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.contains("of the 192000 it claims")) << result.output;
    EXPECT_FALSE(out.exists());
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
                 "--save-state", file("set.state").getFullPathName()});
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

TEST_F(RenderTool, BadRequestsSayWhatIsWrongAndTouchNothing)
{
    writeAudio(file("in.wav"), makeSignal(2, 1000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    writeAudio(file("three.wav"), makeSignal(3, 1000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    file("notes.wav").replaceWithText("these are not samples");
    ASSERT_TRUE(file("empty.wav").create());
    writeAudio(file("silent.wav"), makeSignal(2, 48000, constant(0.0f)), 48000.0);
    file("existing.wav").replaceWithText("keep me");
    // A file no one may write, which root (whom the system lets write
    // anything) is held to as well.
    file("read-only.wav").replaceWithText("keep me too");
    ASSERT_EQ(::chmod(file("read-only.wav").getFullPathName().toRawUTF8(), 0444), 0);
    writeAudio(file("no-frames.wav"), makeSignal(2, 0, constant(0.0f)), 48000.0);
    // A pipe (no one writes into it: it is only looked at) and a device.
    ASSERT_EQ(::mkfifo(file("pipe.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // A loud second, then quiet: near -70 LUFS the meter's gate
    // drops the quiet part.
    writeAudio(file("dynamic.wav"),
               makeSignal(2, 48000 * 5,
                          [](int, int i)
                          {
                              return (i < 48000 ? 0.5f : 0.01f) *
                                     static_cast<float>(std::sin(
                                         juce::MathConstants<double>::twoPi * 300.0 * i / 48000.0));
                          }),
               48000.0);
    file("bad.state").replaceWithText("not a state");
    {
        // A saved state holding a value that is not a number: malformed whole.
        QuorvelAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(),
                                                          static_cast<int>(state.getSize()));
        ASSERT_NE(xml, nullptr);
        xml->getChildByAttribute("id", "clip")->setAttribute("value", "nan");
        juce::MemoryBlock damaged;
        juce::AudioProcessor::copyXmlToBinary(*xml, damaged);
        file("nan.state").replaceWithData(damaged.getData(), damaged.getSize());
    }
    juce::MemoryBlock inputBefore;
    file("in.wav").loadFileAsData(inputBefore);
    const auto filesBefore = filesInFolder();

    const auto in = file("in.wav").getFullPathName();
    const auto existing = file("existing.wav").getFullPathName();
    const auto out = file("out.wav").getFullPathName();
    const auto nowhere = file("nowhere").getFullPathName();
    ASSERT_TRUE(file("a-folder").createDirectory());
    writeAudio(file("a-folder/in.flac"), makeSignal(1, 100, constant(0.1f)), 48000.0, 16);
    // Exit 1 for an input the tool cannot use, 2 for a request it cannot
    // carry out; either way before any audio is written.
    const struct
    {
        juce::StringArray arguments;
        juce::String reason;
        int code;
    } cases[] = {
        {{file("missing.wav").getFullPathName(), "-o", existing}, "no such input file", 1},
        {{file("a-folder").getFullPathName(), "-o", out}, "is a folder, not an audio file", 1},
        {{file("notes.wav").getFullPathName(), "-o", existing},
         "as audio: Format not recognised",
         1},
        {{file("three.wav").getFullPathName(), "-o", existing}, "only mono and stereo", 1},
        {{file("empty.wav").getFullPathName(), "-o", existing}, "empty.wav' is empty", 1},
        {{file("pipe.wav").getFullPathName(), "-o", out},
         "pipe.wav' is a pipe or a device, not a file: a render reads its input more than once",
         1},
        {{"/dev/zero", "-o", out}, "'/dev/zero' is a pipe or a device, not a file", 1},
        {{in, "-o", file("read-only.wav").getFullPathName()},
         "cannot write the output '" + file("read-only.wav").getFullPathName() +
             "': it is read-only",
         2},
        {{in, "-o", out, "--save-state", file("read-only.wav").getFullPathName()},
         "cannot write the state '",
         2},
        {{file("dynamic.wav").getFullPathName(), "-o", out, "-q", "--target-lufs", "-70"},
         "-70.0 LUFS cannot be reached within 0.1 LU: the nearest the render gives is -69.",
         1},
        {{file("silent.wav").getFullPathName(), "-o", existing, "--target-lufs", "-14", "-q"},
         "the output has no loudness to measure",
         1},
        {{in, "-o", existing, "--set", "drive=3"}, "unknown parameter 'drive'", 2},
        {{in, "-o", existing, "--set", "clip=15.5"}, "must be from 0 to 15 dB", 2},
        {{in, "-o", existing, "--set", "input=-21"}, "must be from -20 to 20 dB", 2},
        {{in, "-o", existing, "--set", "clip=loud"}, "must be a number", 2},
        {{in, "-o", existing, "--set", "quality=maybe"}, "must be on or off", 2},
        {{in, "-o", existing, "--set", "clip"}, "expects ID=VALUE", 2},
        {{in, "-o", in}, "is the input", 2},
        {{in, "-o", folder.getFullPathName() + "/./in.wav"}, "is the input", 2},
        {{in, "-o", folder.getFullPathName() + "/"}, "is the input", 2},
        {{in, "-o", file("out.m4a").getFullPathName()}, "use a .wav, .rf64, .w64, .aif, .aiff,", 2},
        {{in, "-o", file("out.flac").getFullPathName(), "--bits", "32"},
         "FLAC cannot be written at 32 bits",
         2},
        {{in, "-o", file("out.ogg").getFullPathName(), "--bits", "16"},
         "Ogg Vorbis has no bit depth",
         2},
        {{in, "-o", file("out.flac").getFullPathName(), "--quality", "5"},
         "FLAC is lossless; --quality is for Ogg, Opus and MP3",
         2},
        {{in, "-o", file("out.mp3").getFullPathName(), "--quality", "11"},
         "--quality expects a number from 0 to 10",
         2},
        {{in, "-o", nowhere + "/x.wav"}, "': there is no folder '" + nowhere, 2},
        {{in, "-o", out, "--plot", nowhere + "/p.png"}, "cannot write the plot '", 2},
        {{in, "-o", out, "--save-state", nowhere + "/s.state"}, "cannot write the state '", 2},
        {{in, "-o", existing, "--block", "0"}, "--block expects a whole number", 2},
        {{in, "-o", existing, "--block", "12x"}, "--block expects a whole number", 2},
        {{in, "-o", existing, "--dither", "maybe"}, "--dither expects none or tpdf", 2},
        {{in, "-o", existing, "--format", "flac"}, "--format names the outputs' format in a", 2},
        {{in, "-o", nowhere + "/", "--format", "m4a"}, "--format expects wav, rf64", 2},
        {{in, file("a-folder/in.flac").getFullPathName(), "-o", nowhere, "--format", "mp3"},
         "two inputs would render to the same name 'in.mp3'",
         2},
        {{in, "-o", existing, "--load-state", file("bad.state").getFullPathName()},
         "is not a saved plug-in state",
         1},
        {{in, "-o", existing, "--load-state", file("nan.state").getFullPathName()},
         "is not a saved plug-in state",
         1},
        {{in, "-o", existing, "--load-state", file("none.state").getFullPathName()},
         "cannot read state file",
         1},
        {{in, "-o", existing, "--frobnicate"}, "unknown option '--frobnicate'", 2},
        {{in, "-o", existing, "--preset", "Loud"}, "--preset expects a factory preset's name", 2},
        {{in, in, "-o", existing}, "several inputs render into a folder, and", 2},
        {{in, in, "-o", file("folder").getFullPathName()},
         "two inputs would render to the same name 'in.wav'",
         2},
        {{in, "-o"}, "needs a value", 2},
        // No frames: the same answer whatever the output's format.
        {{file("no-frames.wav").getFullPathName(), "-o", file("e.wav").getFullPathName()},
         "'no-frames.wav' holds no audio (0 frames): there is nothing to render",
         1},
        {{file("no-frames.wav").getFullPathName(), "-o", file("e.flac").getFullPathName()},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
        {{file("no-frames.wav").getFullPathName(), "-o", file("e.ogg").getFullPathName()},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
        {{file("no-frames.wav").getFullPathName(), "-o", file("e.opus").getFullPathName()},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
        {{file("no-frames.wav").getFullPathName(), "-o", file("e.mp3").getFullPathName()},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.code);
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.reason)) << result.output;
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << "one line: " << result.output;

        juce::MemoryBlock inputAfter;
        file("in.wav").loadFileAsData(inputAfter);
        EXPECT_EQ(inputAfter, inputBefore);
        EXPECT_EQ(file("existing.wav").loadFileAsString(), "keep me");
        EXPECT_EQ(file("read-only.wav").loadFileAsString(), "keep me too");
        EXPECT_EQ(filesInFolder(), filesBefore);
        EXPECT_FALSE(file("nowhere").exists());
    }
}

// Whatever a file is called, the render never writes over a file it reads or
// over another file it writes, and refuses before it touches anything.
TEST_F(RenderTool, RefusesToWriteOverAFileItReadsOrWrites)
{
    writeAudio(file("in.wav"), makeSignal(2, 1000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    ASSERT_EQ(run({file("in.wav").getFullPathName(), "-o", file("first.wav").getFullPathName(),
                   "-q", "--save-state", file("saved.state").getFullPathName()})
                  .exitCode,
              0);
    ASSERT_TRUE(file("first.wav").deleteFile());
    ASSERT_TRUE(file("sub").createDirectory());
    ASSERT_TRUE(file("in.wav").createSymbolicLink(file("link.wav"), false));
    ASSERT_TRUE(file("saved.state").createSymbolicLink(file("state-link.png"), false));
    ASSERT_EQ(::link(file("in.wav").getFullPathName().toRawUTF8(),
                     file("hard.wav").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::link(file("saved.state").getFullPathName().toRawUTF8(),
                     file("hard.state").getFullPathName().toRawUTF8()),
              0);
    juce::MemoryBlock inputBefore, stateBefore;
    file("in.wav").loadFileAsData(inputBefore);
    file("saved.state").loadFileAsData(stateBefore);
    const auto filesBefore = filesInFolder();

    const auto path = [this](const char* name) { return file(name).getFullPathName(); };
    const auto in = path("in.wav");
    const auto viaParent = folder.getFullPathName() + "/sub/../in.wav";
    const auto out = path("out.wav");
    const struct
    {
        juce::StringArray options;
        juce::String reason;
    } cases[] = {
        {{"-o", out, "--save-state", in}, "the state '" + in + "' is the input"},
        {{"-o", out, "--save-state", viaParent}, "' is the input"},
        {{"-o", out, "--save-state", path("link.wav")}, "' is the input"},
        {{"-o", out, "--save-state", path("hard.wav")}, "' is the input"},
        {{"-o", path("hard.wav")}, "the output '" + path("hard.wav") + "' is the input"},
        {{"-o", out, "--plot", path("state-link.png"), "--load-state", path("saved.state")},
         "the plot '" + path("state-link.png") + "' is the state to load"},
        {{"-o", out, "--save-state", path("hard.state"), "--load-state", path("saved.state")},
         "the state '" + path("hard.state") + "' is the state to load"},
        {{"-o", out, "--save-state", out}, "the state '" + out + "' is also the output"},
        {{"-o", out, "--save-state", folder.getFullPathName() + "/sub/../out.wav"},
         "' is also the output"},
        {{"-o", out, "--save-state", path("p.png"), "--plot", path("p.png")},
         "the plot '" + path("p.png") + "' is also the state"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options.joinIntoString(" "));
        auto arguments = c.options;
        arguments.insert(0, in);
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: the ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.reason)) << result.output;
        EXPECT_TRUE(result.output.trimEnd().endsWith("; choose another name")) << result.output;

        juce::MemoryBlock inputAfter, stateAfter;
        file("in.wav").loadFileAsData(inputAfter);
        file("saved.state").loadFileAsData(stateAfter);
        EXPECT_EQ(inputAfter, inputBefore);
        EXPECT_EQ(stateAfter, stateBefore);
        EXPECT_EQ(filesInFolder(), filesBefore);
    }
}

// A file system that fills up while the render writes: every format's
// writer, the state and the picture notice, the tool fails, and the files
// of those names keep what they held.
TEST_F(RenderTool, AFullDiskFailsTheRenderAndKeepsTheEarlierFile)
{
    // Noise, which no codec squeezes into the small disk.
    juce::Random random(7);
    writeAudio(file("in.wav"),
               makeSignal(2, 48000 * 20, [&random](int, int) { return random.nextFloat() - 0.5f; }),
               48000.0);
    const auto disk = file("disk");
    ASSERT_TRUE(disk.createDirectory());
    SmallDisk small(disk, 256 * 1024);
    for (const char* name : {"out.wav", "out.aiff", "out.flac", "out.ogg", "out.opus", "out.mp3",
                             "kept.state", "kept.png"})
        ASSERT_TRUE(disk.getChildFile(name).replaceWithText("keep me"));
    const auto elsewhere = file("elsewhere.wav").getFullPathName();

    const auto in = file("in.wav").getFullPathName();
    const struct
    {
        juce::StringArray options;
        const char* full;
        size_t room; // bytes left on the disk; none for the small files
    } cases[] = {
        {{"-o", "out.wav"}, "out.wav", 16384},
        {{"-o", "out.aiff"}, "out.aiff", 16384},
        {{"-o", "out.flac"}, "out.flac", 16384},
        {{"-o", "out.ogg"}, "out.ogg", 16384},
        {{"-o", "out.opus"}, "out.opus", 16384},
        {{"-o", "out.mp3"}, "out.mp3", 16384},
        {{"-o", elsewhere, "--save-state", "kept.state"}, "kept.state", 0},
        {{"-o", elsewhere, "--plot", "kept.png"}, "kept.png", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.full);
        // Full but for a few kilobytes, so that the audio starts to be
        // written and then fails.
        small.fillLeaving(c.room);
        juce::StringArray arguments{QUORVEL_RENDER_TOOL, in, "-q"};
        for (const auto& option : c.options)
            arguments.add(option.startsWith("/") || option.startsWith("-")
                              ? option
                              : disk.getChildFile(option).getFullPathName());
        const auto result = runCommand(small.command(arguments));
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: writing '" +
                                             disk.getChildFile(c.full).getFullPathName() +
                                             "' failed: "))
            << result.output;
        EXPECT_FALSE(result.output.contains("_temp")) << "names the file, not its temporary";
        EXPECT_EQ(disk.getChildFile(c.full).loadFileAsString(), "keep me");
        EXPECT_FALSE(juce::File(elsewhere).exists()) << "nothing replaced if anything failed";
        small.emptyFiller();
        EXPECT_EQ(disk.findChildFiles(juce::File::findFiles, false, "*_temp*").size(), 0);
    }
}

// A quieter target is the render at the settings turned down by a pure
// gain, as a loudness normaliser turns it down (the settings' own clipping
// stays): through the output gain, and after the plug-in beyond its range.
TEST_F(RenderTool, AQuieterTargetIsTheRenderTurnedDown)
{
    writeAudio(file("in.wav"), makeSignal(2, 48000 * 3, sine(300.0, 48000.0, 0.9f)), 48000.0);
    const auto plainRun = run({file("in.wav").getFullPathName(), "-o",
                               file("plain.wav").getFullPathName(), "-q", "--json"});
    ASSERT_EQ(plainRun.exitCode, 0) << plainRun.output;
    const double loudness = juce::JSON::parse(plainRun.output)["output"]["integratedLufs"];
    const auto plain = readAudio(file("plain.wav"));
    for (const double down : {6.0, 26.0})
    {
        SCOPED_TRACE(down);
        const auto result =
            run({file("in.wav").getFullPathName(), "-o", file("quiet.wav").getFullPathName(), "-q",
                 "--json", "--target-lufs", juce::String(loudness - down, 2)});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_NEAR(static_cast<double>(summary["output"]["integratedLufs"]), loudness - down, 0.1);
        const double trim =
            static_cast<double>(summary["chosen"]["outputTrimDb"]) +
            static_cast<double>(summary["chosen"].getProperty("gainAfterPluginDb", 0.0));
        EXPECT_EQ(summary["chosen"].hasProperty("gainAfterPluginDb"), down > 20.0);
        const auto quiet = readAudio(file("quiet.wav"));
        ASSERT_EQ(quiet.getNumSamples(), plain.getNumSamples());
        const auto gain = std::pow(10.0, trim / 20.0);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < plain.getNumSamples(); ++i)
                ASSERT_NEAR(quiet.getSample(channel, i), plain.getSample(channel, i) * gain,
                            1e-6 * gain)
                    << "channel " << channel << " frame " << i;
    }
}

// A render that takes a while says what it is doing, pass by pass, also
// where no terminal shows a bar (a log file, a pipe as here); -q says nothing.
TEST_F(RenderTool, SaysWhatEachPassDoesWhereNoTerminalShowsABar)
{
    // Quieter than the target: clip amounts are tried.
    writeAudio(file("in.wav"), makeSignal(2, 48000 * 3, sine(300.0, 48000.0, 0.25f)), 48000.0);
    const auto result = run({file("in.wav").getFullPathName(), "-o",
                             file("out.wav").getFullPathName(), "--target-lufs", "-9", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto lines = juce::StringArray::fromLines(result.output);
    // Both ends of the clip range, at most 22 steps between them, the render.
    EXPECT_EQ(lines[0], "pass 1 of at most 25: measuring the output at clip 0.00 dB");
    juce::StringArray passes;
    for (const auto& line : lines)
        if (line.startsWith("pass "))
            passes.add(line);
    ASSERT_GE(passes.size(), 3) << "at least two measuring passes, then the render";
    EXPECT_LE(passes.size(), 25);
    const auto last = passes[passes.size() - 1];
    EXPECT_TRUE(last.startsWith("pass " + juce::String(passes.size()) +
                                " of at most 25: rendering to out.wav (about 0:"))
        << result.output;
    // Once a pass has run, how long one takes and the most the rest can.
    EXPECT_TRUE(passes[1].contains(" a pass, at most ") && passes[1].endsWith(" left)"))
        << passes[1];

    const auto quiet = run({file("in.wav").getFullPathName(), "-o",
                            file("out.wav").getFullPathName(), "--target-lufs", "-9", "-q"});
    EXPECT_FALSE(quiet.output.contains("pass 1")) << quiet.output;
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
    const auto json = run({file("in.wav").getFullPathName(), "-o",
                           file("out.wav").getFullPathName(), "-q", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.output;
    const auto summary = juce::JSON::parse(json.output);
    EXPECT_EQ(static_cast<int>(summary["inputNonFiniteSamples"]), 3);
    EXPECT_NEAR(static_cast<double>(summary["input"]["samplePeakDbfs"]), -6.02, 0.05);
    const auto text =
        run({file("in.wav").getFullPathName(), "-o", file("out.wav").getFullPathName(), "-q"});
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
        arguments.insert(0, file("in.wav").getFullPathName());
        arguments.addArray({"-o", file(name).getFullPathName(), "-q"});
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
