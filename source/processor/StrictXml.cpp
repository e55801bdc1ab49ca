#include "StrictXml.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Well-formed UTF-8 up to the first zero byte or n bytes: no stray or missing
// continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF. JUCE's own check lets overlong forms through, and its parser then
// cuts names that contain them, so such text would not come back as it went in.
bool isWellFormedUtf8(const unsigned char* text, int n)
{
    int i = 0;
    while (i < n && text[i] != 0)
    {
        const unsigned char lead = text[i];
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (extra > n - i - 1)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = text[i + k];
            const bool inRange = k == 1 ? (next >= low && next <= high) : (next & 0xc0) == 0x80;
            if (!inRange)
                return false;
        }
        i += 1 + extra;
    }
    return true;
}
// Well-formed XML, strictly: one root element, properly nested and closed
// tags, quoted attributes given once each, references that are references;
// around the root only a declaration, comments and white space. JUCE's parser
// is lenient with text that is not, and some of it sends it into an endless
// loop or has it keep a repeated attribute (the tree then reads the first
// while a save writes the last). Depth is limited; state blobs are shallow.
// So is the number of attributes an element may have (a saved parameter has
// two): finding a repeated one costs the square of their number, and a
// crafted blob must not stall the host with it.
class XmlChecker
{
public:
    static constexpr size_t maximumAttributes = 8;

    XmlChecker(const char* text, size_t length) : at(text), end(text + length) {}

    bool isWellFormed() { return skipMisc() && element() && skipMisc() && at == end; }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameStart(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return std::isalpha(u) != 0 || c == '_' || c == ':' || u >= 0x80;
    }
    static bool isNameChar(char c)
    {
        return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' ||
               c == '.';
    }

    bool startsWith(const char* literal) const
    {
        const size_t n = std::strlen(literal);
        return static_cast<size_t>(end - at) >= n && std::memcmp(at, literal, n) == 0;
    }

    void skipSpace()
    {
        while (at < end && isSpace(*at))
            ++at;
    }

    enum class Markup
    {
        none,
        skipped,
        malformed
    };

    // Outside the root element, a comment or a processing instruction; in
    // content, a CDATA section. Either is skipped whole. (JUCE's parser loops
    // forever on a processing instruction followed by text inside an element;
    // state blobs have no comments or processing instructions there.)
    Markup skipMarkup(bool inContent)
    {
        const auto skipTo = [this](const char* closer)
        {
            for (; at < end; ++at)
                if (startsWith(closer))
                {
                    at += std::strlen(closer);
                    return Markup::skipped;
                }
            return Markup::malformed;
        };
        if (!inContent && startsWith("<!--"))
        {
            at += 4;
            for (; at < end; ++at)
                if (startsWith("--"))
                    return startsWith("-->") ? (at += 3, Markup::skipped) : Markup::malformed;
            return Markup::malformed;
        }
        if (inContent && startsWith("<![CDATA["))
        {
            at += 9;
            return skipTo("]]>");
        }
        if (!inContent && startsWith("<?"))
        {
            at += 2;
            std::string target;
            if (!name(target) || (at < end && !isSpace(*at) && !startsWith("?>")))
                return Markup::malformed;
            return skipTo("?>");
        }
        return Markup::none;
    }

    // White space, comments and declarations outside the root element.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            const auto markup = skipMarkup(false);
            if (markup != Markup::skipped)
                return markup == Markup::none;
        }
    }

    bool name(std::string& result)
    {
        if (at == end || !isNameStart(*at))
            return false;
        const char* start = at;
        while (at < end && isNameChar(*at))
            ++at;
        result.assign(start, at);
        return true;
    }

    // After an ampersand: a named, decimal or hexadecimal reference.
    bool reference()
    {
        ++at;
        const char* start = at;
        if (at < end && *at == '#')
        {
            ++at;
            const bool hex = at < end && *at == 'x';
            at += hex ? 1 : 0;
            const char* digits = at;
            while (at < end && (hex ? std::isxdigit(static_cast<unsigned char>(*at))
                                    : std::isdigit(static_cast<unsigned char>(*at))) != 0)
                ++at;
            if (at == digits || at - digits > 8)
                return false;
        }
        else
        {
            std::string ignored;
            if (!name(ignored))
                return false;
        }
        return at < end && *at++ == ';' && at - start > 1;
    }

    bool attributes(bool& selfClosing)
    {
        std::vector<std::string> seen;
        for (;;)
        {
            const bool spaced = at < end && isSpace(*at);
            skipSpace();
            if (startsWith("/>") || startsWith(">"))
            {
                selfClosing = *at == '/';
                at += selfClosing ? 2 : 1;
                return true;
            }
            std::string attribute;
            if (!spaced || seen.size() == maximumAttributes || !name(attribute) ||
                std::find(seen.begin(), seen.end(), attribute) != seen.end())
                return false;
            seen.push_back(attribute);
            skipSpace();
            if (at == end || *at++ != '=')
                return false;
            skipSpace();
            if (at == end || (*at != '"' && *at != '\''))
                return false;
            const char quote = *at++;
            while (at < end && *at != quote)
                if (*at == '<' || (*at == '&' ? !reference() : (++at, false)))
                    return false;
            if (at == end)
                return false;
            ++at;
        }
    }

    bool element()
    {
        std::vector<std::string> open;
        do
        {
            if (at == end || *at != '<')
                return false;
            ++at;
            std::string tag;
            bool selfClosing = false;
            if (!name(tag) || !attributes(selfClosing))
                return false;
            if (!selfClosing)
            {
                if (open.size() >= maximumDepth)
                    return false;
                open.push_back(tag);
            }

            // Content up to the next child element or closing tag.
            while (!open.empty())
            {
                while (at < end && *at != '<')
                    if (*at == '&' ? !reference() : (++at, false))
                        return false;
                if (at == end)
                    return false;
                if (const auto markup = skipMarkup(true); markup != Markup::none)
                {
                    if (markup == Markup::malformed)
                        return false;
                }
                else if (startsWith("</"))
                {
                    at += 2;
                    std::string closing;
                    if (!name(closing) || closing != open.back())
                        return false;
                    skipSpace();
                    if (at == end || *at++ != '>')
                        return false;
                    open.pop_back();
                }
                else
                    break; // a child element
            }
        } while (!open.empty());
        return true;
    }

    static constexpr size_t maximumDepth = 32;
    const char* at;
    const char* const end;
};
} // namespace

bool isSafeXmlText(const char* text, size_t sizeInBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (sizeInBytes > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        std::find(bytes, bytes + sizeInBytes, 0) != bytes + sizeInBytes ||
        !isWellFormedUtf8(bytes, static_cast<int>(sizeInBytes)))
        return false;
    return XmlChecker(text, sizeInBytes).isWellFormed();
}
