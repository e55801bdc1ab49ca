#include "render/RenderToolFixture.h"

#include <cmath>

using namespace render_tests;

namespace
{
constexpr double rate = 48000.0;

// Every setting a report gives, as --set arguments.
juce::StringArray settingsOf(const juce::var& report)
{
    juce::StringArray arguments;
    auto* settings = report["settings"].getDynamicObject();
    for (const auto& setting : settings->getProperties())
    {
        const auto& value = setting.value;
        arguments.add("--set");
        arguments.add(setting.name.toString() + "=" +
                      (value.isBool() ? juce::String(static_cast<bool>(value) ? "on" : "off")
                                      : value.toString()));
    }
    return arguments;
}
} // namespace

// What a targeted render reports as its settings is what made the file: the
// same settings rendered again plainly give it sample for sample (a lossy
// file: the same decoded file), whether HQ was chosen or not, and what the
// report says of HQ agrees with the settings.
TEST_F(RenderTool, TheReportedSettingsMakeTheWrittenFile)
{
    writeAudio(file("plain.wav"), makeSignal(2, 3 * 48000, hits), rate);
    writeAudio(file("bright.wav"), makeSignal(2, 3 * 48000, brightHits), rate);
    const struct
    {
        const char* input;
        const char* output;
        juce::StringArray targets;
    } cases[] = {
        {"plain.wav", "a.wav", {"--target-lufs", "-12", "--true-peak-max", "-1"}},
        {"bright.wav", "b.wav", {"--target-lufs", "-5", "--true-peak-max", "-1"}},
        {"bright.wav", "c.flac", {"--target-lufs", "-9", "--true-peak-max", "-1"}},
        {"plain.wav", "d.wav", {"--target-lufs", "-9"}},
        {"plain.wav", "e.ogg", {"--target-lufs", "-12", "--true-peak-max", "-1"}},
        {"bright.wav", "f.ogg", {"--target-lufs", "-7", "--true-peak-max", "-1"}},
        {"bright.wav", "g.mp3", {"--target-lufs", "-7", "--true-peak-max", "-1"}},
        {"plain.wav", "h.opus", {"--target-lufs", "-12", "--true-peak-max", "-1.5"}},
    };
    int hqTaken = 0, hqLeftOff = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.output) + " " + c.targets.joinIntoString(" "));
        juce::StringArray arguments{path(c.input), "-o", path(c.output), "-q", "--json"};
        arguments.addArray(c.targets);
        const auto report = runForSummary(arguments);
        const bool hq = report["settings"]["quality"];
        const auto& chosen = report["chosen"];
        // HQ is said to be taken exactly where the settings have it on.
        EXPECT_EQ(static_cast<bool>(chosen["hqTaken"]), hq);
        EXPECT_EQ(
            chosen.hasProperty("hqSparedClipFromDb") || chosen.hasProperty("hqOffCannotReach"), hq);
        if (chosen.hasProperty("hqSparedClipFromDb"))
            EXPECT_GT(number(chosen["hqSparedClipFromDb"]), number(chosen["clipDb"]));
        ++(hq ? hqTaken : hqLeftOff);

        const auto again = file(juce::String("again-") + c.output);
        juce::StringArray plain{path(c.input), "-o", again.getFullPathName(), "-q"};
        plain.addArray(settingsOf(report));
        const auto replayed = run(plain);
        ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
        const auto written = readAudio(file(c.output)), replay = readAudio(again);
        ASSERT_EQ(written.getNumSamples(), replay.getNumSamples());
        for (int channel = 0; channel < written.getNumChannels(); ++channel)
            for (int i = 0; i < written.getNumSamples(); ++i)
                ASSERT_EQ(written.getSample(channel, i), replay.getSample(channel, i))
                    << "channel " << channel << ", frame " << i;
    }
    EXPECT_GT(hqTaken, 0) << "the table has renders where HQ is chosen";
    EXPECT_GT(hqLeftOff, 0) << "and renders where it is not";
}

