// The clipping chain's cost per stereo frame, whole and stage by stage, on a
// program-like signal that changes from block to block (so the knee, the
// fast path below it and the meters work as they do in use), HQ off and on,
// in host blocks of 64 and 512 frames, at clip amounts of 0, 6 and 12 dB.
// JUCE's own 2x oversampler is measured beside ours. Prints figures; it never
// fails on them.

#include "BenchSupport.h"

#include "processor/ClipActivityMeter.h"
#include "processor/ClipChain.h"
#include "processor/ClipCurve.h"
#include "processor/HalfBandFilter.h"

#include <benchmark/benchmark.h>

namespace
{
using bench::Case;
using bench::Runner;
using bench::SignalReader;

struct Shape
{
    bool hq;
    int block;
    float clipDb;
    Dsp::FilterKernel kernel = Dsp::filterKernelsHere().back();

    int workingFrames() const { return hq ? 2 * block : block; }
    float drive() const { return juce::Decibels::decibelsToGain(clipDb); }
};

std::string nameOf(const char* what, const Shape& shape, bool withClip = true)
{
    return std::string(what) + "/hq:" + (shape.hq ? "1" : "0") +
           "/block:" + std::to_string(shape.block) +
           (withClip ? "/clip:" + std::to_string(static_cast<int>(shape.clipDb)) : "");
}

// Where the half-band filter runs, which of its kernels ran is part of the name.
std::string withKernel(const std::string& name, const Shape& shape)
{
    return shape.hq ? name + "/" + Dsp::nameOf(shape.kernel) : name;
}

juce::AudioBuffer<float> view(SignalReader& reader)
{
    return juce::AudioBuffer<float>(reader.channels(), 2, reader.frames());
}

// The whole chain as the processor runs it: levels before and after, with
// the processor's denormal mode.
class WholeChain : public Runner
{
public:
    WholeChain(const Shape& shape, float inputScale) : reader(shape.block), scale(inputScale)
    {
        Dsp::useFilterKernel(shape.kernel);
        Dsp::ClipChain::Settings settings;
        settings.quality = shape.hq ? 1 : 0;
        settings.drive = shape.drive();
        chain.set(settings);
        chain.prepare({bench::sampleRate, shape.block, 2});
        inputLevels.prepare(bench::sampleRate);
        outputLevels.prepare(bench::sampleRate);
    }

    void nextBlock() override
    {
        reader.advance();
        auto buffer = view(reader);
        if (scale != 1.0f)
            buffer.applyGain(scale);
        const juce::ScopedNoDenormals noDenormals;
        chain.process(buffer, inputLevels, outputLevels);
    }

private:
    SignalReader reader;
    float scale;
    Dsp::ClipChain chain;
    Dsp::LevelPair inputLevels, outputLevels;
};

// Up to twice the rate and back down, ours or JUCE's.
template <typename Oversampler> class UpAndDown : public Runner
{
public:
    template <typename Prepare, typename... Arguments>
    UpAndDown(int block, Prepare prepare, Arguments... arguments)
        : reader(block), oversampler(arguments...)
    {
        prepare(oversampler);
    }

    void nextBlock() override
    {
        reader.advance();
        auto buffer = view(reader);
        juce::dsp::AudioBlock<float> block(buffer);
        oversampler.processSamplesUp(block);
        oversampler.processSamplesDown(block);
    }

private:
    SignalReader reader;
    Oversampler oversampler;
};

std::unique_ptr<Runner> ourOversampler(const Shape& shape)
{
    return std::make_unique<UpAndDown<Dsp::HalfBandOversampler>>(
        shape.block,
        [&shape](Dsp::HalfBandOversampler& ours)
        {
            Dsp::useFilterKernel(shape.kernel);
            ours.prepare({bench::sampleRate, shape.block, 2});
        });
}

std::unique_ptr<Runner> juceOversampler(int block)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    return std::make_unique<UpAndDown<Oversampling>>(
        block, [block](Oversampling& theirs) { theirs.initProcessing(static_cast<size_t>(block)); },
        size_t{2}, size_t{1}, Oversampling::filterHalfBandFIREquiripple, true, true);
}

// The clip curve at the working rate, both channels, at a steady drive and
// the default curve: what the chain's clip stage computes per sample.
class ClipCurveStage : public Runner
{
public:
    explicit ClipCurveStage(const Shape& shape)
        : reader(shape.workingFrames()), drive(shape.drive()), knee(Dsp::kneeHalfWidth(0.8f))
    {
    }

