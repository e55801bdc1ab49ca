#include "StateBlob.h"

#include "StrictXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

std::unique_ptr<juce::XmlElement> readStateBlob(const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8; // magic number, then the text's length
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto textLength = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    const int available = juce::jmin(sizeInBytes - headerBytes, textLength);

    // JUCE reads the text up to its first zero byte.
    const auto* text = reinterpret_cast<const char*>(bytes + headerBytes);
    const auto length = static_cast<size_t>(std::max(available, 0));
    const auto used = static_cast<size_t>(std::find(text, text + length, 0) - text);
    if (!isSafeXmlText(text, used))
        return {};

    return juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
}

bool holdsOnlyFiniteValues(const juce::XmlElement& state)
{
    for (const auto* parameter : state.getChildWithTagNameIterator("PARAM"))
        if (parameter->hasAttribute("value") &&
            !std::isfinite(parameter->getDoubleAttribute("value")))
            return false;
    return true;
}

bool isWholeStateBlob(const void* data, size_t sizeInBytes)
{
    constexpr size_t headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes)
        return false;
    const auto textLength =
        juce::ByteOrder::littleEndianInt(static_cast<const unsigned char*>(data) + 4);
    return sizeInBytes == headerBytes + textLength + 1;
}
