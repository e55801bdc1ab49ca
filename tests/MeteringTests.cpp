/*
 * Pins down the level and clip-activity meters, first as bare classes fed with made-up blocks,
 * then through the values the whole processor publishes. The expected figures are worked out
 * separately: straight ramps in decibels, a full sum of squares, and a juce::SmoothedValue driven
 * by the same rule as the activity meter. Both meters jump up at once and fall along a ramp of 50
 * ms. The level moves its ramp block by block and the activity frame by frame, which is why the
 * tests count blocks in one case and frames in the other.
 */
#include "TestHelpers.h"
#include "processor/ClipActivityMeter.h"
#include "processor/LevelFollower.h"

#include <random>

using namespace testing_support;

namespace
{
std::vector<float> block(int n, float value)
{
    return std::vector<float>(static_cast<size_t>(n), value);
}

// Overshoot patterns of random block lengths: silence, steady clipping,
// random bursts, half-clipped blocks.
class OvershootRuns
{
public:
    // The capacity is the longest random block. It must be at least 128 when fixed lengths are
    // asked for, because next() then writes 128 values whatever the capacity is.
    explicit OvershootRuns(int capacity)
        : anyLength(1, capacity), values(static_cast<size_t>(capacity))
    {
    }

    // Fills the front of the buffer with one block and returns its length. Values past that length
    // are left over from earlier blocks, so callers must read no further than the returned count.
    int next(bool fixedLength)
    {
        const int n = fixedLength ? 128 : anyLength(random);
        // Kinds 0 and 5 match no branch below and give silence, so about a third of the blocks are
        // silent. Kind 3 clips about one frame in ten, and kind 4 clips only in the first half.
        const int kind = pattern(random);
        for (int i = 0; i < n; ++i)
        {
            float value = 0.0f;
            if (kind == 1)
                value = -0.5f;
            else if (kind == 2 || (kind == 3 && sometimes(random)))
                value = excess(random);
            else if (kind == 4)
                value = i < n / 2 ? excess(random) : 0.0f;
            values[static_cast<size_t>(i)] = value;
        }
        return n;
    }

    const float* data() const { return values.data(); }

private:
    // The fixed seed repeats the same sequence in each run, so a failing block number can be found
    // again.
    std::mt19937 random{1234};
    std::uniform_int_distribution<int> anyLength;
    std::uniform_int_distribution<int> pattern{0, 5};
    std::uniform_real_distribution<float> excess{-2.0f, 0.0f};
    std::bernoulli_distribution sometimes{0.1};
    std::vector<float> values;
};

// The frame-by-frame rule of the clip activity, fed with a given RMS.
void stepActivity(juce::SmoothedValue<float>& activity, float rms)
{
    // The value moves one frame along its ramp before it is compared. If it is still above the RMS
    // it keeps falling towards it, otherwise it jumps to the RMS without a ramp.
    if (activity.getNextValue() > rms)
        activity.setTargetValue(rms);
    else
        activity.setCurrentAndTargetValue(rms);
}
} // namespace

TEST(LevelFollower, FallsLinearlyOverFiftyMillisecondsAtEveryRate)
{
    const struct
    {
        double rate;
        // The frames in 50 ms, rounded down: 22050 * 0.05 is 1102.5, which gives 1102.
        int rampSteps;
    } rates[] = {{48000.0, 2400}, {44100.0, 2205}, {22050.0, 1102}, {96000.0, 4800}};

    for (const auto& r : rates)
    {
        SCOPED_TRACE(r.rate);
        Dsp::LevelFollower level;
        level.prepare(r.rate);
        EXPECT_EQ(level.getCurrentValue(), -60.0f);

        const auto loud = block(512, decibelsToGain(-6.0f));
        const auto silent = block(512, 0.0f);
        level.update(loud.data(), 512);
        EXPECT_NEAR(level.getCurrentValue(), -6.0f, 1e-4f);

        // The silent block sets the target; the fall moves on from the next block.
        level.update(silent.data(), 512);
        EXPECT_NEAR(level.getCurrentValue(), -6.0f, 1e-4f);

        int fallen = 0;
        // Stops before the block that would reach the end of the ramp. At 48 kHz four blocks are
        // checked, up to 2048 of 2400 frames; the fifth passes the end and must land on -100
        // exactly, without overshooting.
        while (fallen + 512 < r.rampSteps)
        {
            level.update(silent.data(), 512);
            fallen += 512;
            EXPECT_NEAR(level.getCurrentValue(), -6.0f - 94.0f * fallen / r.rampSteps, 1e-3f);
        }
        level.update(silent.data(), 512);
        EXPECT_EQ(level.getCurrentValue(), -100.0f);
    }
}