// A lossy output's report is of the file as delivered: every output figure
// (the peaks, RMS and samples at the ceiling as well as the loudness) from
// the written file decoded again.
TEST_F(RenderTool, ALossyReportIsOfTheDecodedFile)
{
    writeAudio(file("in.wav"), makeSignal(2, 2 * 48000, hits), rate);
    for (const char* name : {"out.mp3", "out.ogg", "out.opus"})
    {
        SCOPED_TRACE(name);
        const auto report =
            runForSummary({path("in.wav"), "-o", path(name), "-q", "--json", "--set", "clip=9"});
        const auto& output = report["output"];
        const auto decoded = readAudio(file(name));
        double peak = 0.0, squares = 0.0;
        juce::int64 over = 0;
        for (int channel = 0; channel < decoded.getNumChannels(); ++channel)
        {
            const double channelPeak = decoded.getMagnitude(channel, 0, decoded.getNumSamples());
            EXPECT_NEAR(number(output["channels"][channel]["peakDbfs"]),
                        juce::Decibels::gainToDecibels(channelPeak), 0.01);
            peak = std::max(peak, channelPeak);
            for (int i = 0; i < decoded.getNumSamples(); ++i)
            {
                squares += std::pow(decoded.getSample(channel, i), 2.0);
                over += std::abs(decoded.getSample(channel, i)) > 1.0f ? 1 : 0;
            }
        }
        EXPECT_NEAR(number(output["samplePeakDbfs"]), juce::Decibels::gainToDecibels(peak), 0.01);
        EXPECT_EQ(static_cast<juce::int64>(output["samplesOverFullScale"]), over);
        const double rms =
            std::sqrt(squares / (decoded.getNumChannels() * decoded.getNumSamples()));
        const double rmsLeft = output["channels"][0]["rmsDbfs"],
                     rmsRight = output["channels"][1]["rmsDbfs"];
        EXPECT_NEAR(
            juce::Decibels::gainToDecibels(rms),
            10.0 * std::log10((std::pow(10.0, rmsLeft / 10.0) + std::pow(10.0, rmsRight / 10.0)) /
                              2.0),
            0.02);
    }
}

// A report that does not reach its reader fails the run, and a render whose
// report failed puts no file in place.
TEST_F(RenderTool, AReportThatCannotBeWrittenFailsTheRun)
{
    const auto tool = juce::String(QUORVEL_RENDER_TOOL).quoted();
    const auto out = path("out.wav");
    for (const auto& command :
         {tool + " -q -o " + out.quoted() + " --json", tool + " -q -o " + out.quoted(),
          tool + " --list-presets", tool + " --help"})
    {
        SCOPED_TRACE(command);
        const auto result = runCommand({"sh", "-c", command + " > /dev/full"});
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: cannot write "))
            << result.output;
        EXPECT_TRUE(result.output.contains("No space left on device")) << result.output;
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << result.output;
        EXPECT_EQ(filesInFolder(), juce::StringArray());
    }
}

// A loudness target is met within the 0.1 LU the help promises, also where
// the meter's absolute gate drops what a trim pushes under -70 LUFS (one
// beyond reach fails: see the bad requests).
TEST_F(RenderTool, ALoudnessTargetIsMetWithinItsAccuracy)
{
    writeAudio(file("dynamic.wav"), makeSignal(2, 5 * 48000, loudThenQuiet), rate);
    for (const double target : {-69.0, -66.0, -30.0})
    {
        SCOPED_TRACE(target);
        const auto report = runForSummary({path("dynamic.wav"), "-o", path("out.wav"), "-q",
                                           "--json", "--target-lufs", juce::String(target, 1)});
        EXPECT_NEAR(number(report["output"]["integratedLufs"]), target, 0.1);
    }
}

// Where the codec rules the targets out, the render says so before it
// searches: the most the clip range does, encoded and decoded, already
// sits too far above its loudness. The same targets in a lossless format
// are reached.
TEST_F(RenderTool, ACodecThatRulesTheTargetsOutIsRefusedBeforeTheSearch)
{
    writeAudio(file("bright.wav"), makeSignal(2, 3 * 48000, brightHits), rate);
    const auto render = [&](const char* name)
    {
        return run(
            {path("bright.wav"), "-o", path(name), "--target-lufs", "-1", "--true-peak-max", "-3"});
    };
    ASSERT_EQ(render("out.wav").exitCode, 0);
    const auto result = render("out.mp3");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.contains(
        "quorvel-render: error: -3.0 dBTP at -1.0 LUFS needs peaks at most -2.1 dB above the "
        "loudness; after the MP3 encoder the clip range gives at best "))
        << result.output;
    // At 15 dB of clip, HQ off and on: each encoded, then decoded.
    int passes = 0;
    for (const auto& line : juce::StringArray::fromLines(result.output))
        passes += line.startsWith("pass ") ? 1 : 0;
    EXPECT_EQ(passes, 4) << result.output;
    EXPECT_FALSE(file("out.mp3").exists());
}
