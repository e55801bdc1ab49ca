#include "TestHelpers.h"
#include "gui/GuiTestSupport.h"

#include <thread>

using namespace testing_support;

TEST(Processor, AnswersTheHostsQuestions)
{
    QuorvelAudioProcessor processor;
    EXPECT_EQ(processor.getName(), QUORVEL_PRODUCT_NAME);
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getBusCount(true), 1);
    EXPECT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getMainBusNumInputChannels(), 2);

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // There is one fixed program: selecting another and renaming it are both ignored, and a name
    // asked for out of range is empty.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getProgramName(5), "");
}

TEST(Processor, ReportsTheOversamplersLatencyWhileHqIsOn)
{
    // One stage of doubling for two channels, with latency rounded to whole samples. The expected
    // figure is measured on JUCE's own class and also pinned to 49, so a change in the filter is
    // noticed as well.
    juce::dsp::Oversampling<float> twoTimes(
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    twoTimes.initProcessing(512);
    const int hqLatency = static_cast<int>(twoTimes.getLatencyInSamples());
    ASSERT_EQ(hqLatency, 49);

    for (const float quality : {0.0f, 1.0f})
    {
        QuorvelAudioProcessor processor;
        setParameter(processor, "quality", quality);
        EXPECT_EQ(processor.getLatencySamples(), quality != 0.0f ? hqLatency : 0)
            << "before prepare";
        prepare(processor, 2, 48000.0, 512);
        EXPECT_EQ(processor.getLatencySamples(), quality != 0.0f ? hqLatency : 0) << quality;
    }

    // A change on the message thread is reported at once; one from another
    // thread (automation on the audio thread) at the next turn of the message loop.
    QuorvelAudioProcessor processor;
    prepare(processor, 2, 44100.0, 256);
    setParameter(processor, "quality", 1.0f);
    EXPECT_EQ(processor.getLatencySamples(), hqLatency);
    // Joining at once means that the change has been made before the wait begins; only its report
    // is still pending.
    std::thread([&] { setParameter(processor, "quality", 0.0f); }).join();
    // The deadline turns a report that never comes into a failed check instead of a test that
    // hangs.
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    while (processor.getLatencySamples() != 0 && juce::Time::getMillisecondCounter() < until)
    {
        dispatchPendingMessages();
        juce::Thread::sleep(5);
    }
    EXPECT_EQ(processor.getLatencySamples(), 0);
}

TEST(Processor, HostBypassDelaysTheInputByTheLatency)
{
    const struct
    {
        const char* what;
        float processedQuality;
        float bypassedQuality;
        int block;
    } cases[] = {
        {"HQ off", 0.0f, 0.0f, 128},
        {"HQ on", 1.0f, 1.0f, 128},
        // The delay must hold the input from before the switch, though no
        // latency was reported while it was processed.
        {"HQ off while processed, on when bypassed", 0.0f, 1.0f, 128},
        {"HQ on, blocks shorter than the latency", 1.0f, 1.0f, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuorvelAudioProcessor processor;
        setParameter(processor, "quality", c.processedQuality);
        setParameter(processor, "clip", 12.0f);
        prepare(processor, 2, 48000.0, c.block);

        juce::Random random(5);
        const int blocks = 5120 / c.block;
        const int bypassFrom = blocks / 4;
        const auto input =
            makeSignal(2, c.block * blocks, [&](int, int) { return random.nextFloat() - 0.5f; });
        auto output = input;
        juce::MidiBuffer midi;
        // Processing, then the host's bypass: the bypassed output continues
        // the input, late by exactly the latency at that time.
        for (int blockIndex = 0; blockIndex < blocks; ++blockIndex)
        {
            if (blockIndex == bypassFrom)
                setParameter(processor, "quality", c.bypassedQuality);
            juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), 2,
                                           blockIndex * c.block, c.block);
            if (blockIndex < bypassFrom)
                processor.processBlock(piece, midi);
            else
                processor.processBlockBypassed(piece, midi);
        }
        const int latency = processor.getLatencySamples();
        EXPECT_EQ(latency, c.bypassedQuality != 0.0f ? 49 : 0);
        // From the end of the bypass's fade in on.
        const int fadeEnd = bypassFrom * c.block + 480;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = fadeEnd; i < output.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(channel, i), input.getSample(channel, i - latency)) << i;
    }
}

