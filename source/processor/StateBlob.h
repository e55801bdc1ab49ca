#pragma once

#include <juce_core/juce_core.h>

// The XML inside a saved state blob (JUCE's binary XML: a magic number, the
// text's length, the text), or nothing when the blob is not one. Text that is
// not well-formed UTF-8 counts as not one (JUCE's XML parser reads past the
// end of such text, so a damaged project could otherwise crash its host), and
// so does text that is not well-formed XML (on some of it JUCE's parser never
// returns, so the host would hang), and so does a parameter value that is not
// a finite number.
std::unique_ptr<juce::XmlElement> readStateBlob(const void* data, int sizeInBytes);

// Whether the blob's header accounts for every one of its bytes: the header,
// the text it declares and the zero byte after it, as JUCE writes them.
bool isWholeStateBlob(const void* data, size_t sizeInBytes);
