#include "ClipChain.h"

#include "ClipCurve.h"
#include "VectorClones.h"

namespace Dsp
{
namespace
{
// A setting that holds still through the block, or one value per frame.
struct Steady
{
    float value;
    float operator[](int) const noexcept { return value; }
};

// Doesn't own the row, which must hold a value for each frame of the loop. Steady offers the same
// index operator, so one loop template serves both.
struct PerFrame
{
    const float* values;
    float operator[](int i) const noexcept { return values[i]; }
};

// Drive into the curve, blended with the undriven input: the clip stage and
// the crossfade of one channel in one loop. The first channel also records
// its overshoots for the clip activity.
template <bool recordOvershoot, typename Drive, typename Knee, typename Volume>
QUORVEL_VECTOR_CLONES void clipAndBlendChannel(float* samples, int n, Drive drive, Knee knee,
                                               Volume wet, Volume dry, float* overshoots) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Kept before samples[i] is overwritten, as the dry half of the blend needs the undriven
        // input.
        const float x = samples[i];
        const float driven = drive[i] * x;
        if constexpr (recordOvershoot)
            overshoots[i] = overshoot(driven);
        samples[i] = softClip(driven, knee[i]) * wet[i] + x * dry[i];
    }
}

// The same while no driven sample reaches the knee: the curve would return
// every driven sample unchanged, so the drive alone gives the same result.
template <typename Volume>
QUORVEL_VECTOR_CLONES void driveAndBlendChannel(float* samples, int n, float drive, Volume wet,
                                                Volume dry) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        // Multiplied in the order of the full loop, drive first and then wet, so that both round
        // alike.
        samples[i] = x * drive * wet[i] + x * dry[i];
    }
}

template <typename Gain>
QUORVEL_VECTOR_CLONES void silenceAndGain(float* samples, int n, Gain gain) noexcept
{
    // A non-finite sample would stay in the oversampling filters' state and
    // turn every later block into NaN; it is treated as silence before
    // anything sees it.
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        // NaN fails the comparison and infinity exceeds the largest float, so both become 0.
        samples[i] = (std::abs(x) <= largest ? x : 0.0f) * gain[i];
    }
}

template <bool ceiling, typename Gain>
QUORVEL_VECTOR_CLONES void limitAndGain(float* samples, int n, Gain gain) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float x = samples[i];
        if constexpr (ceiling)
            x = std::max(std::min(x, 1.0f), -1.0f);
        // The gain comes after the ceiling and so sets the final peak: with the ceiling on, 1.3 is
        // held to 1.0 and a gain of 0.5 makes it 0.5.
        samples[i] = x * gain[i];
    }
}
} // namespace

// Acts in two ways: the wet mix glides to its new target, while the flag switches the ceiling from
// the next piece that reads it.
void ClipChain::setClipBypassed(bool bypassed) noexcept
{
    wetMix.setTarget(bypassed ? 0.0f : 1.0f);
    clipBypassed.store(bypassed);
}

int ClipChain::highQualityLatency()
{
    static const int latency = []
    {
        // The smallest setup will do, since the latency follows from the filters' spans alone. The
        // first call pays for the design; later ones return the stored number.
        HalfBandOversampler designed;
        designed.prepare({48000.0, 1, 1});
        return designed.getLatencyInSamples();
    }();
    return latency;
}

int ClipChain::getLatencySamples() const noexcept
{
    return quality.load() == 1 ? highQualityLatency() : 0;
}

void ClipChain::set(const Settings& settings) noexcept
{
    setInputGain(settings.inputGain);
    setOutputGain(settings.outputGain);
    setDrive(settings.drive);
    setCurve(settings.curve);
    setClipBypassed(settings.clipBypassed);
    setQuality(settings.quality);
}

void ClipChain::prepare(const ProcessSetup& setup)
{
    for (auto* ramp : {&inputGain, &outputGain, &drive, &curve, &wetMix})
        ramp->prepare(setup);

    channels = setup.channels;
    // At twice the rate a piece has twice the frames: prepared for 512, each row holds 1024.
    const int workingFrames = 2 * setup.maximumBlock;
    // A fresh start is already blended as set: fully dry while bypassed.
    crossfade.setWetProportion(wetMix.smoother().getTargetValue());
    // Has to follow setWetProportion(), because it ends by standing at whatever target is set.
    crossfade.prepare(setup);
    clipActivity.prepare(setup.sampleRate, workingFrames);
    oversampler.prepare(setup);

    for (auto* frames :
         {&frameGain, &frameDrive, &frameKnee, &frameWet, &frameDry, &frameOvershoot})
        frames->assign(static_cast<size_t>(workingFrames), 0.0f);
    // Written last, as isPrepared() goes by it: if an allocation throws during a first prepare,
    // process() still passes the audio through.
    maximumBlock = setup.maximumBlock;
}