// The host bypass fades in and out over 10 ms: on a smooth signal that the
// clip stage changes a lot, the output never steps further from one sample
// to the next than the processed or the bypassed signal does alone; once
// the fade is over it is the delayed input bit for bit; and a release after
// the input has gone quiet plays nothing of what was heard before.
TEST(Processor, TheHostBypassFadesWithoutAClickAndLeavesNothingBehind)
{
    constexpr int block = 100, blocks = 120, fade = 480;
    // Processed, bypassed from block 30, processed again from block 60; the
    // input is silent from block 50 on.
    const auto bypassed = [](int index) { return index >= 30 && index < 60; };
    const auto sine = makeSignal(
        2, block * blocks,
        [](int, int i)
        { return i >= 50 * block ? 0.0f : 1.5f * std::sin(0.013f * static_cast<float>(i)); });
    const auto largestStep = [](const juce::AudioBuffer<float>& audio, int from, int to)
    {
        float largest = 0.0f;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = std::max(from, 1); i < to; ++i)
                largest = std::max(largest, std::abs(audio.getSample(channel, i) -
                                                     audio.getSample(channel, i - 1)));
        return largest;
    };
    for (const float quality : {0.0f, 1.0f})
    {
        SCOPED_TRACE(quality != 0.0f ? "HQ on" : "HQ off");
        const auto render = [&](bool useBypass)
        {
            QuorvelAudioProcessor processor;
            setParameter(processor, "quality", quality);
            setParameter(processor, "clip", 6.0f);
            prepare(processor, 2, 48000.0, block);
            auto output = sine;
            juce::MidiBuffer midi;
            for (int index = 0; index < blocks; ++index)
            {
                juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), 2, index * block,
                                               block);
                if (useBypass && bypassed(index))
                    processor.processBlockBypassed(piece, midi);
                else
                    processor.processBlock(piece, midi);
            }
            return output;
        };
        const auto output = render(true);
        const auto processed = render(false);
        const int latency = quality != 0.0f ? 49 : 0;

        const float ownStep = largestStep(processed, 0, 30 * block + fade);
        EXPECT_GT(ownStep, 0.0f);
        EXPECT_LE(largestStep(output, 0, 50 * block),
              1.05f * std::max(ownStep, largestStep(sine, 0, 50 * block)));
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 30 * block + fade; i < 60 * block; ++i)
                ASSERT_EQ(output.getSample(channel, i),
                          i - latency < 50 * block ? sine.getSample(channel, i - latency) : 0.0f)
                    << i;
            for (int i = 60 * block; i < blocks * block; ++i)
                ASSERT_EQ(output.getSample(channel, i), 0.0f) << i;
        }
    }
}

// When a host changes one parameter on two threads at once (automation on
// the audio thread, a restored state elsewhere), the announcements of the
// changes can arrive in either order. The chain follows the parameters'
// values, never a late announcement: the soak run once caught the output
// gain left on a stale value until the parameter's next change.
TEST(Processor, FollowsTheParametersWhateverOrderTheirChangesAreAnnouncedIn)
{
    QuorvelAudioProcessor processor;
    prepare(processor, 2, 48000.0, 512);
    setParameter(processor, "output", 6.0f);
    setParameter(processor, "clipBypass", 1.0f);
    // Late announcements of earlier values, as another thread's would be.
    processor.parameterChanged("output", -20.0f);
    processor.parameterChanged("clipBypass", 0.0f);

    // Half a second is well past the glide of 0.2 seconds, so the last sample shows the settled
    // gain. Following the late announcement of -20 dB would give 0.01 there, not about 0.2.
    const auto output = processInBlocks(processor, makeSignal(2, 24000, constant(0.1f)), 512);
    const float expected = 0.1f * juce::Decibels::decibelsToGain(6.0f);
    EXPECT_NEAR(output.getSample(0, 23999), expected, 1e-4f);
    EXPECT_NEAR(output.getSample(1, 23999), expected, 1e-4f);
}

TEST(Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        const char* what;
        Set input;
        Set output;
        bool accepted;
    } cases[] = {
        {"mono to mono", Set::mono(), Set::mono(), true},
        {"stereo to stereo", Set::stereo(), Set::stereo(), true},
        {"stereo to mono", Set::stereo(), Set::mono(), false},
        {"mono to stereo", Set::mono(), Set::stereo(), false},
        {"5.1 to 5.1", Set::create5point1(), Set::create5point1(), false},
        {"disabled output", Set::stereo(), Set::disabled(), false},
        {"disabled to disabled", Set::disabled(), Set::disabled(), false},
    };

    QuorvelAudioProcessor processor;
    for (const auto& c : cases)
    {
        // The layout is only asked about, never applied, so one processor can serve all cases.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted) << c.what;
    }
}