TEST(LevelFollower, TheWorkedExampleReadsMinus26Point05)
{
    Dsp::LevelFollower level;
    level.prepare(48000.0);
    const auto loud = block(512, decibelsToGain(-6.0f));
    const auto silent = block(512, 0.0f);
    level.update(loud.data(), 512);
    level.update(silent.data(), 512);
    level.update(silent.data(), 512);
    // The first silent block only sets the target. The second covers 512 of 2400 frames: -6 - 94 *
    // 512 / 2400 = -26.05.
    EXPECT_NEAR(level.getCurrentValue(), -26.05f, 0.005f);
}

TEST(LevelFollower, ALouderBlockInterruptsAFallAndAQuieterOneRestartsIt)
{
    Dsp::LevelFollower level;
    level.prepare(48000.0);
    const auto loud = block(480, decibelsToGain(-6.0f));
    const auto louder = block(480, decibelsToGain(-3.0f));
    const auto quiet = block(480, decibelsToGain(-60.0f));
    const auto silent = block(480, 0.0f);

    level.update(loud.data(), 480);
    level.update(silent.data(), 480);
    level.update(silent.data(), 480);
    // One fifth of the fall is done by now: -6 - 94 / 5 = -24.8. This makes sure that the louder
    // block really arrives in the middle of a fall.
    ASSERT_LT(level.getCurrentValue(), -20.0f);

    level.update(louder.data(), 480);
    EXPECT_NEAR(level.getCurrentValue(), -3.0f, 1e-4f);

    level.update(silent.data(), 480); // target -100, value still -3
    level.update(silent.data(), 480); // a fifth of the way: -3 - 97 / 5
    EXPECT_NEAR(level.getCurrentValue(), -22.4f, 1e-3f);

    // A different target restarts the full-length fall from where the level is.
    level.update(quiet.data(), 480); // -22.4 - 97 / 5 = -41.8, then towards -60
    EXPECT_NEAR(level.getCurrentValue(), -41.8f, 1e-3f);
    level.update(quiet.data(), 480); // -41.8 - 18.2 / 5
    EXPECT_NEAR(level.getCurrentValue(), -45.44f, 1e-3f);
}

TEST(LevelFollower, ReadsSineSilenceAndEmptyBlocksAsExpected)
{
    const int n = 480; // ten whole periods of 1 kHz at 48 kHz
    std::vector<float> sine(n);
    for (int i = 0; i < n; ++i)
        sine[static_cast<size_t>(i)] =
            static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * i / 48.0));

    Dsp::LevelFollower level;
    level.prepare(48000.0);
    level.update(sine.data(), n);
    // The RMS of a full-scale sine is 1 / sqrt(2), which is -3.0103 dB. It comes out this closely
    // only because the block holds whole periods.
    EXPECT_NEAR(level.getCurrentValue(), -3.0103f, 1e-3f);

    Dsp::LevelFollower empty;
    empty.prepare(48000.0);
    // A block of no frames counts as silence but moves the ramp by nothing, so repeated empty
    // blocks leave the reading where it is. There must be no division by the zero length either.
    empty.update(sine.data(), 0);
    EXPECT_EQ(empty.getCurrentValue(), -60.0f); // target -100, falling from the next block
    empty.update(sine.data(), 0);
    EXPECT_EQ(empty.getCurrentValue(), -60.0f);
    const auto silent = block(2400, 0.0f);
    empty.update(silent.data(), 2400);
    EXPECT_EQ(empty.getCurrentValue(), -100.0f);
}

TEST(ClipActivity, WindowRmsMatchesTheFullRecomputationAtEveryFrame)
{
    const int capacity = 300;
    for (const bool fixedLength : {false, true})
    {
        SCOPED_TRACE(fixedLength ? "fixed block length" : "changing block lengths");
        OvershootRuns runs(capacity);
        Dsp::OvershootWindow window;
        window.prepare(capacity);
        // Models the window as a row that outlives the blocks: a new frame overwrites its own
        // position, and the RMS covers the first n positions. After a block of three -1 values,
        // the first frame of a silent block of two leaves {0, -1}, so the RMS is sqrt(1 / 2) =
        // 0.707; the second frame brings it to 0.
        std::vector<float> row(capacity, 0.0f);

        for (int blockIndex = 0; blockIndex < 3000; ++blockIndex)
        {
            const int n = runs.next(fixedLength);
            window.beginBlock(n);
            for (int i = 0; i < n; ++i)
            {
                const float rms = window.replace(i, runs.data()[i]);

                row[static_cast<size_t>(i)] = runs.data()[i];
                double sum = 0.0;
                for (int j = 0; j < n; ++j)
                    sum += static_cast<double>(row[static_cast<size_t>(j)]) *
                           row[static_cast<size_t>(j)];
                const auto expected = static_cast<float>(std::sqrt(sum / n));

                // This comparison also fails on NaN, which the square root of a sum drifting below
                // zero would give.
                ASSERT_GE(rms, 0.0f);
                // The relative part allows for float rounding; the small absolute part takes over
                // when the expected value is zero.
                ASSERT_NEAR(rms, expected, 1e-6f * expected + 1e-9f)
                    << "block " << blockIndex << " length " << n << " frame " << i;
            }
        }
    }
}

