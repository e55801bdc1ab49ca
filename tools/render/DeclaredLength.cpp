/*
 * Finds the size of the audio data from the headers, without reading through the audio.
 * declaredAudioBytes tells the container from the first 40 bytes, then either takes the size from
 * a fixed place (RF64) or walks the chunks up to the one with the sound. A failed read, or a walk
 * that does not reach that chunk, ends in nullopt.
 */
#include "DeclaredLength.h"

#include <cstring>

namespace
{
constexpr int chunkLimit = 64; // a header with more is not one we know

// The last byte is the highest: 10 27 00 00 gives 0x2710, which is 10000.
juce::uint64 littleEndian(const unsigned char* bytes, int count)
{
    juce::uint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

juce::uint64 bigEndian(const unsigned char* bytes, int count)
{
    juce::uint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// True only when all the bytes came, so a walk stops at the end of the file.
bool read(juce::InputStream& in, juce::int64 at, unsigned char* into, int count)
{
    return in.setPosition(at) && in.read(into, count) == count;
}

std::optional<juce::int64> known(juce::uint64 size, juce::uint64 unknown)
{
    if (size == 0 || size == unknown)
        return std::nullopt;
    return static_cast<juce::int64>(size);
}

// RIFF and AIFF: four-letter ids, 32-bit sizes, chunks padded to even sizes.
std::optional<juce::int64> walkChunks(juce::InputStream& in, bool aiff)
{
    unsigned char header[16];
    // Chunks start after 12 bytes: the container's id, its size and the form type.
    for (juce::int64 at = 12, count = 0; count < chunkLimit && read(in, at, header, 8); ++count)
    {
        const auto size = aiff ? bigEndian(header + 4, 4) : littleEndian(header + 4, 4);
        if (!aiff && std::memcmp(header, "data", 4) == 0)
            return known(size, 0xffffffffu);
        if (aiff && std::memcmp(header, "SSND", 4) == 0)
        {
            // The sound data starts `offset` bytes after the chunk's own fields.
            if (size == 0 || size == 0xffffffffu || !read(in, at + 8, header + 8, 4))
                return std::nullopt;
            const auto offset = bigEndian(header + 8, 4);
            // The size counts 8 bytes of fields and the skipped offset too: 1008 with an offset of
            // 0 leaves 1000. The comparison keeps the unsigned subtraction from wrapping.
            return size >= 8 + offset ? std::optional<juce::int64>(size - 8 - offset)
                                      : std::nullopt;
        }
        // A size of 5 moves on by 14: the 8-byte header, the 5 bytes and one of padding.
        at += 8 + static_cast<juce::int64>(size) + static_cast<juce::int64>(size & 1);
    }
    return std::nullopt;
}

// W64: sixteen-byte ids, 64-bit sizes that count the chunk's own header,
// chunks aligned to eight bytes.
std::optional<juce::int64> walkW64(juce::InputStream& in)
{
    constexpr unsigned char dataId[16] = {'d',  'a',  't',  'a',  0xf3, 0xac, 0xd3, 0x11,
                                          0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a};
    unsigned char header[24];
    // Chunks start after 40 bytes: the 16-byte file id, the 8-byte size and the 16-byte wave id.
    for (juce::int64 at = 40, count = 0; count < chunkLimit && read(in, at, header, 24); ++count)
    {
        const auto size = littleEndian(header + 16, 8);
        if (std::memcmp(header, dataId, 16) == 0)
            return size > 24 && size != ~juce::uint64{0}
                       ? std::optional<juce::int64>(static_cast<juce::int64>(size - 24))
                       : std::nullopt;
        // A size of 0 would keep the walk in place, and a huge one would overflow the position.
        if (size < 24 || size > (juce::uint64{1} << 62))
            return std::nullopt;
        // Rounds up to a multiple of eight: 30 becomes 32, and 32 stays.
        at += static_cast<juce::int64>((size + 7) & ~juce::uint64{7});
    }
    return std::nullopt;
}
} // namespace

std::optional<juce::int64> declaredAudioBytes(const juce::File& file)
{
    juce::FileInputStream in(file);
    unsigned char start[40];
    if (!in.openedOk() || in.read(start, sizeof(start)) != static_cast<int>(sizeof(start)))
        return std::nullopt;
    if (std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WAVE", 4) == 0)
        return walkChunks(in, false);
    if (std::memcmp(start, "FORM", 4) == 0 &&
        (std::memcmp(start + 8, "AIFF", 4) == 0 || std::memcmp(start + 8, "AIFC", 4) == 0))
        return walkChunks(in, true);
    // RF64 keeps the real sizes in its first chunk, "ds64": the container's,
    // then the data's.
    if (std::memcmp(start, "RF64", 4) == 0 && std::memcmp(start + 12, "ds64", 4) == 0)
        return known(littleEndian(start + 28, 8), ~juce::uint64{0});
    constexpr unsigned char riffId[4] = {'r', 'i', 'f', 'f'};
    if (std::memcmp(start, riffId, 4) == 0 && std::memcmp(start + 24, "wave", 4) == 0)
        return walkW64(in);
    return std::nullopt;
}