TEST(Processor, ParameterRampsTakeAFifthOfASecondAtEveryRate)
{
    // A gain change after prepareToPlay ramps linearly over floor(0.2 * rate)
    // samples; watched on a quiet DC signal that the clip stage leaves alone.
    for (const double rate : {22050.0, 44100.0, 48000.0})
    {
        SCOPED_TRACE(rate);
        const int steps = static_cast<int>(std::floor(0.2 * rate));
        QuorvelAudioProcessor processor;
        // Preparing first is what makes the change below glide; the other way round, the gain
        // would start at its final value.
        prepare(processor, 2, rate, 512);
        setParameter(processor, "input", -20.0f);

        const auto output =
            processInBlocks(processor, makeSignal(2, steps + 512, constant(0.01f)), 512);
        // The gain runs from 1 to 0.1 in a straight line, so after half the steps it is 0.55. The
        // first sample already carries one step, which is why the index is one less than the step
        // count.
        EXPECT_NEAR(output.getSample(0, steps / 2 - 1), 0.01f * 0.55f, 1e-6f);
        // Together with the next check this pins the length to the sample: one before the end the
        // gain has not arrived, at the end it has. One step is about 9e-7 of output at 48 kHz,
        // well above the margin of 1e-7.
        EXPECT_GT(output.getSample(0, steps - 2), 0.001f + 1e-7f);
        EXPECT_NEAR(output.getSample(0, steps - 1), 0.001f, 1e-8f);
        EXPECT_NEAR(output.getSample(1, steps + 100), 0.001f, 1e-8f);
    }
}

TEST(Processor, SettingsMadeBeforePrepareApplyAtOnceLaterOnesRamp)
{
    QuorvelAudioProcessor processor;
    setParameter(processor, "clip", 6.0f);
    prepare(processor, 2, 48000.0, 256);
    const auto first = processInBlocks(processor, makeSignal(2, 256, constant(0.1f)), 256);
    // On a signal this quiet the clip setting acts as plain gain, so 0.1 comes out as about 0.2
    // from the very first sample.
    EXPECT_NEAR(first.getSample(0, 0), 0.1f * decibelsToGain(6.0f), 1e-6f);

    setParameter(processor, "clip", 12.0f);
    const auto next = processInBlocks(processor, makeSignal(2, 256, constant(0.1f)), 256);
    // One step into the glide the gain has hardly left 6 dB; a jump to 12 dB would fail here.
    EXPECT_LT(next.getSample(0, 0), 0.1f * decibelsToGain(6.2f));
    EXPECT_GT(next.getSample(0, 255), next.getSample(0, 0));
}

// Hosts that prepare first and restore the session after: nothing has been
// heard yet, so the restored settings hold from the first sample. Once audio
// runs, a restore glides like any other change.
TEST(Processor, AStateRestoredBeforeTheFirstBlockAppliesAtOnce)
{
    QuorvelAudioProcessor source;
    setParameter(source, "input", -20.0f);
    juce::MemoryBlock blob;
    source.getStateInformation(blob);

    for (const bool audioRanFirst : {false, true})
    {
        SCOPED_TRACE(audioRanFirst ? "restored while running" : "restored before any block");
        QuorvelAudioProcessor processor;
        prepare(processor, 2, 48000.0, 256);
        // A block of silence is enough to count as audio having run.
        if (audioRanFirst)
            processInBlocks(processor, makeSignal(2, 256, constant(0.0f)), 256);
        // The state holds an input gain of -20 dB. Applied at once it turns 0.1 into 0.01; gliding
        // from 0 dB, the first sample stays close to 0.1.
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        const auto output = processInBlocks(processor, makeSignal(2, 256, constant(0.1f)), 256);
        if (audioRanFirst)
            EXPECT_GT(output.getSample(0, 0), 0.05f);
        else
            EXPECT_NEAR(output.getSample(0, 0), 0.01f, 1e-7f);
    }
}