TEST(ClipActivity, MeterFollowsTheWindowFrameByFrameIncludingSilentBlocks)
{
    const int capacity = 300;
    OvershootRuns runs(capacity);
    Dsp::ClipActivityMeter meter;
    meter.prepare(48000.0, capacity);
    // The window class was compared with the full sum in the test before, so here it can feed the
    // reference, and a mismatch points to the meter.
    Dsp::OvershootWindow window;
    window.prepare(capacity);
    juce::SmoothedValue<float> reference{0.0f};
    reference.reset(48000.0, 0.05);

    for (int blockIndex = 0; blockIndex < 3000; ++blockIndex)
    {
        const int n = runs.next(false);
        window.beginBlock(n);
        for (int i = 0; i < n; ++i)
            stepActivity(reference, window.replace(i, runs.data()[i]));

        meter.process(runs.data(), n);
        // Exact equality is meant: a silent block must leave the meter on the same float as
        // stepping through its frames one by one.
        ASSERT_EQ(meter.getCurrentValue(), reference.getCurrentValue()) << "block " << blockIndex;
        ASSERT_GE(meter.getCurrentValue(), 0.0f);
    }
}

TEST(ClipActivity, OneFrameBlocksAreEachTheirOwnWindow)
{
    juce::SmoothedValue<float> reference{0.0f};
    reference.reset(44100.0, 0.05);
    Dsp::ClipActivityMeter meter;
    meter.prepare(44100.0, 8);
    for (int frame = 0; frame < 10000; ++frame)
    {
        // Bursts of 700 frames cycling from -0.25 to -1.75 alternate with 700 silent frames. The
        // 50 ms fall takes 2205 frames at this rate, so each later burst interrupts a fall that is
        // still under way.
        const float value =
            (frame / 700) % 2 == 0 ? -0.25f * static_cast<float>((frame % 7) + 1) : 0.0f;
        meter.process(&value, 1);
        // The RMS of a single frame is its absolute value, so no window is needed for the
        // reference.
        stepActivity(reference, std::abs(value));
        ASSERT_EQ(meter.getCurrentValue(), reference.getCurrentValue()) << frame;
    }
}

TEST(Metering, ProcessorPublishesStartValuesThenBlockLevels)
{
    QuorvelAudioProcessor processor;
    EXPECT_EQ(processor.getInputLevelLeft(), -60.0f);
    EXPECT_EQ(processor.getInputLevelRight(), -60.0f);
    EXPECT_EQ(processor.getOutputLevelLeft(), -60.0f);
    EXPECT_EQ(processor.getOutputLevelRight(), -60.0f);
    EXPECT_EQ(processor.getClipActivity(), 0.0f);

    for (const float inputDb : {0.0f, 6.0f})
    {
        SCOPED_TRACE(inputDb);
        QuorvelAudioProcessor p;
        // Set before prepare, so the gain holds from the first sample and does not ramp through
        // the one measured block.
        setParameter(p, "input", inputDb);
        prepare(p, 2, 48000.0, 480);
        processInBlocks(p, makeSignal(2, 480, sine(1000.0, 48000.0, 1.0f)), 480);
        // The input reading includes the input gain: 6 dB of gain moves it from -3.01 to 2.99.
        EXPECT_NEAR(p.getInputLevelLeft(), inputDb - 3.0103f, 1e-3f);
        EXPECT_NEAR(p.getInputLevelRight(), inputDb - 3.0103f, 1e-3f);
    }
}

