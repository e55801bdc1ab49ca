#include "StateBlob.h"

#include "StrictXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace
{
// JUCE's header: a magic number, then the length of the text after it.
constexpr size_t headerBytes = 8;

size_t declaredTextLength(const void* data)
{
    return juce::ByteOrder::littleEndianInt(static_cast<const unsigned char*>(data) + 4);
}

// One value that is not a finite number makes the whole state malformed.
bool holdsOnlyFiniteValues(const juce::XmlElement& state)
{
    for (const auto* parameter : state.getChildWithTagNameIterator("PARAM"))
        if (parameter->hasAttribute("value") &&
            !std::isfinite(parameter->getDoubleAttribute("value")))
            return false;
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateBlob(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= static_cast<int>(headerBytes))
        return {};

    const auto available =
        std::min(static_cast<size_t>(sizeInBytes) - headerBytes, declaredTextLength(data));

    // JUCE reads the text up to its first zero byte.
    const auto* text = static_cast<const char*>(data) + headerBytes;
    const auto used = static_cast<size_t>(std::find(text, text + available, 0) - text);
    if (!isSafeXmlText(text, used))
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !holdsOnlyFiniteValues(*xml))
        return {};
    return xml;
}

bool isWholeStateBlob(const void* data, size_t sizeInBytes)
{
    return data != nullptr && sizeInBytes > headerBytes &&
           sizeInBytes == headerBytes + declaredTextLength(data) + 1;
}