// A reset forgets what the filters and the host bypass's delay hold, and
// lets every glide arrive; the settings stay.
TEST(Processor, ResetForgetsTheAudioAndLetsGlidesArrive)
{
    QuorvelAudioProcessor processor;
    setParameter(processor, "quality", 1.0f);
    prepare(processor, 2, 48000.0, 256);
    // Loud DC fills the filters, and the change of output gain after it starts a glide, so the
    // reset has both to clear.
    processInBlocks(processor, makeSignal(2, 256, constant(0.9f)), 256);
    setParameter(processor, "output", -20.0f);
    processor.reset();
    const auto silence = processInBlocks(processor, makeSignal(2, 256, constant(0.0f)), 256);
    EXPECT_EQ(silence.getMagnitude(0, 256), 0.0f) << "the filters' ringing is gone";
    const auto quiet = processInBlocks(processor, makeSignal(2, 512, constant(0.1f)), 256);
    // The filters pass DC a few parts in ten thousand low.
    EXPECT_NEAR(quiet.getSample(0, 511), 0.01f, 1e-5f);
    // Sample 200 is past the filters' latency of 49. A glide of 9600 samples would still be moving
    // between the two positions, so equal values mean that it had already arrived.
    EXPECT_FLOAT_EQ(quiet.getSample(0, 200), quiet.getSample(0, 511)) << "no glide after the reset";

    juce::AudioBuffer<float> loud(2, 256);
    loud.clear();
    // With a delay of 49 samples this click would come out at 250 + 49 - 256 = sample 43 of the
    // next block, unless the reset empties the delay.
    loud.setSample(0, 250, 0.9f);
    juce::MidiBuffer midi;
    processor.processBlockBypassed(loud, midi);
    processor.reset();
    juce::AudioBuffer<float> after(2, 256);
    after.clear();
    processor.processBlockBypassed(after, midi);
    EXPECT_EQ(after.getMagnitude(0, 256), 0.0f) << "the bypass delay replays nothing";
}

TEST(Processor, CeilingHoldsInHqAndOutputGainComesAfterIt)
{
    // A soft knee with full drive on a full-scale sine pushed 20 dB: the
    // down-sampling filter rings past full scale, which the ceiling catches.
    for (const float outputDb : {0.0f, 6.0f})
    {
        SCOPED_TRACE(outputDb);
        QuorvelAudioProcessor processor;
        setParameter(processor, "quality", 1.0f);
        setParameter(processor, "clip", 15.0f);
        setParameter(processor, "clipCurve", 0.0f);
        setParameter(processor, "input", 20.0f);
        setParameter(processor, "output", outputDb);
        prepare(processor, 2, 44100.0, 512);

        const auto output =
            processInBlocks(processor, makeSignal(2, 44100, sine(997.0, 44100.0, 1.0f)), 512);
        const float gain = decibelsToGain(outputDb);
        // The bound scales with the output gain: at 6 dB peaks may reach about 2.0, which is
        // possible only if the gain follows the ceiling.
        EXPECT_LE(peakOf(output), gain);
        // The lower bound keeps a muted or much too quiet output from passing as one that holds
        // the ceiling.
        EXPECT_GT(peakOf(output, 2000), 0.999f * gain);
    }
}

TEST(Processor, BypassedFromTheStartPassesTheInputFromTheFirstSample)
{
    // Blocks of one frame and of an odd length show that the dry path does not depend on how the
    // host cuts the signal.
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int block : {1, 64, 511})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block);
            QuorvelAudioProcessor processor;
            // Set before prepare, so there is no fade from the clip stage. The 12 dB of clip would
            // be plain to hear if some of that stage still got through.
            setParameter(processor, "clipBypass", 1.0f);
            setParameter(processor, "clip", 12.0f);
            prepare(processor, 2, rate, block);

            // A sweep swelling past full scale: dry, and no ceiling, from
            // the first block on.
            const auto input = makeSignal(2, 4800,
                                          [](int, int i) {
                                              return 1.5f * static_cast<float>(i) / 4800.0f *
                                                     std::sin(0.0001f * static_cast<float>(i * i));
                                          });
            const auto output = processInBlocks(processor, input, block);
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_TRUE(identicalChannel(output, input, channel));
        }
}

