// The signal path outside the processor: our own 2x oversampler against
// JUCE's, and the fused chain against a step-by-step chain built from JUCE's
// oversampler and dry/wet mixer, with settings gliding as automation makes them.

#include "TestHelpers.h"
#include "processor/ClipChain.h"
#include "processor/ClipCurve.h"

#include <juce_dsp/juce_dsp.h>

using namespace testing_support;

namespace
{
using JuceOversampling = juce::dsp::Oversampling<float>;

// The reference oversampler, ready to run: initProcessing has to come before the first block and
// fixes the longest block it may be given.
std::unique_ptr<JuceOversampling> juceTwoTimes(int channels, int block)
{
    // The 1 is an exponent, 2^1 = 2x, so 0 would leave the rate alone. The last flag asks for
    // whole-sample latency; without it the latency could be fractional and never equal our integer
    // one.
    auto oversampler = std::make_unique<JuceOversampling>(
        static_cast<size_t>(channels), 1, JuceOversampling::filterHalfBandFIREquiripple, true,
        true);
    oversampler->initProcessing(static_cast<size_t>(block));
    return oversampler;
}

// Noise with bursts far above full scale and stretches of hard clipping, as
// the oversampler meets it after input gains of up to +20 dB.
juce::AudioBuffer<float> testSignal(int channels, int frames, int seed)
{
    juce::Random random(seed);
    return makeSignal(channels, frames,
                      [&](int, int frame)
                      {
                          const float x = 2.0f * random.nextFloat() - 1.0f;
                          // The character changes every 3000 frames: 0 to 2999 stay within 0.3,
                          // 3000 to 5999 reach up to 12, 6000 to 8999 are limited to 1 with about
                          // three quarters of them on the limit, then it starts over.
                          const int phase = (frame / 3000) % 3;
                          return phase == 0 ? 0.3f * x
                                            : (phase == 1 ? 12.0f * x
                                                          : juce::jlimit(-1.0f, 1.0f, 4.0f * x));
                      });
}

// Within 1e-5, relative above 1.0.
testing::AssertionResult closeTo(float actual, float expected)
{
    // An expected 12 allows 1.2e-4, an expected 0.01 still allows 1e-5. A NaN on either side
    // fails, because the comparison below is then false.
    const float tolerance = 1e-5f * std::max(1.0f, std::abs(expected));
    if (std::abs(actual - expected) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " vs " << expected;
}

// The chain one step at a time, as JUCE's building blocks make it: a
// separate pass for every stage.
class StepByStepChain
{
public:
    StepByStepChain(double sampleRate, int block, int channels,
                    const Dsp::ClipChain::Settings& start)
        : maximumBlock(block)
    {
        // At the start settings from the first sample: nothing to glide from.
        set(start);
        for (auto* ramp : {&inputGain, &outputGain, &drive, &curve, &wetMix})
        {
            ramp->reset(sampleRate, Dsp::ClipChain::rampSeconds);
            ramp->setCurrentAndTargetValue(ramp->getTargetValue());
        }

        mixer.prepare({sampleRate, static_cast<juce::uint32>(2 * block),
                       static_cast<juce::uint32>(channels)});
        mixer.setWetMixProportion(wetMix.getTargetValue());
        mixer.reset();
        oversamplers.push_back(std::make_unique<JuceOversampling>(
            static_cast<size_t>(channels), 0, JuceOversampling::filterHalfBandFIREquiripple, true,
            true));
        oversamplers.push_back(juceTwoTimes(channels, block));
        oversamplers[0]->initProcessing(static_cast<size_t>(block));
        driveFrames.resize(static_cast<size_t>(2 * block));
        kneeFrames.resize(static_cast<size_t>(2 * block));
    }

    // Called before every block, often with unchanged values: a ramp given the target it already
    // has carries on undisturbed. The bypassed flag and quality have no ramp and count from the
    // next process call.
    void set(const Dsp::ClipChain::Settings& s)
    {
        inputGain.setTargetValue(s.inputGain);
        outputGain.setTargetValue(s.outputGain);
        drive.setTargetValue(s.drive);
        curve.setTargetValue(s.curve);
        wetMix.setTargetValue(s.clipBypassed ? 0.0f : 1.0f);
        bypassed = s.clipBypassed;
        quality = s.quality;
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        // The frame vectors hold 2 * maximumBlock entries, so a longer block would write past
        // their end. A failure leaves only this function, with the buffer untouched.
        ASSERT_LE(n, maximumBlock);
        inputGain.applyGain(buffer, n);
        // The mixer takes one proportion per block, so the ramp moves straight to its value at the
        // block's end and the mixer smooths towards that.
        wetMix.skip(n);
        mixer.setWetMixProportion(juce::jlimit(0.0f, 1.0f, wetMix.getCurrentValue()));

        auto& oversampler = *oversamplers[static_cast<size_t>(quality)];
        juce::dsp::AudioBlock<float> hostBlock(buffer);
        // The result refers to the oversampler's own storage, n or 2n frames long. Down-sampling
        // reads from there, so the stages below must work in place.
        auto working = oversampler.processSamplesUp(hostBlock);
        // Taken after up-sampling, so dry and wet pass through the same filters and stay aligned
        // without a delay in the mixer.
        mixer.pushDrySamples(working);
        const int frames = static_cast<int>(working.getNumSamples());
        // Ramp values are drawn once per frame and kept for all channels. Drawn inside the channel
        // loop, they would advance twice as fast in stereo and give the two channels different
        // settings.
        for (int i = 0; i < frames; ++i)
        {
            driveFrames[static_cast<size_t>(i)] = drive.getNextValue();
            kneeFrames[static_cast<size_t>(i)] = Dsp::kneeHalfWidth(curve.getNextValue());
        }
        for (size_t channel = 0; channel < working.getNumChannels(); ++channel)
        {
            float* samples = working.getChannelPointer(channel);
            for (int i = 0; i < frames; ++i)
                samples[i] = Dsp::softClip(driveFrames[static_cast<size_t>(i)] * samples[i],
                                           kneeFrames[static_cast<size_t>(i)]);
        }
        mixer.mixWetSamples(working);
        oversampler.processSamplesDown(hostBlock);

        // The down-sampling filter can overshoot, so a signal clipped at the doubled rate may
        // exceed 1 again at the host rate. This clip switches at once, while the wet share still
        // glides.
        if (!bypassed)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::clip(buffer.getWritePointer(channel),
                                                  buffer.getReadPointer(channel), -1.0f, 1.0f, n);
        // Comes after the final clip, so it scales the ceiling too: at -3 dB full scale becomes
        // about 0.708.
        outputGain.applyGain(buffer, n);
    }

private:
    int maximumBlock;
    juce::SmoothedValue<float> inputGain, outputGain, drive, curve, wetMix;
    bool bypassed = false;
    int quality = 0;
    juce::dsp::DryWetMixer<float> mixer{0};
    std::vector<std::unique_ptr<JuceOversampling>> oversamplers;
    std::vector<float> driveFrames, kneeFrames;
};

// Settings that move every few blocks: each glides for a while, some
// settle, the clip stage is bypassed and brought back.
Dsp::ClipChain::Settings settingsAt(int blockIndex, int quality)
{
    Dsp::ClipChain::Settings s;
    // Block 165 gives phase 4: input +9 dB, output 0 dB, drive 20 % 16 = 4 dB, curve 0.8,
    // bypassed. Phase 5 begins at block 200 with the clip stage back in. A run of 400 blocks
    // covers phases 0 to 9, which takes in both outcomes of every choice below.
    const int phase = blockIndex / 40;
    s.inputGain = decibelsToGain(phase % 3 == 0 ? 0.0f : (phase % 3 == 1 ? 9.0f : -6.0f));
    s.outputGain = decibelsToGain(phase % 4 == 2 ? -3.0f : 0.0f);
    s.drive = decibelsToGain(static_cast<float>((phase * 5) % 16));
    s.curve = phase % 5 == 3 ? 0.2f : 0.8f;
    s.clipBypassed = phase % 6 == 4;
    s.quality = quality;
    return s;
}
} // namespace

// Both sides get the same blocks and are compared after each direction, so a failure tells which
// half differs.
TEST(HalfBandOversampler, MatchesJucesTwoTimesOversamplerWithTheSameLatency)
{
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        const int block = 512;
        Dsp::HalfBandOversampler ours;
        ours.prepare({48000.0, block, channels});
        auto theirs = juceTwoTimes(channels, block);
        ASSERT_EQ(static_cast<float>(ours.getLatencyInSamples()), theirs->getLatencyInSamples());
        // Pins the number itself, since agreement alone would still hold if both latencies
        // changed.
        EXPECT_EQ(ours.getLatencyInSamples(), 49);

        const auto input = testSignal(channels, 48000, 7);
        // Odd block lengths, a reset and a second prepare along the way.
        const int lengths[] = {512, 1, 37, 500, 511, 64, 2, 512, 300};
        // The nine lengths add up to 2439 frames, so 48000 frames take 179 rounds. A shorter
        // signal or longer blocks must still leave more than 80 rounds, or the events below never
        // happen.
        int start = 0;
        for (int round = 0; start < input.getNumSamples(); ++round)
        {
            // Both drop their filter history in mid-signal; history kept by just one of them would
            // show in the blocks that follow.
            if (round == 40)
            {
                ours.reset();
                theirs->reset();
            }
            if (round == 80)
            {
                ours.prepare({48000.0, block, channels});
                theirs->initProcessing(static_cast<size_t>(block));
            }
            // The last round asks for 512 frames when only 32 remain.
            const int n = std::min(lengths[round % 9], input.getNumSamples() - start);
            // Each side needs its own copy, because down-sampling writes its result back into the
            // block.
            juce::AudioBuffer<float> a(channels, n), b(channels, n);
            for (int channel = 0; channel < channels; ++channel)
            {
                a.copyFrom(channel, 0, input, channel, start, n);
                b.copyFrom(channel, 0, input, channel, start, n);
            }
            juce::dsp::AudioBlock<float> blockA(a), blockB(b);

            auto upA = ours.processSamplesUp(blockA);
            auto upB = theirs->processSamplesUp(blockB);
            // Checked first because the loops index both results by the size of upA.
            ASSERT_EQ(upA.getNumSamples(), upB.getNumSamples());
            for (size_t channel = 0; channel < upA.getNumChannels(); ++channel)
                for (size_t i = 0; i < upA.getNumSamples(); ++i)
                {
                    ASSERT_TRUE(
                        closeTo(upA.getSample(static_cast<int>(channel), static_cast<int>(i)),
                                upB.getSample(static_cast<int>(channel), static_cast<int>(i))))
                        << "up, round " << round << " sample " << i;
                    // Clip at the doubled rate so that the down-sampler meets
                    // what it meets in the chain.
                    const float clipped = juce::jlimit(
                        -1.0f, 1.0f, upB.getSample(static_cast<int>(channel), static_cast<int>(i)));
                    // Both sides get the value clipped from JUCE's result, so small differences
                    // from up-sampling don't carry over into the down-sampling comparison.
                    upA.setSample(static_cast<int>(channel), static_cast<int>(i), clipped);
                    upB.setSample(static_cast<int>(channel), static_cast<int>(i), clipped);
                }

            ours.processSamplesDown(blockA);
            theirs->processSamplesDown(blockB);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(closeTo(a.getSample(channel, i), b.getSample(channel, i)))
                        << "down, round " << round << " sample " << i;
            start += n;
        }
    }
}

