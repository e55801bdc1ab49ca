#pragma once

// What every plug-in format must do for its host, written once: a table of
// checks that each format's test program runs against its own binary
// through a small adapter (`Layer`), with what differs between the formats
// stated as data (`Format`). The checks: the published parameters, the state
// round trip and a damaged state, the output against the render tool's,
// the HQ latency with an impulse, the host bypass delayed by the latency
// and faded in and out,
// the editor's size, the factory presets, and what hosts really do, call by call: prepared again
// at another rate and block size while parameters glide, prepared twice
// without a release, released twice, processed before the first prepare and
// after the release, mono and stereo in turn, blocks of one frame, odd
// sizes, the announced maximum and (where the format allows them) eight
// times it, a minute of denormal-level input, NaN and infinity bursts in one
// channel. Needs QUORVEL_REFERENCE_DIR (tests/formats/make-reference.sh) and
// the identity's definitions.

#include "FloatWav.h"
#include "InBlocks.h"
#include "SettingsFileGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace format_contract
{
// A parameter as the host lists it.
struct Published
{
    std::string name;
    double defaultValue; // normalised
};

// A plug-in instance as a format lets a host drive it. Parameters go by
// their ids and normalised values; the id nullptr is the host's bypass.
class Layer
{
public:
    virtual ~Layer() = default;
    // Set up and activate for this rate, maximum block and channel count.
    virtual void prepare(double sampleRate, int maximumBlock, int channels) = 0;
    // Deactivate (where the format has such a call).
    virtual void release() = 0;
    virtual void setParameter(const char* id, double normalised) = 0;
    virtual double parameter(const char* id) = 0;
    // One block: `in` to `out`, each `channels` pointers to `frames` samples.
    virtual void process(float* const* in, float* const* out, int channels, int frames) = 0;

    virtual std::vector<Published> parameters() = 0;
    virtual int latency() = 0;
    virtual std::vector<char> save() = 0;
    // What the format answers for the bytes.
    virtual bool load(const std::vector<char>& state) = 0;
    // The editor's size as the host is told it, the editor opened and closed.
    virtual std::pair<int, int> editorSize() = 0;
    // The factory presets' names as the format lists them, and one of them
    // loaded the format's way.
    virtual std::vector<std::string> factoryPresets() { return {}; }
    virtual bool loadFactoryPreset(const std::string&) { return false; }
};

// What differs between the formats.
struct Format
{
    std::function<std::unique_ptr<Layer>()> create;
    std::string hostBypassName;
    // The host bypass travels in the state (it does where the format saves it
    // beside the processor's blob; an AAX host keeps it itself).
    bool hostBypassInState;
    // Whether the format can answer that a state was refused (JUCE's VST3
    // wrapper says yes to any bytes; either way nothing may change).
    bool refusesDamagedState;
    // Blocks beyond the announced maximum: the VST3 and CLAP contracts forbid them.
    bool blocksBeyondTheMaximum;
    // The format has a preset system of its own, which lists the factory
    // bank; in the bank's order, unless it is a folder of files, which hosts
    // list by name.
    bool listsFactoryPresets = true;
    bool presetsAreFiles = false;
    // The host's numbers reach our own code as the host sent them. Not so
    // behind JUCE's VST3 wrapper: its controller keeps a copy of each value
    // and of the host bypass, and clamps a value to 0 ... 1 before the
    // plug-in sees it.
    bool hostNumbersReachUs = true;
};

// Runs a layer as the cases say and counts what went wrong.
class Driver
{
public:
    explicit Driver(Layer& layerToDrive) : layer(layerToDrive) {}

    void prepare(double sampleRate, int maximumBlock, int channelCount)
    {
        channels = channelCount;
        layer.prepare(sampleRate, maximumBlock, channelCount);
        active = true;
    }

    void release()
    {
        layer.release();
        active = false;
    }

    void setParameter(const char* id, double normalised) { layer.setParameter(id, normalised); }

    // `frames` frames in blocks of `block`; `signal(channel, frame)` is the
    // input, `everyBlock(index)` runs before each block.
    void process(int frames, int block, const std::function<float(int, int)>& signal,
                 const std::function<void(int)>& everyBlock = {})
    {
        std::vector<std::vector<float>> in(static_cast<size_t>(channels),
                                           std::vector<float>(static_cast<size_t>(block)));
        auto out = in;
        for (int start = 0, index = 0; start < frames; start += block, ++index)
        {
            const int n = std::min(block, frames - start);
            std::vector<float*> inputs, outputs;
            for (int channel = 0; channel < channels; ++channel)
            {
                auto& samples = in[static_cast<size_t>(channel)];
                for (int i = 0; i < n; ++i)
                    samples[static_cast<size_t>(i)] = signal(channel, start + i);
                inputs.push_back(samples.data());
                outputs.push_back(out[static_cast<size_t>(channel)].data());
            }
            if (everyBlock)
                everyBlock(index);
            layer.process(inputs.data(), outputs.data(), channels, n);
            for (const auto* samples : outputs)
                for (int i = 0; i < n; ++i)
                {
                    nonFinite += std::isfinite(samples[i]) ? 0 : 1;
                    overCeiling += active && std::abs(samples[i]) > 1.0f ? 1 : 0;
                }
        }
    }

    int nonFinite = 0;
    int overCeiling = 0;

private:
    Layer& layer;
    int channels = 2;
    bool active = false;
};

// Noise up to twice full scale, so that the clip stage and the ceiling work.
inline float loud(int channel, int frame)
{
    const auto hash =
        static_cast<uint32_t>(frame) * 2654435761u + static_cast<uint32_t>(channel) * 40503u;
    return 4.0f * static_cast<float>(hash >> 8) / 16777216.0f - 2.0f;
}

inline float denormal(int channel, int frame)
{
    return 1.0e-39f * loud(channel, frame);
}

inline float bursts(int channel, int frame)
{
    if (channel == 0 && frame >= 1000 && frame < 1100)
        return std::numeric_limits<float>::quiet_NaN();
    if (channel == 0 && frame >= 3000 && frame < 3010)
        return (frame % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
    return loud(channel, frame);
}

struct HostFault
{
    std::string what;
    bool changesSettings; // then the state is only checked to round-trip
    std::function<void(Driver&)> run;
};

// What hosts really do. Formats that forbid blocks beyond the announced
// maximum leave those out.
inline std::vector<HostFault> hostFaults(bool blocksBeyondTheMaximum)
{
    std::vector<HostFault> all{
        {"prepared again at another rate and block size while parameters glide", true,
         [](Driver& host)
         {
             const auto glide = [&host](int index)
             {
                 const double t = (index % 50) / 49.0;
                 host.setParameter("clip", t);
                 host.setParameter("input", 1.0 - t);
                 host.setParameter("clipCurve", t * t);
                 host.setParameter("quality", index % 7 == 0 ? 1.0 : 0.0);
             };
             host.prepare(44100.0, 512, 2);
             host.process(44100, 512, loud, glide);
             host.release();
             host.prepare(96000.0, 64, 2);
             host.process(96000, 64, loud, glide);
             host.release();
         }},
        {"prepared twice without a release", false,
         [](Driver& host)
         {
             host.prepare(48000.0, 512, 2);
             host.prepare(48000.0, 512, 2);
             host.process(8192, 512, loud);
             host.release();
         }},
        {"released twice, then processed again", false,
         [](Driver& host)
         {
             host.prepare(48000.0, 256, 2);
             host.process(4096, 256, loud);
             host.release();
             host.release();
             host.prepare(48000.0, 256, 2);
             host.process(4096, 256, loud);
             host.release();
         }},
        {"processed before the first prepare and after the release", false,
         [](Driver& host)
         {
             host.process(1024, 256, loud);
             host.prepare(48000.0, 256, 2);
             host.process(1024, 256, loud);
             host.release();
             host.process(1024, 256, loud);
         }},
        {"mono and stereo in turn between activations", false,
         [](Driver& host)
         {
             for (const int channels : {1, 2, 1, 2})
             {
                 host.prepare(48000.0, 512, channels);
                 host.process(4096, 512, loud);
                 host.release();
             }
         }},
        {"blocks of 1 frame, 511 and the announced maximum", false,
         [](Driver& host)
         {
             host.prepare(48000.0, 512, 2);
             for (const int block : {1, 511, 512})
                 host.process(2048, block, loud);
             host.release();
         }},
        {"a minute of denormal-level input", false,
         [](Driver& host)
         {
             host.prepare(48000.0, 512, 2);
             host.process(48000 * 60, 512, denormal);
             host.release();
         }},
        {"NaN and infinity bursts in one channel, HQ off and on", true,
         [](Driver& host)
         {
             for (const double quality : {0.0, 1.0})
             {
                 host.setParameter("quality", quality);
                 host.prepare(48000.0, 512, 2);
                 host.process(8192, 512, bursts);
                 host.release();
             }
         }},
    };
    if (blocksBeyondTheMaximum)
        all.push_back({"blocks of eight times the announced maximum", false,
                       [](Driver& host)
                       {
                           host.prepare(48000.0, 256, 2);
                           host.process(8 * 2048, 8 * 256, loud);
                           host.release();
                       }});
    return all;
}

// Runs `audio` ([channel][frame]) through a prepared layer in blocks of
// `block` frames, in place.
inline std::vector<std::vector<float>> processAll(Layer& layer,
                                                  std::vector<std::vector<float>> audio, int block)
{
    return inBlocks(std::move(audio), block,
                    [&layer](auto... arguments) { layer.process(arguments...); });
}

// Where an impulse came out: the filters' symmetric ringing starts before it.
inline int peakAt(const std::vector<float>& samples)
{
    const auto peak = std::max_element(samples.begin(), samples.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    return static_cast<int>(peak - samples.begin());
}

// One check of the contract, named for the test it becomes.
struct Check
{
    std::string name;
    std::function<void(const Format&)> run;
};

inline void publishesTheSixParametersThenTheHostBypass(const Format& format)
{
    const Published expected[] = {
        {"Quality", 0.0},    {"Input Gain", 0.5},  {"Output Gain", 0.5},        {"Clip", 0.0},
        {"Clip Curve", 0.8}, {"Clip Bypass", 0.0}, {format.hostBypassName, 0.0}};
    const char* ids[] = {"quality", "input", "output", "clip", "clipCurve", "clipBypass", nullptr};
    auto layer = format.create();
    const auto published = layer->parameters();
    ASSERT_EQ(published.size(), std::size(expected));
    for (size_t index = 0; index < published.size(); ++index)
    {
        SCOPED_TRACE(expected[index].name);
        EXPECT_EQ(published[index].name, expected[index].name);
        EXPECT_NEAR(published[index].defaultValue, expected[index].defaultValue, 1e-6);
        EXPECT_NEAR(layer->parameter(ids[index]), expected[index].defaultValue, 1e-6);
    }
}

inline void stateRoundTripsIntoAFreshInstance(const Format& format)
{
    auto layer = format.create();
    const std::pair<const char*, double> settings[] = {
        {"quality", 1.0}, {"input", 0.25}, {"clip", 0.6}, {"clipCurve", 0.3}, {"clipBypass", 1.0}};
    for (const auto& [id, value] : settings)
        layer->setParameter(id, value);
    layer->setParameter(nullptr, 1.0);
    const auto saved = layer->save();
    ASSERT_GT(saved.size(), 9u);
    EXPECT_EQ(std::string(saved.data(), 4), "VC2!");

    auto fresh = format.create();
    ASSERT_TRUE(fresh->load(saved));
    for (const auto& [id, value] : settings)
        EXPECT_NEAR(fresh->parameter(id), value, 1e-6) << id;
    EXPECT_EQ(fresh->parameter(nullptr), format.hostBypassInState ? 1.0 : 0.0);
    EXPECT_EQ(fresh->save(), saved);
}

inline void aDamagedStateChangesNothing(const Format& format)
{
    auto layer = format.create();
    layer->setParameter("clip", 0.6);
    layer->setParameter("quality", 1.0);
    const auto before = layer->save();
    const std::pair<const char*, std::vector<char>> damaged[] = {
        {"cut in half", std::vector<char>(before.begin(), before.begin() + before.size() / 2)},
        {"text, not a state",
         std::vector<char>{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e'}},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : damaged)
    {
        SCOPED_TRACE(what);
        const bool taken = layer->load(bytes);
        if (format.refusesDamagedState)
            EXPECT_FALSE(taken);
        EXPECT_EQ(layer->save(), before);
    }
}

// The reference is the render tool's output for the same input and state,
// HQ on and off, made by the test set-up. A state restored after the host
// prepared the plug-in but before the first block takes effect at once, as
// one restored before: no glide from the defaults, HQ's delay from the first
// sample. (How each format then tells its host the latency is its own.)
// The render tool's output, sample for sample. The same code built by the
// same compiler is identical on Linux; the Windows build takes its maths from
// another C runtime, so the last bits of a gain may differ there.
inline void expectTheRenderToolsOutput(const std::vector<std::vector<float>>& output,
                                       const float_wav::Audio& expected)
{
#if defined(_WIN32)
    constexpr float tolerance = 1e-5f;
#else
    constexpr float tolerance = 0.0f;
#endif
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < output[channel].size(); ++i)
            ASSERT_NEAR(output[channel][i], expected.samples[channel][i], tolerance)
                << "channel " << channel << " frame " << i;
}

inline void soundsLikeTheRenderTool(const Format& format)
{
    const std::filesystem::path folder(QUORVEL_REFERENCE_DIR);
    const auto input = float_wav::read((folder / "in.wav").string());
    ASSERT_EQ(input.channels, 2);
    for (const std::string variant : {"", "-plain"})
        for (const bool restoredFirst : {true, false})
        {
            SCOPED_TRACE(
                std::string(variant.empty() ? "HQ on" : "HQ off") +
                (restoredFirst ? ", restored, then prepared" : ", prepared, then restored"));
            const auto expected =
                float_wav::read((folder / ("rendered" + variant + ".wav")).string());
            std::ifstream file(folder / ("settings" + variant + ".state"), std::ios::binary);
            const std::vector<char> state{std::istreambuf_iterator<char>(file), {}};
            // The raw stream: as long as the input and the latency after it.
            ASSERT_GE(expected.frames(), input.frames());

            auto layer = format.create();
            if (restoredFirst)
                ASSERT_TRUE(layer->load(state));
            layer->prepare(48000.0, 512, 2);
            if (!restoredFirst)
                ASSERT_TRUE(layer->load(state));
            const auto output = processAll(*layer, input.samples, 512);
            layer->release();
            expectTheRenderToolsOutput(output, expected);
        }
}

// The factory bank as the format shows it: every preset by name, in the
// bank's order, and each, loaded the format's way into a running instance,
// sounds as the render tool's --preset of the same name.
inline void listsAndLoadsTheFactoryBank(const Format& format)
{
    if (!format.listsFactoryPresets)
        GTEST_SKIP() << "the format has no presets of its own here";
    const std::filesystem::path folder(QUORVEL_REFERENCE_DIR);
    std::vector<std::string> bank;
    std::ifstream names(folder / "presets.txt");
    for (std::string name; std::getline(names, name);)
        bank.push_back(name);
    ASSERT_GE(bank.size(), 8u);
    auto listed = format.create()->factoryPresets();
    if (format.presetsAreFiles)
    {
        auto sorted = bank;
        std::sort(sorted.begin(), sorted.end());
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, sorted);
    }
    else
        ASSERT_EQ(listed, bank);

    const auto input = float_wav::read((folder / "in.wav").string());
    for (size_t index = 0; index < bank.size(); ++index)
    {
        SCOPED_TRACE(bank[index]);
        auto layer = format.create();
        layer->prepare(48000.0, 512, 2);
        ASSERT_TRUE(layer->loadFactoryPreset(bank[index]));
        const auto output = processAll(*layer, input.samples, 512);
        layer->release();
        expectTheRenderToolsOutput(
            output,
            float_wav::read((folder / ("preset-" + std::to_string(index + 1) + ".wav")).string()));
    }
}

// With HQ on the filters delay the signal by 49 samples, at every rate and
// block size; hosts compensate by what the plug-in reports.
inline void anImpulseArrivesExactlyAtTheReportedLatency(const Format& format)
{
    for (const double quality : {1.0, 0.0})
        for (const double rate : {44100.0, 48000.0, 96000.0})
            for (const int block : {32, 500, 512})
            {
                SCOPED_TRACE(testing::Message() << "quality " << quality << ", " << rate
                                                << " Hz, blocks of " << block);
                auto layer = format.create();
                layer->setParameter("quality", quality);
                std::vector<std::vector<float>> impulse(2, std::vector<float>(4096, 0.0f));
                impulse[0][700] = impulse[1][700] = 0.5f;
                layer->prepare(rate, block, 2);
                const auto output = processAll(*layer, impulse, block);
                const int latency = layer->latency();
                layer->release();

                EXPECT_EQ(latency, quality != 0.0 ? 49 : 0);
                for (const auto& channel : output)
                {
                    EXPECT_EQ(peakAt(channel), 700 + latency);
                    // the filters round the impulse off a little
                    EXPECT_NEAR(channel[static_cast<size_t>(peakAt(channel))], 0.5f, 0.02f);
                }
            }
}

// The host's bypass: the input untouched, as late as the processed signal.
inline void theHostBypassDelaysTheInputByTheLatency(const Format& format)
{
    for (const double quality : {1.0, 0.0})
    {
        SCOPED_TRACE(quality);
        auto layer = format.create();
        layer->setParameter("quality", quality);
        layer->setParameter("clip", 0.8);
        layer->setParameter("input", 1.0);
        layer->setParameter(nullptr, 1.0);
        std::vector<std::vector<float>> noise(2, std::vector<float>(6000));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 6000; ++i)
                noise[static_cast<size_t>(channel)][static_cast<size_t>(i)] =
                    0.5f * loud(channel, i);
        layer->prepare(48000.0, 256, 2);
        const auto output = processAll(*layer, noise, 256);
        const auto latency = static_cast<size_t>(layer->latency());
        layer->release();
        EXPECT_EQ(layer->parameter(nullptr), 1.0);

        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < output[channel].size(); ++i)
                ASSERT_EQ(output[channel][i], i < latency ? 0.0f : noise[channel][i - latency])
                    << "channel " << channel << " frame " << i;
    }
}

// The host bypass engaged and released mid-signal fades in and out: on a
// smooth signal that the clip stage changes a lot, no step from one sample
// to the next is larger than the processed or the bypassed signal's own;
// after the fade the output is the delayed input bit for bit; the latency
// stays; and a release after the input has gone quiet plays nothing of what
// was heard before the bypass.
inline void theHostBypassFadesInAndOutWithoutAClick(const Format& format)
{
    constexpr int block = 100, blocks = 120, fade = 480;
    std::vector<std::vector<float>> sine(2, std::vector<float>(block * blocks));
    for (auto& channel : sine)
        for (int i = 0; i < 50 * block; ++i)
            channel[static_cast<size_t>(i)] = 1.5f * std::sin(0.013f * static_cast<float>(i));
    const auto largestStep = [](const std::vector<std::vector<float>>& audio, int to)
    {
        float largest = 0.0f;
        for (const auto& channel : audio)
            for (int i = 1; i < to; ++i)
                largest = std::max(largest, std::abs(channel[static_cast<size_t>(i)] -
                                                     channel[static_cast<size_t>(i - 1)]));
        return largest;
    };
    for (const double quality : {0.0, 1.0})
    {
        SCOPED_TRACE(quality != 0.0 ? "HQ on" : "HQ off");
        const auto render = [&](bool bypassMidway, int& latency)
        {
            auto layer = format.create();
            layer->setParameter("quality", quality);
            layer->setParameter("clip", 0.4);
            layer->prepare(48000.0, block, 2);
            auto audio = sine;
            for (int index = 0; index < blocks; ++index)
            {
                if (bypassMidway && (index == 30 || index == 60))
                    layer->setParameter(nullptr, index == 30 ? 1.0 : 0.0);
                float* pointers[] = {audio[0].data() + index * block,
                                     audio[1].data() + index * block};
                layer->process(pointers, pointers, 2, block);
                if (index == 0)
                    latency = layer->latency();
                else
                    EXPECT_EQ(layer->latency(), latency) << "block " << index;
            }
            layer->release();
            return audio;
        };
        int latency = 0, processedLatency = 0;
        const auto output = render(true, latency);
        const auto processed = render(false, processedLatency);
        EXPECT_EQ(latency, quality != 0.0 ? 49 : 0);
        EXPECT_LE(largestStep(output, 50 * block),
                  1.05f * std::max(largestStep(processed, 30 * block + fade),
                                   largestStep(sine, 50 * block)));
        for (size_t channel = 0; channel < 2; ++channel)
        {
            for (int i = 30 * block + fade; i < 60 * block; ++i)
                ASSERT_EQ(output[channel][static_cast<size_t>(i)],
                          sine[channel][static_cast<size_t>(i - latency)])
                    << "channel " << channel << " frame " << i;
            for (int i = 60 * block; i < blocks * block; ++i)
                ASSERT_EQ(output[channel][static_cast<size_t>(i)], 0.0f)
                    << "channel " << channel << " frame " << i;
        }
    }
}

// At the zoom a user who never chose one has, the panel's own size.
inline void theEditorOpensAtItsFixedSize(const Format& format)
{
    const format_tests::SettingsFileGuard noSettings;
    auto layer = format.create();
    EXPECT_EQ(layer->editorSize(), std::make_pair(218, 523));
}

// Each case on a fresh instance, driven call by call: no crash, every output
// sample finite, none above the ceiling while active (the output gain stays
// at 0 dB), and the state intact.
inline void survivesWhatHostsReallyDo(const Format& format)
{
    for (const auto& fault : hostFaults(format.blocksBeyondTheMaximum))
    {
        SCOPED_TRACE(fault.what);
        auto layer = format.create();
        layer->setParameter("clip", 0.8);
        layer->setParameter("clipCurve", 0.4);
        const auto before = layer->save();

        Driver host(*layer);
        fault.run(host);
        EXPECT_EQ(host.nonFinite, 0);
        EXPECT_EQ(host.overCeiling, 0);

        layer->release();
        const auto after = layer->save();
        if (!fault.changesSettings)
        {
            EXPECT_EQ(after, before);
            continue;
        }
        auto fresh = format.create();
        ASSERT_TRUE(fresh->load(after));
        EXPECT_EQ(fresh->save(), after);
    }
}

// A number that is not finite, handed over as a parameter's value or the
// host bypass's, is no value: every value stays, the sound is that of a
// plug-in never handed one, and the state stays as it was.
inline void nonFiniteValuesChangeNothing(const Format& format)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double nonFinite[] = {std::numeric_limits<double>::quiet_NaN(), infinity, -infinity};
    std::vector<const char*> ids{"quality", "input", "output", "clip", "clipCurve", "clipBypass"};
    if (format.hostNumbersReachUs)
        ids.push_back(nullptr);
    const auto setUp = [&format]
    {
        auto layer = format.create();
        for (const auto& [id, value] : {std::pair<const char*, double>{"quality", 1.0},
                                        {"input", 0.75},
                                        {"clip", 0.6},
                                        {"clipCurve", 0.3}})
            layer->setParameter(id, value);
        layer->prepare(48000.0, 512, 2);
        return layer;
    };
    auto fed = setUp();
    auto plain = setUp();
    std::vector<double> values; // each id's, once both have taken their settings over
    int frame = 0;
    const auto bothProcessABlock = [&]
    {
        std::vector<std::vector<float>> audio(2, std::vector<float>(512));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                audio[static_cast<size_t>(channel)][static_cast<size_t>(i)] =
                    loud(channel, frame + i);
        frame += 512;
        return processAll(*fed, audio, 512) == processAll(*plain, audio, 512);
    };
    const auto feedEach = [&]
    {
        for (const auto* id : ids)
            for (const double value : nonFinite)
            {
                // JUCE's VST3 controller clamps an infinity into its range.
                if (!format.hostNumbersReachUs && std::isinf(value))
                    continue;
                SCOPED_TRACE(std::string(id != nullptr ? id : "host bypass") + " = " +
                             std::to_string(value));
                fed->setParameter(id, value);
                ASSERT_TRUE(bothProcessABlock());
                if (format.hostNumbersReachUs)
                    for (size_t index = 0; index < ids.size(); ++index)
                        EXPECT_EQ(fed->parameter(ids[index]), values[index])
                            << (ids[index] != nullptr ? ids[index] : "host bypass");
            }
    };
    // Both have taken their settings over (an LV2 host's ports at the first run).
    ASSERT_TRUE(bothProcessABlock());
    for (const auto* id : ids)
        values.push_back(plain->parameter(id));
    const auto before = plain->save();
    feedEach();
    // And with the host bypass engaged, which a bad number must not release.
    if (format.hostNumbersReachUs)
    {
        fed->setParameter(nullptr, 1.0);
        plain->setParameter(nullptr, 1.0);
        ASSERT_TRUE(bothProcessABlock());
        values.back() = plain->parameter(nullptr);
        ASSERT_EQ(values.back(), 1.0);
        feedEach();
        fed->setParameter(nullptr, 0.0);
        plain->setParameter(nullptr, 0.0);
        ASSERT_TRUE(bothProcessABlock());
    }
    fed->release();
    plain->release();
    EXPECT_EQ(fed->save(), before);
}

inline std::vector<Check> checks()
{
    return {
        {"PublishesTheSixParametersThenTheHostBypass", publishesTheSixParametersThenTheHostBypass},
        {"StateRoundTripsIntoAFreshInstance", stateRoundTripsIntoAFreshInstance},
        {"ADamagedStateChangesNothing", aDamagedStateChangesNothing},
        {"SoundsLikeTheRenderTool", soundsLikeTheRenderTool},
        {"ListsAndLoadsTheFactoryBank", listsAndLoadsTheFactoryBank},
        {"AnImpulseArrivesExactlyAtTheReportedLatency",
         anImpulseArrivesExactlyAtTheReportedLatency},
        {"TheHostBypassDelaysTheInputByTheLatency", theHostBypassDelaysTheInputByTheLatency},
        {"TheHostBypassFadesInAndOutWithoutAClick", theHostBypassFadesInAndOutWithoutAClick},
        {"TheEditorOpensAtItsFixedSize", theEditorOpensAtItsFixedSize},
        {"NonFiniteValuesChangeNothing", nonFiniteValuesChangeNothing},
        {"SurvivesWhatHostsReallyDo", survivesWhatHostsReallyDo},
    };
}

inline void PrintTo(const Check& check, std::ostream* out)
{
    *out << check.name;
}

inline std::string nameOf(const testing::TestParamInfo<Check>& info)
{
    return info.param.name;
}
} // namespace format_contract
