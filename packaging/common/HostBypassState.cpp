/*
 * Puts a trailer holding the bypass behind a processor's blob and finds it again from the end of
 * the bytes. append and split both take the private data from the same two prebuilt blocks, so
 * what one writes the other recognises byte for byte.
 */
#include "HostBypassState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstring>

namespace HostBypassState
{
namespace
{
constexpr const char* marker = "JUCEPrivateData";
constexpr size_t markerSize = 15;
constexpr size_t sizeField = sizeof(juce::int64);

// The private data as the wrapper writes it. Read back by comparing with
// the two forms it can take, never by parsing: a damaged project must not
// reach a value-tree reader that trusts its counts.
const juce::MemoryBlock& privateData(bool bypassed)
{
    // Built on the first call, once even if several threads arrive together; later calls only read
    // the finished blocks.
    static const auto forms = []
    {
        std::array<juce::MemoryBlock, 2> written;
        for (const bool on : {false, true})
        {
            juce::ValueTree tree(marker);
            tree.setProperty("Bypass", juce::var(on), nullptr);
            juce::MemoryOutputStream out(written[on ? 1 : 0], false);
            tree.writeToStream(out);
        }
        return written;
    }();
    return forms[bypassed ? 1 : 0];
}

juce::int64 readSize(const char* at)
{
    juce::int64 value = 0;
    // Copied rather than read through a pointer, as the field follows a blob of any length and may
    // be unaligned.
    std::memcpy(&value, at, sizeof(value));
    return static_cast<juce::int64>(
        juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint64>(value)));
}
} // namespace

void append(juce::MemoryBlock& state, bool bypassed)
{
    juce::MemoryOutputStream out(state, true);
    const auto& data = privateData(bypassed);
    out.writeInt64(0);
    out.write(data.getData(), data.getSize());
    out.writeInt64(static_cast<juce::int64>(data.getSize()));
    out.write(marker, markerSize);
}

std::optional<Parts> split(const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // The length is tested first, so that the subtraction cannot wrap below zero.
    if (size < markerSize || std::memcmp(bytes + size - markerSize, marker, markerSize) != 0)
        return Parts{size, false};
    if (size < markerSize + 2 * sizeField)
        return std::nullopt;
    const auto privateSize = readSize(bytes + size - markerSize - sizeField);
    const size_t room = size - markerSize - 2 * sizeField;
    if (privateSize < 0 || static_cast<juce::uint64>(privateSize) > room)
        return std::nullopt;
    // With 100 bytes in all and 20 of private data, room is 69 and the private data starts at 57;
    // the zero field fills 49 to 56, leaving a blob of 49 bytes. The bound by room keeps this
    // start at 8 or more, so the zero field read next lies inside the data.
    const size_t privateStart = size - markerSize - sizeField - static_cast<size_t>(privateSize);
    if (readSize(bytes + privateStart - sizeField) != 0)
        return std::nullopt;
    for (const bool bypassed : {false, true})
    {
        const auto& form = privateData(bypassed);
        // Equal sizes come first, so that memcmp stays within the private data.
        if (form.getSize() == static_cast<size_t>(privateSize) &&
            std::memcmp(form.getData(), bytes + privateStart, form.getSize()) == 0)
            return Parts{privateStart - sizeField, bypassed};
    }
    return std::nullopt;
}
} // namespace HostBypassState
