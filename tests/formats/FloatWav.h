/*
 * Turns float audio held as one vector per channel into a WAV file and back. Writing builds the
 * whole file in a string through the little-endian put helpers, then saves it in one go. Reading
 * loads the whole file and walks its chunks with get32, taking the layout from the format chunk
 * and the samples from the data chunk. The format chunk has to come first, because the frame count
 * is worked out from its channel count.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Minimal 32-bit float WAV reading and writing for tests that must not link
// JUCE (they check a plug-in binary from the outside).
namespace float_wav
{
struct Audio
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::vector<float>> samples; // [channel][frame]

    // Channel 0 sets the length for all; write() indexes every channel up to it, so none may be
    // shorter.
    int frames() const { return samples.empty() ? 0 : static_cast<int>(samples[0].size()); }
};

inline void put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void put16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

inline bool write(const std::string& path, const Audio& audio)
{
    const auto dataBytes = static_cast<uint32_t>(audio.frames() * audio.channels * 4);
    std::string out = "RIFF";
    // The size counts what follows this field: 8 + 4 + 16 + 4 + 4 = 36 header bytes, then the
    // samples.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, static_cast<uint16_t>(audio.channels));
    put32(out, static_cast<uint32_t>(audio.sampleRate));
    put32(out, static_cast<uint32_t>(audio.sampleRate * audio.channels * 4));
    put16(out, static_cast<uint16_t>(audio.channels * 4));
    put16(out, 32);
    out += "data";
    put32(out, dataBytes);
    // The file interleaves: frame 0 of each channel, then frame 1.
    for (int i = 0; i < audio.frames(); ++i)
        for (int c = 0; c < audio.channels; ++c)
        {
            char bytes[4];
            std::memcpy(bytes, &audio.samples[static_cast<size_t>(c)][static_cast<size_t>(i)], 4);
            out.append(bytes, 4);
        }
    std::ofstream file(path, std::ios::binary);
    file << out;
    return static_cast<bool>(file);
}

inline uint32_t get32(const std::string& in, size_t at)
{
    uint32_t value = 0;
    // Starts at the highest byte; the unsigned cast stops bytes from 0x80 up from sign-extending
    // into the others.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    return value;
}

// Reads a 32-bit float WAV (plain or extensible format chunk); an empty
// result (no channels) means the file was not one.
inline Audio read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Audio audio;
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0)
        return audio;

    int bits = 0;
    for (size_t at = 12; at + 8 <= in.size();)
    {
        const auto id = in.substr(at, 4);
        const auto size = get32(in, at + 4);
        const auto body = at + 8;
        if (id == "fmt ")
        {
            audio.channels = static_cast<unsigned char>(in[body + 2]);
            audio.sampleRate = static_cast<int>(get32(in, body + 4));
            bits = static_cast<unsigned char>(in[body + 14]);
        }
        else if (id == "data" && bits == 32 && audio.channels > 0)
        {
            // Stereo frames take 8 bytes, so 800 bytes give 100 frames.
            const size_t frames = size / (4u * static_cast<size_t>(audio.channels));
            audio.samples.assign(static_cast<size_t>(audio.channels), std::vector<float>(frames));
            for (size_t i = 0; i < frames; ++i)
                for (size_t c = 0; c < static_cast<size_t>(audio.channels); ++c)
                    std::memcpy(
                        &audio.samples[c][i],
                        in.data() + body + 4 * (i * static_cast<size_t>(audio.channels) + c), 4);
            return audio;
        }
        // Chunks start on even offsets: a size of 5 skips 6 bytes.
        at = body + size + (size & 1u);
    }
    // A fresh value, since a format chunk may already have set the channels in `audio`.
    return {};
}
} // namespace float_wav
