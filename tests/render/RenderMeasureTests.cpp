// What the render tool measures and shows: loudness and true peak, the
// plot, the progress of its passes.

#include "render/RenderToolFixture.h"

#include <cmath>

using namespace render_tests;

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
    const auto text = run({path("tech3341.wav"), "-o", path("out.wav"), "-q"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_TRUE(text.output.contains("in         -23.0 LUFS")) << text.output;
    EXPECT_TRUE(text.output.contains("out        -23.0 LUFS")) << text.output;
    EXPECT_TRUE(text.output.contains("change: +0.0 LU at -23.0 dBTP")) << text.output;
    // A change too small to show has no minus sign.
    const auto quieter =
        run({path("tech3341.wav"), "-o", path("out.wav"), "--set", "output=-0.04", "-q"});
    ASSERT_EQ(quieter.exitCode, 0) << quieter.output;
    EXPECT_TRUE(quieter.output.contains("change: +0.0 LU")) << quieter.output;
    EXPECT_FALSE(quieter.output.contains(" -0.0 ")) << quieter.output;

    const auto json = run({path("tech3341.wav"), "-o", path("out.wav"), "-q", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.output;
    const auto summary = juce::JSON::parse(json.output);
    for (const auto* end : {"input", "output"})
    {
        SCOPED_TRACE(end);
        const auto figures = summary[end];
        EXPECT_NEAR(number(figures["integratedLufs"]), -23.0, 0.1);
        EXPECT_NEAR(number(figures["samplePeakDbfs"]), -23.0, 0.05);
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
    const auto burst = run({path("burst.wav"), "-o", path("burst-out.wav"), "-q", "--json"});
    ASSERT_EQ(burst.exitCode, 0) << burst.output;
    const auto loudest = juce::JSON::parse(burst.output)["input"];
    EXPECT_NEAR(number(loudest["maxMomentaryLufs"]), -13.0, 0.1);
    EXPECT_NEAR(number(loudest["maxShortTermLufs"]), -17.0, 0.1);
    EXPECT_NEAR(number(loudest["peakToLoudnessRatioLu"]),
                number(loudest["truePeakDbtp"]) - number(loudest["integratedLufs"]), 0.011);
    const auto burstText = run({path("burst.wav"), "-o", path("burst-out.wav"), "-q"});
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
    const auto peaks = run({path("between.wav"), "-o", path("between-out.wav"), "-q", "--json"});
    ASSERT_EQ(peaks.exitCode, 0) << peaks.output;
    const auto input = juce::JSON::parse(peaks.output)["input"];
    EXPECT_NEAR(number(input["samplePeakDbfs"]), -9.03, 0.05);
    EXPECT_NEAR(number(input["truePeakDbtp"]), -6.02, 0.1);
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
            run({path(name), "-o", path("out.wav"), "--set", "clipBypass=on", "-q", "--json"});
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
                << end << ", sample peak " << number(summary[end]["samplePeakDbfs"]);
            EXPECT_LE(reference - measured, 0.05) << end << ": more than the stated margin";
        }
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
    const auto result = run({path("half.wav"), "-o", path("out.wav"), "-q", "--set", "clip=12",
                             "--plot", path("plot.png")});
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
    ASSERT_EQ(run({path("half.wav"), "-o", path("out.wav"), "-q", "--set", "clip=15", "--set",
                   "input=6", "--plot", path("deep.png")})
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

// A render that takes a while says what it is doing, pass by pass, also
// where no terminal shows a bar (a log file, a pipe as here); -q says nothing.
TEST_F(RenderTool, SaysWhatEachPassDoesWhereNoTerminalShowsABar)
{
    // Quieter than the target: clip amounts are tried.
    writeAudio(file("in.wav"), makeSignal(2, 48000 * 3, sine(300.0, 48000.0, 0.25f)), 48000.0);
    const auto result =
        run({path("in.wav"), "-o", path("out.wav"), "--target-lufs", "-9", "--json"});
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

    const auto quiet = run({path("in.wav"), "-o", path("out.wav"), "--target-lufs", "-9", "-q"});
    EXPECT_FALSE(quiet.output.contains("pass 1")) << quiet.output;
}