TEST(Processor, ClipBypassSwitchesTheCeilingAtOnceAndFadesTheClipStage)
{
    QuorvelAudioProcessor processor;
    // 20 dB is a factor of 10, so the input of 0.5 reaches the clip stage as 5.0, far above the
    // ceiling.
    setParameter(processor, "input", 20.0f);
    prepare(processor, 2, 48000.0, 480);
    const auto loud = makeSignal(2, 480, constant(0.5f));

    auto settled = processInBlocks(processor, loud, 480);
    EXPECT_EQ(settled.getSample(0, 479), 1.0f);

    setParameter(processor, "clipBypass", 1.0f);
    const auto firstBypassed = processInBlocks(processor, loud, 480);
    // Going above 1.0 proves that the ceiling is off already. With a linear fade over 9600
    // samples, 480 of them would give about 0.95 * 1 + 0.05 * 5 = 1.2, hence the limits of 1 and
    // 2.
    EXPECT_GT(firstBypassed.getSample(0, 479), 1.0f);
    EXPECT_LT(firstBypassed.getSample(0, 479), 2.0f); // still mostly the clipped signal

    // 14400 samples are 0.3 seconds, enough for the fade to finish and leave the dry 5.0.
    const auto faded = processInBlocks(processor, makeSignal(2, 14400, constant(0.5f)), 480);
    EXPECT_NEAR(faded.getSample(0, 14399), 5.0f, 1e-5f);

    setParameter(processor, "clipBypass", 0.0f);
    const auto firstActive = processInBlocks(processor, loud, 480);
    // The mix is still mostly the dry 5.0 at this point, so only a ceiling that returns at once
    // can keep the peak down.
    EXPECT_LE(peakOf(firstActive), 1.0f);
    const auto back = processInBlocks(processor, makeSignal(2, 14400, constant(0.5f)), 480);
    EXPECT_EQ(back.getSample(1, 14399), 1.0f);
}

namespace
{
// Two processors given the same settings.
void setBoth(QuorvelAudioProcessor& a, QuorvelAudioProcessor& b,
             std::initializer_list<std::pair<const char*, float>> settings)
{
    // The settings are made in the order of the list, first all on one processor and then all on
    // the other.
    for (auto* p : {&a, &b})
        for (const auto& [id, value] : settings)
            setParameter(*p, id, value);
}

juce::AudioBuffer<float> noise(int channels, int frames, float amplitude)
{
    // The seed is fixed, so equal arguments give the same signal again. Values lie between
    // -amplitude and +amplitude.
    juce::Random random(42);
    return makeSignal(channels, frames,
                      [&](int, int) { return amplitude * (2.0f * random.nextFloat() - 1.0f); });
}
} // namespace

TEST(Processor, MonoIsTheLeftChannelOfStereo)
{
    const auto signal = makeSignal(2, 9000,
                                   [](int channel, int frame)
                                   {
                                       const double t = frame / 48000.0;
                                       // The right channel is a constant unlike the left, so any
                                       // influence of one channel on the other would make the
                                       // stereo result differ from mono. The left peaks near 1.5
                                       // and does reach the clip stage.
                                       return channel == 0
                                                  ? static_cast<float>(1.3 * std::sin(2000.0 * t) +
                                                                       0.2 * std::sin(17000.0 * t))
                                                  : 0.3f;
                                   });

    for (const float quality : {0.0f, 1.0f})
    {
        SCOPED_TRACE(quality);
        QuorvelAudioProcessor mono;
        QuorvelAudioProcessor stereo;
        setBoth(mono, stereo, {{"quality", quality}, {"clip", 4.0f}, {"clipCurve", 40.0f}});
        prepare(mono, 1, 48000.0, 300);
        prepare(stereo, 2, 48000.0, 300);

        juce::AudioBuffer<float> left(1, signal.getNumSamples());
        left.copyFrom(0, 0, signal, 0, 0, signal.getNumSamples());
        // The callback moves the clip setting in the same way for both processors, so the glide is
        // compared too and not only the settled sound.
        const auto monoOut =
            processInBlocks(mono, left, 300, [&](int) { setParameter(mono, "clip", 9.0f); });
        const auto stereoOut =
            processInBlocks(stereo, signal, 300, [&](int) { setParameter(stereo, "clip", 9.0f); });

        EXPECT_TRUE(identicalChannel(monoOut, stereoOut, 0));
        // The activity reads the first channel only, so it must not notice whether a second one
        // exists.
        EXPECT_EQ(mono.getClipActivity(), stereo.getClipActivity());
    }
}