TEST(Metering, BypassedEngineOutputReadsTheSameAsItsInput)
{
    QuorvelAudioProcessor processor;
    setParameter(processor, "clipBypass", 1.0f);
    prepare(processor, 2, 48000.0, 480);
    const auto signal = makeSignal(
        2, 48000,
        [](int channel, int frame)
        {
            return (channel == 0 ? 0.7f : 0.3f) *
                   static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frame / 48.0));
        });
    processInBlocks(processor, signal, 480);
    EXPECT_NEAR(processor.getOutputLevelLeft(), processor.getInputLevelLeft(), 1e-4f);
    EXPECT_NEAR(processor.getOutputLevelRight(), processor.getInputLevelRight(), 1e-4f);
    // The channels must be metered separately. 0.7 against 0.3 is about 7.36 dB apart, a
    // difference that vanishes if either reading is used for both.
    EXPECT_NEAR(processor.getInputLevelLeft() - processor.getInputLevelRight(),
                20.0f * std::log10(0.7f / 0.3f), 1e-3f);
}

TEST(Metering, MonoShowsItsOneChannelInBothValuesOfAPair)
{
    QuorvelAudioProcessor processor;
    prepare(processor, 1, 48000.0, 480);
    processInBlocks(processor, makeSignal(1, 480, sine(1000.0, 48000.0, 0.5f)), 480);
    // Half amplitude is -6.0206 dB, and a sine's RMS lies 3.0103 dB below its peak.
    EXPECT_NEAR(processor.getInputLevelLeft(), -9.0309f, 1e-3f);
    EXPECT_EQ(processor.getInputLevelRight(), processor.getInputLevelLeft());
    EXPECT_EQ(processor.getOutputLevelRight(), processor.getOutputLevelLeft());
}

TEST(Metering, ClipActivityCountsOnlyPositiveExcessOfTheFirstChannel)
{
    const struct
    {
        const char* what;
        float left;
        float right;
        bool hq;
        float expected;
        // The HQ case gets a wider tolerance because its signal passes through the up-sampling
        // filter first.
        float tolerance;
    } cases[] = {
        {"first channel at +1.5", 1.5f, 0.0f, false, 0.5f, 1e-6f},
        {"second channel does not count", 1.5f, 3.0f, false, 0.5f, 1e-6f},
        {"only the second channel clips", 0.5f, 3.0f, false, 0.0f, 0.0f},
        {"negative excursions do not count", -1.5f, -3.0f, false, 0.0f, 0.0f},
        {"at full scale exactly", 1.0f, 1.0f, false, 0.0f, 0.0f},
        {"HQ, first channel at +1.5", 1.5f, 0.0f, true, 0.5f, 1e-3f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuorvelAudioProcessor processor;
        setParameter(processor, "quality", c.hq ? 1.0f : 0.0f);
        prepare(processor, 2, 48000.0, 256);
        // The signal is constant, so once the window is full of the same excess its RMS is the
        // excess itself: 1.5 - 1.0 = 0.5. The 16 blocks also give the HQ filter time to settle.
        processInBlocks(
            processor,
            makeSignal(2, 4096, [&](int channel, int) { return channel == 0 ? c.left : c.right; }),
            256);
        EXPECT_NEAR(processor.getClipActivity(), c.expected, c.tolerance);
    }
}

TEST(Metering, ClipActivityFallsTwiceAsFastWithHqAndLevelsDoNot)
{
    // After a steady +1.5, silence: the window empties within one block, then
    // the fall takes 2400 clip-stage frames: 50 ms at the host rate, 25 ms with HQ.
    const int block = 64;
    // Builds a new processor for each call, so the runs share no meter state and differ only in
    // quality and the length of the silence.
    const auto run = [&](bool hq, int silentSamples)
    {
        QuorvelAudioProcessor processor;
        setParameter(processor, "quality", hq ? 1.0f : 0.0f);
        prepare(processor, 2, 48000.0, block);
        processInBlocks(processor, makeSignal(2, 4096, constant(1.5f)), block);
        processInBlocks(processor, makeSignal(2, silentSamples, constant(0.0f)), block);
        return std::make_pair(processor.getClipActivity(), processor.getInputLevelLeft());
    };

    // With HQ the clip stage sees two frames per host sample, so 2400 frames pass in 1200 samples.
    // The two extra blocks leave room for the window to empty and for the filters to ring out.
    const int hqDone = 2 * block + 1200;
    const int hostRateDone = 2 * block + 2400;
    EXPECT_EQ(run(true, hqDone).first, 0.0f);
    // At the host rate the same silence covers only about half the fall, which leaves a little
    // under 0.24 of the initial 0.5.
    EXPECT_GT(run(false, hqDone).first, 0.1f);
    EXPECT_EQ(run(false, hostRateDone).first, 0.0f);

    EXPECT_EQ(run(true, hqDone).second, run(false, hqDone).second);
    // The level is then near -51 dB, still falling. Without this check the equality above could
    // hold merely because both levels had reached the floor.
    EXPECT_GT(run(true, hqDone).second, -100.0f);
}
