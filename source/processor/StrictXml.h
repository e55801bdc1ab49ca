#pragma once

#include <cstddef>

// True when text of this many bytes is well-formed UTF-8 and well-formed
// XML, strictly: JUCE's own parser is lenient, and on some malformed text it
// reads past the end or never returns, so only text that passes is given to
// it.
bool isSafeXmlText(const char* text, size_t sizeInBytes);