    void nextBlock() override
    {
        reader.advance();
        for (float* samples : {reader.left(), reader.right()})
            for (int i = 0; i < reader.frames(); ++i)
                samples[i] = Dsp::softClip(drive * samples[i], knee);
        benchmark::DoNotOptimize(reader.left());
        benchmark::DoNotOptimize(reader.right());
    }

private:
    SignalReader reader;
    float drive, knee;
};

// The clip-activity meter at the working rate, fed the first channel's
// overshoots at the given drive.
class ClipActivityStage : public Runner
{
public:
    explicit ClipActivityStage(const Shape& shape)
        : reader(shape.workingFrames()), drive(shape.drive()),
          overshoots(static_cast<size_t>(shape.workingFrames()))
    {
        meter.prepare(bench::sampleRate, shape.workingFrames());
    }

    void nextBlock() override
    {
        reader.advance();
        for (int i = 0; i < reader.frames(); ++i)
            overshoots[static_cast<size_t>(i)] = Dsp::overshoot(drive * reader.left()[i]);
        meter.process(overshoots.data(), reader.frames());
        benchmark::DoNotOptimize(meter.getCurrentValue());
    }

private:
    SignalReader reader;
    float drive;
    std::vector<float> overshoots;
    Dsp::ClipActivityMeter meter;
};

// The four level meters: input and output, left and right.
class LevelStage : public Runner
{
public:
    explicit LevelStage(int block) : reader(block)
    {
        inputLevels.prepare(bench::sampleRate);
        outputLevels.prepare(bench::sampleRate);
    }

    void nextBlock() override
    {
        reader.advance();
        const auto buffer = view(reader);
        inputLevels.update(buffer);
        outputLevels.update(buffer);
        benchmark::DoNotOptimize(outputLevels.right.getCurrentValue());
    }

private:
    SignalReader reader;
    Dsp::LevelPair inputLevels, outputLevels;
};

template <typename Made, typename... Arguments> auto maker(Arguments... arguments)
{
    return [=]() -> std::unique_ptr<Runner> { return std::make_unique<Made>(arguments...); };
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    const int blocks[] = {64, 512};
    const float clips[] = {0.0f, 6.0f, 12.0f};
    // HQ with each kernel this machine runs, the fastest (the one in use) first.
    auto kernels = Dsp::filterKernelsHere();
    std::reverse(kernels.begin(), kernels.end());
    for (const auto kernel : kernels)
        for (const bool hq : {false, true})
        {
            if (!hq && kernel != kernels.front())
                continue;
            for (const int block : blocks)
                for (const float clip : clips)
                {
                    const Shape shape{hq, block, clip, kernel};
                    all.push_back({withKernel(nameOf("chain", shape), shape), block,
                                   maker<WholeChain>(shape, 1.0f)});
                }
        }
    for (const auto kernel : kernels)
        for (const int block : blocks)
        {
            const Shape shape{true, block, 0.0f, kernel};
            all.push_back({withKernel(nameOf("oversampler", shape, false), shape), block,
                           [shape] { return ourOversampler(shape); }});
        }
    for (const int block : blocks)
        all.push_back({"juceOversampler/hq:1/block:" + std::to_string(block), block,
                       [block] { return juceOversampler(block); }});
    for (const bool hq : {false, true})
        for (const int block : blocks)
            for (const float clip : clips)
            {
                const Shape shape{hq, block, clip};
                all.push_back({nameOf("clipCurve", shape), block, maker<ClipCurveStage>(shape)});
                all.push_back(
                    {nameOf("clipActivityMeter", shape), block, maker<ClipActivityStage>(shape)});
            }
    for (const int block : blocks)
        all.push_back(
            {nameOf("levels", {false, block, 0.0f}, false), block, maker<LevelStage>(block)});
    // The same signal at a denormal level, as a fade's tail gives: the cost
    // must not change.
    for (const bool hq : {false, true})
    {
        const Shape shape{hq, 512, 0.0f};
        all.push_back({withKernel(nameOf("chainDenormalInput", shape, false), shape), 512,
                       maker<WholeChain>(shape, 1.0e-39f)});
    }
    return all;
}
} // namespace

int main(int argc, char** argv)
{
    static const auto all = cases();
    return bench::run(argc, argv, all);
}