TEST(Processor, HostBlocksLargerThanPreparedAreProcessedInPieces)
{
    // Noise of up to twice full scale keeps the clip stage at work, so a piece that is skipped or
    // processed twice would show.
    const auto signal = noise(2, 5000, 2.0f);
    for (const float quality : {0.0f, 1.0f})
    {
        SCOPED_TRACE(quality);
        QuorvelAudioProcessor oversized;
        QuorvelAudioProcessor reference;
        setBoth(oversized, reference, {{"quality", quality}, {"clip", 10.0f}});
        prepare(oversized, 2, 48000.0, 64);
        prepare(reference, 2, 48000.0, 64);

        // 1000 is not a multiple of the prepared 64, so pieces cut from these blocks cannot line
        // up with those of the reference. Equal output means that ramps and filters carry on
        // correctly across any such cut.
        const auto big = processInBlocks(oversized, signal, 1000);
        const auto small = processInBlocks(reference, signal, 64);
        EXPECT_TRUE(identicalChannel(big, small, 0));
        EXPECT_TRUE(identicalChannel(big, small, 1));
    }
}

TEST(Processor, NonFiniteInputIsSilenceAndNeverPoisonsTheFilters)
{
    const float poisons[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (const float poison : poisons)
    {
        SCOPED_TRACE(poison);
        auto dirty = noise(2, 4096, 0.8f);
        auto clean = dirty;
        // The two channels are hit on neighbouring frames, and the clean copy has a zero in just
        // those two places. Muting the whole frame or block would therefore fail the comparison,
        // as only the bad sample itself may be replaced.
        dirty.setSample(0, 700, poison);
        dirty.setSample(1, 701, poison);
        clean.setSample(0, 700, 0.0f);
        clean.setSample(1, 701, 0.0f);

        QuorvelAudioProcessor a;
        QuorvelAudioProcessor b;
        for (auto* p : {&a, &b})
        {
            // HQ brings in the filters, whose memory could carry one bad sample into all later
            // ones.
            setParameter(*p, "quality", 1.0f);
            prepare(*p, 2, 48000.0, 256);
        }
        const auto fromDirty = processInBlocks(a, dirty, 256);
        const auto fromClean = processInBlocks(b, clean, 256);
        ASSERT_TRUE(allFinite(fromDirty));
        EXPECT_TRUE(identicalChannel(fromDirty, fromClean, 0));
        EXPECT_TRUE(identicalChannel(fromDirty, fromClean, 1));
        // The meter has to survive as well: a level that had turned into NaN fails this
        // comparison.
        EXPECT_GT(a.getOutputLevelLeft(), -30.0f);
    }
}

TEST(Processor, EmptyBlocksMoveNoRampAndPreparingAgainStartsCleanly)
{
    const auto signal = noise(2, 4000, 1.5f);
    QuorvelAudioProcessor once;
    QuorvelAudioProcessor many;
    setParameter(once, "quality", 1.0f);
    setParameter(many, "quality", 1.0f);
    prepare(once, 2, 48000.0, 200);
    // Repeated preparation, then a release and another preparation, must leave nothing behind that
    // sets this processor apart from the one prepared once.
    for (int i = 0; i < 3; ++i)
        prepare(many, 2, 48000.0, 200);
    many.releaseResources();
    prepare(many, 2, 48000.0, 200);

    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    const auto a =
        processInBlocks(once, signal, 200, [&](int) { setParameter(once, "clip", 12.0f); });
    const auto b = processInBlocks(many, signal, 200,
                                   [&](int)
                                   {
                                       setParameter(many, "clip", 12.0f);
                                       // The empty block comes right after the change of clip. If
                                       // it moved the ramp or flushed a filter, all later samples
                                       // would differ from the first run.
                                       many.processBlock(empty, midi);
                                   });
    EXPECT_TRUE(identicalChannel(a, b, 0));
}

TEST(Processor, UnpreparedOrReleasedProcessorPassesAudioThrough)
{
    QuorvelAudioProcessor processor;
    // The noise reaches up to three times full scale, which an active ceiling would cut, so
    // unchanged samples point to a chain that was left out.
    const auto signal = noise(2, 256, 3.0f);
    auto untouched = processInBlocks(processor, signal, 256);
    EXPECT_EQ(untouched.getSample(0, 17), signal.getSample(0, 17));

    prepare(processor, 2, 48000.0, 256);
    // Releasing must return the processor to the same pass-through as before the first
    // preparation.
    processor.releaseResources();
    untouched = processInBlocks(processor, signal, 256);
    EXPECT_EQ(untouched.getSample(1, 99), signal.getSample(1, 99));
}

TEST(Processor, EditorIsAFixedSizeWindow)
{
    QuorvelAudioProcessor processor;
    // The caller owns the editor that createEditor returns. Being declared after the processor, it
    // is destroyed first, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 218);
    EXPECT_EQ(editor->getHeight(), 523);
    EXPECT_FALSE(editor->isResizable());
}