void ClipChain::reset() noexcept
{
    if (isPrepared())
        oversampler.reset();
    settle();
}

// The ramps settle first, then the crossfade takes the wet mix's target. Its own reset() must come
// after that, since a new proportion alone would start another glide.
void ClipChain::settle() noexcept
{
    for (auto* ramp : {&inputGain, &outputGain, &drive, &curve, &wetMix})
        ramp->reset();
    crossfade.setWetProportion(wetMix.smoother().getTargetValue());
    crossfade.reset();
}

bool ClipChain::isAtRest() const noexcept
{
    for (const auto* ramp : {&inputGain, &outputGain, &drive, &curve, &wetMix})
        if (!ramp->isAtRest())
            return false;
    return !crossfade.isGliding();
}

void ClipChain::release() noexcept
{
    // Zero makes isPrepared() false, so process() returns at once until the next prepare().
    maximumBlock = 0;
    oversampler = HalfBandOversampler();
}

void ClipChain::process(juce::AudioBuffer<float>& buffer, LevelPair& inputLevels,
                        LevelPair& outputLevels) noexcept
{
    // A host that calls us unprepared (or after releaseResources) gets its
    // audio back untouched rather than a crash.
    if (!isPrepared())
        return;

    for (auto* ramp : {&inputGain, &outputGain, &drive, &curve, &wetMix})
        ramp->takeOverTarget();

    // Some hosts and validators pass more samples than they prepared us for;
    // every buffer here is sized for the prepared block, so work in pieces.
    const int used = juce::jmin(buffer.getNumChannels(), channels);
    const int total = buffer.getNumSamples();
    int start = 0;
    // Prepared for 512, a block of 1200 runs as 512, 512 and 176. The test comes at the end so
    // that an empty block still makes one pass and updates the levels.
    do
    {
        const int length = juce::jmin(maximumBlock, total - start);
        // Refers to the host's memory, so the stages write straight into it. Channels beyond the
        // prepared count are left as they came.
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), used, start, length);
        processPiece(piece, inputLevels, outputLevels);
        start += length;
    } while (start < total);
}

void ClipChain::processPiece(juce::AudioBuffer<float>& buffer, LevelPair& inputLevels,
                             LevelPair& outputLevels) noexcept
{
    const int n = buffer.getNumSamples();
    applyInputGain(buffer);
    inputLevels.update(buffer);

    if (n > 0)
    {
        // The wet mix moves a whole piece at a time, and where it ends becomes the crossfade's
        // next target. The crossfade's own glide smooths these steps frame by frame.
        wetMix.smoother().skip(n);
        crossfade.setWetProportion(wetMix.smoother().getCurrentValue());

        juce::dsp::AudioBlock<float> hostBlock(buffer);
        if (quality.load() == 1)
        {
            // The up pass returns a view of the oversampler's working buffer, which the down pass
            // then reads, so the clip must edit it in place between the two. Blending here also
            // sends wet and dry through the same filters, which keeps them aligned in time.
            clipAndBlend(oversampler.processSamplesUp(hostBlock));
            oversampler.processSamplesDown(hostBlock);
        }
        else
        {
            clipAndBlend(hostBlock);
        }

        applyCeilingAndOutputGain(buffer);
    }

    outputLevels.update(buffer);
}

void ClipChain::applyInputGain(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    auto& ramp = inputGain.smoother();
    // Read before the row is filled, because filling can finish the glide while this piece still
    // needs its row. The ramp is stepped once here, not per channel, so that all channels get the
    // same gains.
    const bool gliding = ramp.isSmoothing();
    if (gliding)
        inputGain.fillFrames(frameGain.data(), n);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer(channel);
        if (gliding)
            silenceAndGain(samples, n, PerFrame{frameGain.data()});
        else
            silenceAndGain(samples, n, Steady{ramp.getTargetValue()});
    }
}

