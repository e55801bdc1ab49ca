#pragma once

// What hosts really do, call by call, as one table of cases that every
// format layer's test runs against its own binary: prepared again at another
// rate and block size while parameters glide, prepared twice without a
// release, released twice, processed before the first prepare and after the
// release, mono and stereo in turn, blocks of one frame, odd sizes, the
// announced maximum and (where the layer may be given them) eight times it,
// a minute of denormal-level input, NaN and infinity bursts in one channel.
// The driver counts every output sample that is not finite, and every one
// above the ceiling (the output gain is left at 0 dB) while the instance is
// active.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace host_faults
{
// A plug-in instance as a format layer lets a host drive it.
class Layer
{
public:
    virtual ~Layer() = default;
    // Set up and activate for this rate, maximum block and channel count.
    virtual void prepare(double sampleRate, int maximumBlock, int channels) = 0;
    // Deactivate (where the format has such a call).
    virtual void release() = 0;
    virtual void setParameter(const char* id, double normalised) = 0;
    // One block: `in` to `out`, each `channels` pointers to `frames` samples.
    virtual void process(float* const* in, float* const* out, int channels, int frames) = 0;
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

struct Case
{
    std::string what;
    bool changesSettings; // then the state is only checked to round-trip
    std::function<void(Driver&)> run;
};

// The cases. Layers whose format forbids blocks beyond the announced
// maximum leave those out.
inline std::vector<Case> cases(bool blocksBeyondTheMaximum)
{
    std::vector<Case> all{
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
} // namespace host_faults
