// Cost of the clipping chain per sample frame, beside two yardsticks measured
// in the same run: a plain gain-and-hard-clip loop, and JUCE's 2x oversampler
// alone. Prints figures and ratios; it never fails on them.

#include "processor/ClipActivityMeter.h"
#include "processor/ClipChain.h"

#include <benchmark/benchmark.h>
#include <iomanip>
#include <iostream>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;

void fillNoise(juce::AudioBuffer<float>& buffer, float amplitude)
{
    juce::Random random(99);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

void finish(benchmark::State& state, int block)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * block);
}

// The chain prepared as the processor prepares it, with its level meters.
struct PreparedChain
{
    PreparedChain(bool hq, int channels, int block, float driveDecibels)
    {
        Dsp::ClipChain::Settings settings;
        settings.quality = hq ? 1 : 0;
        settings.drive = juce::Decibels::decibelsToGain(driveDecibels);
        clipper.set(settings);
        clipper.prepare({sampleRate, block, channels});
        inputLevels.prepare(sampleRate);
        outputLevels.prepare(sampleRate);
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        clipper.process(buffer, inputLevels, outputLevels);
    }

    Dsp::ClipChain clipper;
    Dsp::LevelPair inputLevels, outputLevels;
};

void chain(benchmark::State& state)
{
    const bool hq = state.range(0) != 0;
    const int channels = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    const bool clipping = state.range(3) != 0;

    PreparedChain prepared(hq, channels, block, clipping ? 6.0f : 0.0f);

    // Processed in place over and over. With 6 dB of drive the clipped output
    // clips again on every pass, so the clip-activity meter works every frame;
    // without drive, noise at half scale never reaches the knee.
    juce::AudioBuffer<float> buffer(channels, block);
    fillNoise(buffer, clipping ? 0.9f : 0.5f);
    for (auto _ : state)
    {
        prepared.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    finish(state, block);
}

void plainGainAndClip(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    juce::AudioBuffer<float> buffer(channels, block);
    fillNoise(buffer, 0.9f);
    const float gain = 1.0001f;
    for (auto _ : state)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            float* samples = buffer.getWritePointer(channel);
            for (int i = 0; i < block; ++i)
                samples[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    finish(state, block);
}

void oversamplerAlone(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    using Oversampling = juce::dsp::Oversampling<float>;
    Oversampling oversampler(static_cast<size_t>(channels), 1,
                             Oversampling::filterHalfBandFIREquiripple, true, true);
    oversampler.initProcessing(static_cast<size_t>(block));
    juce::AudioBuffer<float> buffer(channels, block);
    fillNoise(buffer, 0.9f);
    juce::dsp::AudioBlock<float> audio(buffer);
    for (auto _ : state)
    {
        auto up = oversampler.processSamplesUp(audio);
        benchmark::DoNotOptimize(up.getChannelPointer(0));
        oversampler.processSamplesDown(audio);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    finish(state, block);
}

// The clip-activity meter by itself, fed what the chain feeds it while
// clipping (an overshoot in most frames): its update after every frame of the
// clip stage, twice per host frame with HQ on, is sequential by definition
// (a running RMS, then an instant-rise, linear-fall ramp), so it is a floor
// under the whole chain. Measured per host frame.
void clipActivityMeterAlone(benchmark::State& state)
{
    const bool hq = state.range(0) != 0;
    const int block = static_cast<int>(state.range(2));
    const int frames = hq ? 2 * block : block;
    std::vector<float> overshoots(static_cast<size_t>(frames));
    juce::Random random(7);
    for (auto& overshoot : overshoots)
        overshoot = random.nextFloat() < 0.8f ? -0.5f * random.nextFloat() : 0.0f;
    Dsp::ClipActivityMeter meter;
    meter.prepare(sampleRate, frames);
    for (auto _ : state)
    {
        meter.process(overshoots.data(), frames);
        benchmark::DoNotOptimize(meter.getCurrentValue());
    }
    finish(state, block);
}

// Input at a denormal level (as a fade's tail or a silent track's dither
// gives) against ordinary input: the chain as processBlock runs it, with
// denormals flushed, stereo, 512 frames a block.
void denormalInput(benchmark::State& state)
{
    const bool hq = state.range(0) != 0;
    const bool denormal = state.range(1) != 0;
    constexpr int channels = 2;
    constexpr int block = 512;

    PreparedChain prepared(hq, channels, block, 0.0f);

    juce::AudioBuffer<float> source(channels, block);
    fillNoise(source, denormal ? 1.0e-39f : 0.5f);
    juce::AudioBuffer<float> buffer(channels, block);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        for (int channel = 0; channel < channels; ++channel)
            buffer.copyFrom(channel, 0, source, channel, 0, block);
        prepared.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    finish(state, block);
}

void shapes(benchmark::internal::Benchmark* b, bool ofChain)
{
    const auto both = ofChain ? std::vector<int64_t>{0, 1} : std::vector<int64_t>{0};
    for (const int64_t hq : both)
        for (const int64_t channels : {1, 2})
            for (const int64_t block : {64, 512, 2048})
                for (const int64_t clipping : both)
                    b->Args({hq, channels, block, clipping});
    b->ArgNames({"hq", "ch", "block", "clipping"});
}

BENCHMARK(chain)->Apply([](auto* b) { shapes(b, true); });
BENCHMARK(plainGainAndClip)->Apply([](auto* b) { shapes(b, false); });
BENCHMARK(oversamplerAlone)->Apply([](auto* b) { shapes(b, false); });
BENCHMARK(denormalInput)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"hq", "denormal"});
BENCHMARK(clipActivityMeterAlone)
    ->ArgNames({"hq", "ch", "block"})
    ->ArgsProduct({{0, 1}, {1}, {64, 512, 2048}});

// Keeps every run's nanoseconds per frame so that ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0.0)
                nanosecondsPerFrame[run.benchmark_name()] = 1e9 / items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::cout << "\nns per sample frame, and ratios to the floors\n"
                  << "signal    ch  block  plain  HQ off  ratio   2x os  HQ on  ratio  meter off  "
                     "meter on\n";
        for (const int clipping : {0, 1})
            for (const int channels : {1, 2})
                for (const int block : {64, 512, 2048})
                {
                    const auto shape =
                        "/ch:" + std::to_string(channels) + "/block:" + std::to_string(block);
                    const auto floorShape = shape + "/clipping:0";
                    const auto ownShape = shape + "/clipping:" + std::to_string(clipping);
                    const double plain = find("plainGainAndClip/hq:0" + floorShape);
                    const double off = find("chain/hq:0" + ownShape);
                    const double os = find("oversamplerAlone/hq:0" + floorShape);
                    const double on = find("chain/hq:1" + ownShape);
                    const auto meterShape = "/ch:1/block:" + std::to_string(block);
                    const double meterOff = find("clipActivityMeterAlone/hq:0" + meterShape);
                    const double meterOn = find("clipActivityMeterAlone/hq:1" + meterShape);
                    std::cout << std::fixed << std::setprecision(2)
                              << (clipping != 0 ? "clipping" : "clean   ") << std::setw(4)
                              << channels << std::setw(7) << block << std::setw(7) << plain
                              << std::setw(8) << off << std::setw(7) << off / plain << "x"
                              << std::setw(7) << os << std::setw(7) << on << std::setw(6) << on / os
                              << "x";
                    if (clipping != 0)
                        std::cout << std::setw(11) << meterOff << std::setw(10) << meterOn;
                    std::cout << "\n";
                }
        std::cout << "targets (clean signal): HQ off within 4x the plain loop, HQ on within "
                     "0.4x the oversampler\n"
                  << "meter: the clip-activity meter alone while clipping, ns per host frame; "
                     "kept exactly as defined, it is the floor under every clipping figure\n";
        std::cout << "denormal input, stereo 512, ns per frame (ordinary input beside it):";
        for (const int hq : {0, 1})
            std::cout << (hq != 0 ? "  HQ on " : "  HQ off ")
                      << find("denormalInput/hq:" + std::to_string(hq) + "/denormal:1") << " ("
                      << find("denormalInput/hq:" + std::to_string(hq) + "/denormal:0") << ")";
        std::cout << "\n";
    }

private:
    double find(const std::string& name) const
    {
        const auto found = nanosecondsPerFrame.find(name);
        return found == nanosecondsPerFrame.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> nanosecondsPerFrame;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