void ClipChain::clipAndBlend(juce::dsp::AudioBlock<float> block) noexcept
{
    const int n = static_cast<int>(block.getNumSamples());
    const int numChannels = static_cast<int>(block.getNumChannels());

    const bool blendGliding = crossfade.isGliding();
    if (blendGliding)
        crossfade.fillFrames(frameWet.data(), frameDry.data(), n);

    // Picks standing or per-frame volumes for each channel and hands them on as types, so the
    // choice is made outside the sample loops.
    const auto forEachChannel = [&](auto&& perChannel)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            float* samples = block.getChannelPointer(static_cast<size_t>(channel));
            if (blendGliding)
                perChannel(channel, samples, PerFrame{frameWet.data()}, PerFrame{frameDry.data()});
            else
                perChannel(channel, samples, Steady{crossfade.wetVolume()},
                           Steady{crossfade.dryVolume()});
        }
    };

    if (staysBelowTheKnee(block))
    {
        const float gain = drive.smoother().getTargetValue();
        forEachChannel([&](int, float* samples, auto wet, auto dry)
                       { driveAndBlendChannel(samples, n, gain, wet, dry); });
        // Driven samples stay below 1 here, so each overshoot would be 0 and the row isn't filled;
        // the frames are still counted.
        clipActivity.process(nullptr, n);
        return;
    }

    float* overshoots = frameOvershoot.data();
    const auto clipAll = [&](auto gains, auto knees)
    {
        forEachChannel(
            [&](int channel, float* samples, auto wet, auto dry)
            {
                // Only channel 0 writes the row, leaving one overshoot per frame whatever the
                // channel count.
                if (channel == 0)
                    clipAndBlendChannel<true>(samples, n, gains, knees, wet, dry, overshoots);
                else
                    clipAndBlendChannel<false>(samples, n, gains, knees, wet, dry, overshoots);
            });
    };

    if (drive.smoother().isSmoothing() || curve.smoother().isSmoothing())
    {
        // The drive and curve ramps step once per frame of the working block,
        // so their values are laid out per frame and shared by all channels.
        drive.fillFrames(frameDrive.data(), n);
        curve.fillFrames(frameKnee.data(), n);
        // Turns the curve values into knee half-widths in place: 0.8 becomes about 0.2, and 1.0
        // becomes the floor of 0.001.
        for (int i = 0; i < n; ++i)
            frameKnee[static_cast<size_t>(i)] = kneeHalfWidth(frameKnee[static_cast<size_t>(i)]);
        clipAll(PerFrame{frameDrive.data()}, PerFrame{frameKnee.data()});
    }
    else
    {
        clipAll(Steady{drive.smoother().getTargetValue()},
                Steady{kneeHalfWidth(curve.smoother().getTargetValue())});
    }

    clipActivity.process(overshoots, n);
}

void ClipChain::applyCeilingAndOutputGain(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    auto& ramp = outputGain.smoother();
    const bool gliding = ramp.isSmoothing();
    // Reuses the input gain's row, whose values were used up earlier in this piece.
    if (gliding)
        outputGain.fillFrames(frameGain.data(), n);
    // Needed even after the clip, since the down-sampling filter can ring past full scale. Loaded
    // once, so all channels of a piece agree.
    const bool ceiling = !clipBypassed.load();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer(channel);
        if (gliding && ceiling)
            limitAndGain<true>(samples, n, PerFrame{frameGain.data()});
        else if (gliding)
            limitAndGain<false>(samples, n, PerFrame{frameGain.data()});
        else if (ceiling)
            limitAndGain<true>(samples, n, Steady{ramp.getTargetValue()});
        else
            limitAndGain<false>(samples, n, Steady{ramp.getTargetValue()});
    }
}

bool ClipChain::staysBelowTheKnee(const juce::dsp::AudioBlock<float>& block) const noexcept
{
    const auto& gain = drive.smoother();
    const auto& shape = curve.smoother();
    if (gain.isSmoothing() || shape.isSmoothing())
        return false;

    // Rounding is monotonic, so no driven sample exceeds drive * peak.
    const float limit = 1.0f - kneeHalfWidth(shape.getTargetValue());
    // One loud channel sends the whole block through the curve. With drive 2 and a knee of 0.2 the
    // limit is 0.8: a peak of 0.3 gives 0.6 and passes, while 0.5 gives 1.0 and doesn't.
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(
            block.getChannelPointer(channel), static_cast<int>(block.getNumSamples()));
        const float peak = std::max(-range.getStart(), range.getEnd());
        // Negated rather than written as > so that a NaN product also takes the full curve.
        if (!(gain.getTargetValue() * peak <= limit))
            return false;
    }
    return true;
}
} // namespace Dsp
