// Delivery targets: the loudness and the true-peak ceiling the render tool
// reaches, or says it cannot.

#include "render/RenderToolFixture.h"

#include <cmath>

using namespace render_tests;

// --target-lufs finds the clip amount that reaches a loudness, renders with
// it and keeps it in the saved state; a loudness out of the clip range's
// reach is refused with what the range gives, and no output appears.
TEST_F(RenderTool, ReachesATargetLoudnessOrSaysItCannot)
{
    const double rate = 48000.0;
    writeAudio(file("in.wav"), makeSignal(2, 5 * 48000, sine(997.0, rate, 0.05f)), rate);
    const auto summary =
        runForSummary({path("in.wav"), "-o", path("out.wav"), "-q", "--json", "--target-lufs",
                       "-18", "--save-state", path("chosen.state")});
    EXPECT_NEAR(number(summary["output"]["integratedLufs"]), -18.0, 0.1);
    EXPECT_LT(number(summary["input"]["integratedLufs"]), -25.0);

    // The saved state renders the same file again, without a search.
    const auto again =
        run({path("in.wav"), "-o", path("again.wav"), "-q", "--load-state", path("chosen.state")});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto first = readAudio(file("out.wav"));
    const auto second = readAudio(file("again.wav"));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(identicalChannel(first, second, channel));

    const auto unreachable =
        run({path("in.wav"), "-o", path("loud.wav"), "-q", "--target-lufs", "-1"});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.output.contains("cannot be reached within the clip range: 0 dB gives"))
        << unreachable.output;
    EXPECT_FALSE(file("loud.wav").exists());

    const auto both =
        run({path("in.wav"), "-o", path("both.wav"), "--target-lufs", "-9", "--set", "clip=3"});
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
    writeAudio(file("music.wav"), makeSignal(2, 5 * 48000, hits), rate);
    const auto render = [&](const juce::StringArray& targets)
    {
        juce::StringArray arguments{path("music.wav"), "-o", path("out.wav"), "-q", "--json"};
        arguments.addArray(targets);
        file("out.wav").deleteFile();
        return run(arguments);
    };
    const auto plain = juce::JSON::parse(render({}).output);
    const double loudness = plain["output"]["integratedLufs"];
    const double peak = plain["output"]["truePeakDbtp"];
    EXPECT_FALSE(plain.hasProperty("chosen"));
    EXPECT_EQ(plain["duration"].toString(), "0:05");
    EXPECT_EQ(number(plain["settings"]["clipCurve"]), 80.0);

    {
        SCOPED_TRACE("quieter: the trim alone");
        const auto result = render({"--target-lufs", juce::String(loudness - 6.0, 1)});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_NEAR(number(summary["output"]["integratedLufs"]), loudness - 6.0, 0.1);
        EXPECT_EQ(number(summary["chosen"]["clipDb"]), 0.0);
        EXPECT_NEAR(number(summary["chosen"]["outputTrimDb"]), -6.0, 0.1);
        EXPECT_NEAR(number(summary["settings"]["output"]), -6.0, 0.1);
    }
    {
        SCOPED_TRACE("a ceiling alone");
        const auto result = render({"--true-peak-max", "-4"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_LE(number(summary["output"]["truePeakDbtp"]), -4.0);
        EXPECT_GE(number(summary["output"]["truePeakDbtp"]), -4.1);
        EXPECT_NEAR(number(summary["chosen"]["outputTrimDb"]), -4.0 - peak, 0.1);
    }
    {
        SCOPED_TRACE("louder under a ceiling: clip and trim");
        const auto result = render({"--target-lufs", "-12", "--true-peak-max", "-1"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto summary = juce::JSON::parse(result.output);
        EXPECT_NEAR(number(summary["output"]["integratedLufs"]), -12.0, 0.1);
        EXPECT_LE(number(summary["output"]["truePeakDbtp"]), -1.0);
        EXPECT_GT(number(summary["chosen"]["clipDb"]), 0.0);
        EXPECT_EQ(number(summary["settings"]["clip"]), number(summary["chosen"]["clipDb"]));
        EXPECT_GT(static_cast<int>(summary["samplesAtCeiling"]), 0);
        EXPECT_EQ(number(summary["targets"]["truePeakMarginDb"]), 0.05);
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
        const auto text = run({path("music.wav"), "-o", path("text.wav"), "-q", "--target-lufs",
                               "-10", "--true-peak-max", "-1"});
        EXPECT_TRUE(text.output.contains("chosen for the targets: clip ")) << text.output;
        EXPECT_TRUE(text.output.contains("settings: quality Off, input 0.00 dB,")) << text.output;
        EXPECT_TRUE(text.output.contains("output samples at the ceiling: ")) << text.output;
    }
    {
        SCOPED_TRACE("HQ considered: the oversampled clip leaves fewer peaks between samples");
        // Bright material: a 9 kHz tone over the hits.
        writeAudio(file("bright.wav"), makeSignal(2, 3 * 48000, brightHits), rate);
        const auto bright = [&](const juce::StringArray& more)
        {
            juce::StringArray arguments{
                path("bright.wav"), "-o", path("bright-out.wav"), "-q", "--json",
                "--target-lufs",    "-5", "--true-peak-max",      "-1"};
            arguments.addArray(more);
            return runForSummary(arguments);
        };
        const auto chosen = bright({});
        const auto hqOff = bright({"--set", "quality=off"});
        const double withHq = chosen["chosen"]["clipDb"], without = hqOff["chosen"]["clipDb"];
        EXPECT_TRUE(static_cast<bool>(chosen["settings"]["quality"]));
        EXPECT_LT(withHq, without);
        EXPECT_EQ(number(chosen["chosen"]["hqSparedClipFromDb"]), without);
        // HQ off as the user set it stays, and the summary says what HQ would need.
        EXPECT_FALSE(static_cast<bool>(hqOff["settings"]["quality"]));
        EXPECT_EQ(number(hqOff["chosen"]["hqWouldNeedClipDb"]), withHq);
    }
    for (const char* lossy : {"out.mp3", "out.ogg", "out.opus"})
    {
        SCOPED_TRACE(lossy);
        // What a listener's decoder gives is measured, and holds the ceiling:
        // the codecs move the peaks the clipper left.
        // Two seconds of it, in mono (3 dB less loud): every decoded peak is
        // looked at.
        writeAudio(file("short.wav"), makeSignal(1, 2 * 48000, hits), rate);
        const auto summary = runForSummary({path("short.wav"), "-o", path(lossy), "-q", "--json",
                                            "--target-lufs", "-15", "--true-peak-max", "-1"});
        EXPECT_EQ(summary["outputMeasuredOn"].toString(), "decoded file");
        EXPECT_NEAR(number(summary["output"]["integratedLufs"]), -15.0, 0.1);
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

// A quieter target is the render at the settings turned down by a pure
// gain, as a loudness normaliser turns it down (the settings' own clipping
// stays): through the output gain, and after the plug-in beyond its range.
TEST_F(RenderTool, AQuieterTargetIsTheRenderTurnedDown)
{
    writeAudio(file("in.wav"), makeSignal(2, 48000 * 3, sine(300.0, 48000.0, 0.9f)), 48000.0);
    const auto plainRun = run({path("in.wav"), "-o", path("plain.wav"), "-q", "--json"});
    ASSERT_EQ(plainRun.exitCode, 0) << plainRun.output;
    const double loudness = juce::JSON::parse(plainRun.output)["output"]["integratedLufs"];
    const auto plain = readAudio(file("plain.wav"));
    for (const double down : {6.0, 26.0})
    {
        SCOPED_TRACE(down);
        const auto summary = runForSummary({path("in.wav"), "-o", path("quiet.wav"), "-q", "--json",
                                            "--target-lufs", juce::String(loudness - down, 2)});
        EXPECT_NEAR(number(summary["output"]["integratedLufs"]), loudness - down, 0.1);
        const double trim = number(summary["chosen"]["outputTrimDb"]) +
                            number(summary["chosen"].getProperty("gainAfterPluginDb", 0.0));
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
