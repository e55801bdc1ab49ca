#include "AudioFileGuard.h"

#include <algorithm>
#include <cstring>

ChunkScan scanChunks(const juce::File& file)
{
    ChunkScan scan;
    juce::FileInputStream in(file);
    char form[4] = {};
    if (!in.openedOk() || in.read(form, 4) != 4)
        return scan;
    const bool riff = std::memcmp(form, "RIFF", 4) == 0 || std::memcmp(form, "RF64", 4) == 0;
    if (!riff && std::memcmp(form, "FORM", 4) != 0)
        return scan;
    in.setPosition(12);
    while (in.getNumBytesRemaining() >= 8)
    {
        const auto idPosition = in.getPosition();
        char id[4] = {};
        in.read(id, 4);
        const auto size = static_cast<juce::int64>(
            static_cast<juce::uint32>(riff ? in.readInt() : in.readIntBigEndian()));
        // Shown in a one-line message: anything unprintable becomes '?'.
        for (auto& c : id)
            c = c >= 0x20 && c < 0x7f ? c : '?';
        const juce::String name(id, 4);
        const auto start = in.getPosition();
        const auto held = std::min(size, in.getNumBytesRemaining());
        const bool audio = name == "data" || name == "SSND";
        if (size > held && !audio)
        {
            scan.damage = "its '" + name + "' chunk claims more bytes than the file holds";
            return scan;
        }
        if (riff && (name == "iXML" || name == "axml"))
            scan.xmlChunkIds.push_back(idPosition);
        if (!riff && (name == "MARK" || name == "COMT"))
        {
            // JUCE's reader takes the count from the next two bytes even when
            // the chunk is shorter, so a too-short chunk counts whatever follows.
            if (held < 2)
            {
                scan.damage = "its '" + name + "' chunk is too short to hold its count";
                return scan;
            }
            // Each marker or comment takes at least eight bytes after the count.
            const auto count = static_cast<juce::uint16>(in.readShortBigEndian());
            if (2 + 8 * static_cast<juce::int64>(count) > held)
            {
                scan.damage = "its '" + name + "' chunk counts more entries than it holds";
                return scan;
            }
        }
        // A streamed file's audio data may claim more than the file has; what
        // follows cannot be found.
        if (size > held)
            return scan;
        in.setPosition(start + size + (size & 1));
    }
    return scan;
}

GuardedStream::GuardedStream(const juce::File& file, std::vector<juce::int64> ids)
    : in(file), chunkIds(std::move(ids))
{
}

bool GuardedStream::setPosition(juce::int64 position)
{
    if (seeksRefused && position != in.getPosition())
        lost = true;
    return in.setPosition(lost ? in.getTotalLength() : position);
}

int GuardedStream::read(void* destination, int maxBytes)
{
    if (lost)
        return 0;
    const auto from = in.getPosition();
    const int got = in.read(destination, maxBytes);
    auto* bytes = static_cast<char*>(destination);
    for (const auto id : chunkIds)
        for (juce::int64 i = 0; i < 4; ++i)
            if (id + i >= from && id + i < from + got)
                bytes[id + i - from] = "JUNK"[i];
    return got;
}

GuardedReader openGuardedReader(const juce::File& file, juce::AudioFormatManager& formats)
{
    GuardedReader opened;
    const auto scan = scanChunks(file);
    opened.damage = scan.damage;
    if (opened.damage.isNotEmpty())
        return opened;
    for (int i = 0; i < formats.getNumKnownFormats() && opened.reader == nullptr; ++i)
        if (auto* format = formats.getKnownFormat(i); format->canHandleFile(file))
        {
            auto stream = std::make_unique<GuardedStream>(file, scan.xmlChunkIds);
            if (!stream->openedOk())
                continue;
            auto* guarded = stream.get();
            opened.reader.reset(format->createReaderFor(stream.release(), true));
            if (opened.reader != nullptr)
            {
                opened.stream = guarded;
                // JUCE's FLAC reader reads on without seeking while the
                // decoder keeps up, and seeks only when it delivered fewer
                // frames than asked: the audio broke off or is damaged.
                // libFLAC's seek in such a stream can search for minutes.
                if (readsFlac(*opened.reader))
                    guarded->refuseSeeks();
            }
        }
    return opened;
}

bool readsFlac(const juce::AudioFormatReader& reader)
{
    return reader.getFormatName().containsIgnoreCase("flac");
}

juce::int64 plausibleFrames(const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    if (readsFlac(reader))
        return fileBytes * 8192;
    const auto bytesPerFrame =
        static_cast<juce::int64>(reader.numChannels) * std::max(1u, reader.bitsPerSample / 8);
    return fileBytes / std::max<juce::int64>(1, bytesPerFrame);
}