TEST(ClipChain, MatchesTheStepByStepChainWhileSettingsGlide)
{
    for (const int quality : {0, 1})
        for (const int channels : {1, 2})
            for (const int block : {64, 333})
            {
                SCOPED_TRACE(testing::Message() << "quality " << quality << ", " << channels
                                                << " channels, block " << block);
                const double rate = 48000.0;
                const auto first = settingsAt(0, quality);
                Dsp::ClipChain chain;
                // Given before prepare, so that the chain can begin at the same values as the
                // reference, whose ramps start settled.
                chain.set(first);
                chain.prepare({rate, block, channels});
                StepByStepChain reference(rate, block, channels, first);
                Dsp::LevelPair inputLevels, outputLevels;

                const auto input = testSignal(channels, 400 * block, 3);
                for (int blockIndex = 0; blockIndex < 400; ++blockIndex)
                {
                    // Both chains learn the settings ahead of the same block, so their glides
                    // begin on the same frame. Quality is fixed for the whole run.
                    const auto s = settingsAt(blockIndex, quality);
                    chain.setInputGain(s.inputGain);
                    chain.setOutputGain(s.outputGain);
                    chain.setDrive(s.drive);
                    chain.setCurve(s.curve);
                    chain.setClipBypassed(s.clipBypassed);
                    reference.set(s);

                    juce::AudioBuffer<float> ours(channels, block), theirs(channels, block);
                    for (int channel = 0; channel < channels; ++channel)
                    {
                        ours.copyFrom(channel, 0, input, channel, blockIndex * block, block);
                        theirs.copyFrom(channel, 0, input, channel, blockIndex * block, block);
                    }
                    // The level pairs are needed for the call; this test doesn't look at them.
                    chain.process(ours, inputLevels, outputLevels);
                    reference.process(theirs);

                    for (int channel = 0; channel < channels; ++channel)
                    {
                        // At quality 0 the reference runs no oversampling filter, so no tolerance
                        // is given. At quality 1 two separate filter implementations may round
                        // differently.
                        if (quality == 0)
                            ASSERT_TRUE(identicalChannel(ours, theirs, channel))
                                << "block " << blockIndex;
                        else
                            for (int i = 0; i < block; ++i)
                                ASSERT_TRUE(closeTo(ours.getSample(channel, i),
                                                    theirs.getSample(channel, i)))
                                    << "block " << blockIndex << " frame " << i;
                    }
                }
            }
}
