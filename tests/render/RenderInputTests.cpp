// Inputs and requests the render tool cannot use: refused with a one-line
// reason, nothing touched.

#include "render/RenderToolFixture.h"

#include <cmath>
#include <sys/stat.h>

using namespace render_tests;

// Files that tripped the readers the tool once used (found by fuzzing or by
// review): each is read as far as it is sound, or refused with a one-line
// reason before it can cost memory or time, and leaves no output behind.
TEST_F(RenderTool, DamagedFilesAreReadWhereSoundOrRefused)
{
    // Damaged WAV headers: a rate of 2 GHz, which no writer can represent; a
    // data size far beyond the file's, which once made the tool render
    // silence without end; a chunk claiming 4 GB, which a reader once tried
    // to allocate.
    const auto withPatchedHeader =
        [&](const char* name, const char* chunk, int offset, juce::uint32 value)
    {
        writeAudio(file(name), makeSignal(1, 100, constant(0.1f)), 48000.0, 16);
        juce::MemoryBlock bytes;
        file(name).loadFileAsData(bytes);
        const auto* begin = static_cast<const char*>(bytes.getData());
        const auto* end = begin + bytes.getSize();
        const auto at = std::search(begin, end, chunk, chunk + 4) - begin + offset;
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xff);
        file(name).replaceWithData(bytes.getData(), bytes.getSize());
    };
    withPatchedHeader("fast.wav", "fmt ", 12, 2000000000u);
    withPatchedHeader("endless.wav", "data", 4, 0x7fffff00u);
    // The size a streaming writer leaves when it cannot know the length.
    withPatchedHeader("streamed.wav", "data", 4, 0xffffffffu);
    withPatchedHeader("greedy.wav", "fmt ", 4, 0xfffffff0u);
    // The same after the audio data (found by fuzzing: a sampler chunk).
    writeAudio(file("greedy-after.wav"), makeSignal(1, 100, constant(0.1f)), 48000.0, 16);
    {
        juce::MemoryBlock bytes;
        file("greedy-after.wav").loadFileAsData(bytes);
        juce::MemoryOutputStream out(bytes, true);
        out.write("smpl", 4);
        out.writeInt(static_cast<int>(0xfffffff0u));
        out.writeInt(0);
        out.flush();
        file("greedy-after.wav").replaceWithData(bytes.getData(), bytes.getSize());
    }
    // AIFF marker and comment chunks counting 65,535 entries in a few bytes
    // (found by fuzzing the tool's earlier reader, which made a string for
    // each: over a second for 18 bytes, longer with every further chunk).
    const unsigned char countedComments[] = {
        'F', 'O', 'R', 'M', 0,    0,    0x12, 0x86, 'A',  'I', 'F', 'F', 'C', 'O', 'M',
        'T', 0,   0,   0,   0x12, 0xff, 0xff, 0x5f, 0x70, 0,   6,   'u', 'p', '@', 0,
        0,   'D', 0,   0xe, 0xac, 0,    0,    0,    'S',  'S', 'N', 'D', 0,   0,   2,
        0,   'R', 'I', 'F', 'F',  '$',  0,    0,    0,    'W', 0,   0};
    file("comments.aiff").replaceWithData(countedComments, sizeof(countedComments));
    writeAiffWithChunk(file("markers.aiff"), "MARK", {0xff, 0xff, 0, 1, 0, 0, 0, 0, 0, 0});
    // An empty comment chunk: the reader takes its count from the bytes after
    // it, here 65,280 (found by fuzzing).
    const unsigned char emptyComments[] = {'F',  'O', 'R', 'M', 0,   0,   0x12, 0x86, 'A', 'I',
                                           'F',  'F', 'C', 'O', 'M', 'T', 0,    0,    0,   0,
                                           0xff, 0,   0,   0,   0,   0,   0,    0,    0,   0};
    file("empty-comments.aiff").replaceWithData(emptyComments, sizeof(emptyComments));
    // An AIFF file of 7-bit samples: no whole byte per sample (the earlier
    // reader divided by it; found by fuzzing).
    const unsigned char sevenBits[] = {'F', 'O', 'R', 'M', 0,   0, 2,   0x86, 'A',  'I', 'F',
                                       'F', 'C', 'O', 'M', 'M', 0, 0,   0,    18,   0,   1,
                                       0,   0,   0,   8,   0,   7, '@', 0x0e, 0xac, 'D', 0,
                                       '^', 0,   0,   0,   0,   0, 0,   0xc9, 0xd2, 0};
    file("seven-bits.aiff").replaceWithData(sevenBits, sizeof(sevenBits));
    // An AIFF file whose frame count has its top bit set, negative when read
    // as a signed number: the tool once "rendered" no frames and succeeded
    // (found by fuzzing).
    auto negative = std::vector<unsigned char>(std::begin(sevenBits), std::end(sevenBits));
    negative[22] = 0xab; // frames 0xAB000064
    negative[25] = 0x64;
    negative[27] = 16; // 16-bit samples
    file("negative.aiff").replaceWithData(negative.data(), negative.size());
    // A FLAC file cut short, as by a broken download: a seek where its audio
    // breaks off can keep libFLAC searching a damaged stream for minutes
    // (found by fuzzing).
    writeAudio(file("cut.flac"), makeSignal(2, 20000, sine(300.0, 48000.0, 0.5f)), 48000.0, 16);
    {
        juce::MemoryBlock bytes;
        file("cut.flac").loadFileAsData(bytes);
        file("cut.flac").replaceWithData(bytes.getData(), bytes.getSize() / 2);
    }
    // Uncompressed files cut short, as by a broken download or a full disk:
    // libsndfile counts what is there, the header says what is missing.
    for (const char* name : {"cut.wav", "cut.aiff", "cut.w64", "cut.rf64"})
    {
        writeAudio(file(name), makeSignal(2, 20000, sine(300.0, 48000.0, 0.5f)), 48000.0, 24);
        juce::MemoryBlock bytes;
        file(name).loadFileAsData(bytes);
        file(name).replaceWithData(bytes.getData(), bytes.getSize() / 2);
    }
    // An MP3 file garbled in the middle: libmpg123 has notes of its own on
    // it, which stay off the terminal; the tool says what is wrong in one line.
    writeAudio(file("garbled.mp3"), makeSignal(2, 144000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    {
        juce::MemoryBlock bytes;
        file("garbled.mp3").loadFileAsData(bytes);
        for (size_t i = bytes.getSize() / 3; i < bytes.getSize() / 3 + 3000; ++i)
            bytes[i] = static_cast<char>((i * 37) & 0xff);
        file("garbled.mp3").replaceWithData(bytes.getData(), bytes.getSize());
    }
    // Metadata the tool never uses, well formed or not: AIFF markers and
    // comments that fit their chunks, and WAV XML chunks (some malformed text
    // once kept an XML parser from returning).
    writeAiffWithChunk(file("marker.aiff"), "MARK", {0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    writeAiffWithChunk(file("comment.aiff"), "COMT", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    writeAiffWithChunk(file("no-comments.aiff"), "COMT", {0, 0});
    const auto withXml = [&](const char* name, const char* id, const char* text)
    {
        writeAudio(file(name), makeSignal(1, 300, constant(0.1f)), 48000.0, 16);
        appendChunk(file(name), id, text, std::strlen(text));
    };
    withXml("endless-ixml.wav", "iXML", "<BWFXML><?x?>b</BWFXML>");
    withXml("endless-axml.wav", "axml", "<ebucore:ebuCoreMain><?x?>b</ebucore:ebuCoreMain>");
    withXml("fine-ixml.wav", "iXML", "<?xml version=\"1.0\"?><BWFXML><NOTE>ok</NOTE></BWFXML>");

    const struct
    {
        const char* name;
        int frames;         // read this long, when there is no reason
        const char* reason; // refused
    } cases[] = {
        {"fast.wav", 0, "supported are 8000 to 768000 Hz"},
        {"endless.wav", 0, "its audio breaks off at frame 100 of the"},
        {"streamed.wav", 100, nullptr},
        {"garbled.mp3", 0, "its audio breaks off at frame"},
        {"cut.wav", 0, "its audio breaks off at frame 99"},
        {"cut.aiff", 0, "its audio breaks off at frame 99"},
        {"cut.w64", 0, "its audio breaks off at frame 99"},
        {"cut.rf64", 0, "its audio breaks off at frame"},
        {"greedy.wav", 0, "Short 'fmt ' chunk"},
        {"greedy-after.wav", 100, nullptr},
        {"comments.aiff", 0, "as audio: Unspecified internal error"},
        {"markers.aiff", 100, nullptr},
        {"empty-comments.aiff", 0, "as audio: Channel count is zero"},
        {"cut.flac", 0, "its audio breaks off at frame"},
        {"seven-bits.aiff", 0, "as audio: File contains data in an unimplemented format"},
        {"negative.aiff", 0, "as audio: Unspecified internal error"},
        {"marker.aiff", 100, nullptr},
        {"comment.aiff", 100, nullptr},
        {"no-comments.aiff", 100, nullptr},
        {"endless-ixml.wav", 300, nullptr},
        {"endless-axml.wav", 300, nullptr},
        {"fine-ixml.wav", 300, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto output = file("out.wav");
        output.deleteFile();
        const auto result = run({path(c.name), "-o", output.getFullPathName(), "-q"});
        if (c.reason == nullptr)
        {
            ASSERT_EQ(result.exitCode, 0) << result.output;
            EXPECT_EQ(readAudio(output).getNumSamples(), c.frames);
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.reason)) << result.output;
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << "one line: " << result.output;
        EXPECT_FALSE(output.exists());
    }
}

namespace
{
// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, unreflected.
juce::uint32 oggChecksum(const juce::uint8* bytes, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<juce::uint32>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}
} // namespace

// A lossy stream's stated length is its decoder's estimate (Vorbis takes it
// from the last page's granule position), which real files overstate by a
// little: the decoded audio is the length, rendered whole and without a
// word; a stream that ends far short of it is damaged.
TEST_F(RenderTool, ALossyStreamIsAsLongAsItsDecodedAudio)
{
    // Ogg Vorbis as libsndfile writes it (through the tool), its last page
    // then claiming more.
    writeAudio(file("tone.wav"), makeSignal(2, 144000, sine(440.0, 48000.0, 0.5f)), 48000.0);
    const auto made = run({path("tone.wav"), "-o", path("tone.ogg"), "-q"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const auto withLastGranuleAhead = [&](const char* name, juce::int64 ahead)
    {
        ASSERT_TRUE(file("tone.ogg").copyFileTo(file(name)));
        juce::MemoryBlock bytes;
        file(name).loadFileAsData(bytes);
        auto* data = static_cast<juce::uint8*>(bytes.getData());
        size_t last = 0;
        for (size_t at = 0; at + 27 <= bytes.getSize();)
        {
            ASSERT_EQ(std::memcmp(data + at, "OggS", 4), 0);
            last = at;
            const size_t segments = data[at + 26];
            size_t body = 0;
            for (size_t i = 0; i < segments; ++i)
                body += data[at + 27 + i];
            at += 27 + segments + body;
        }
        juce::int64 granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | data[last + 6 + static_cast<size_t>(i)];
        granule += ahead;
        for (int i = 0; i < 8; ++i)
            data[last + 6 + static_cast<size_t>(i)] = static_cast<juce::uint8>(granule >> (8 * i));
        std::memset(data + last + 22, 0, 4);
        const auto crc = oggChecksum(data + last, bytes.getSize() - last);
        for (int i = 0; i < 4; ++i)
            data[last + 22 + static_cast<size_t>(i)] = static_cast<juce::uint8>(crc >> (8 * i));
        file(name).replaceWithData(bytes.getData(), bytes.getSize());
    };
    withLastGranuleAhead("overstated.ogg", 2000);
    withLastGranuleAhead("broken.ogg", 48000);

    const auto out = file("out.wav");
    auto result = run({path("overstated.ogg"), "-o", out.getFullPathName(), "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.output.contains("damaged")) << result.output;
    const auto frames = readAudio(out).getNumSamples();
    EXPECT_GE(frames, 144000);
    EXPECT_LT(frames, 146000) << "what was decoded, not what the page claims";

    out.deleteFile();
    result = run({path("broken.ogg"), "-o", out.getFullPathName(), "-q"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.contains("of the 192000 it claims")) << result.output;
    EXPECT_FALSE(out.exists());
}

TEST_F(RenderTool, BadRequestsSayWhatIsWrongAndTouchNothing)
{
    writeAudio(file("in.wav"), makeSignal(2, 1000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    writeAudio(file("three.wav"), makeSignal(3, 1000, sine(300.0, 48000.0, 0.5f)), 48000.0);
    file("notes.wav").replaceWithText("these are not samples");
    ASSERT_TRUE(file("empty.wav").create());
    writeAudio(file("silent.wav"), makeSignal(2, 48000, constant(0.0f)), 48000.0);
    file("existing.wav").replaceWithText("keep me");
    // A file no one may write, which root (whom the system lets write
    // anything) is held to as well.
    file("read-only.wav").replaceWithText("keep me too");
    ASSERT_EQ(::chmod(path("read-only.wav").toRawUTF8(), 0444), 0);
    writeAudio(file("no-frames.wav"), makeSignal(2, 0, constant(0.0f)), 48000.0);
    // A pipe (no one writes into it: it is only looked at) and a device.
    ASSERT_EQ(::mkfifo(path("pipe.wav").toRawUTF8(), 0644), 0);
    writeAudio(file("dynamic.wav"), makeSignal(2, 48000 * 5, loudThenQuiet), 48000.0);
    file("bad.state").replaceWithText("not a state");
    {
        // A saved state holding a value that is not a number: malformed whole.
        QuorvelAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(),
                                                          static_cast<int>(state.getSize()));
        ASSERT_NE(xml, nullptr);
        xml->getChildByAttribute("id", "clip")->setAttribute("value", "nan");
        juce::MemoryBlock damaged;
        juce::AudioProcessor::copyXmlToBinary(*xml, damaged);
        file("nan.state").replaceWithData(damaged.getData(), damaged.getSize());
    }
    juce::MemoryBlock inputBefore;
    file("in.wav").loadFileAsData(inputBefore);
    const auto filesBefore = filesInFolder();

    const auto in = path("in.wav");
    const auto existing = path("existing.wav");
    const auto out = path("out.wav");
    const auto nowhere = path("nowhere");
    ASSERT_TRUE(file("a-folder").createDirectory());
    writeAudio(file("a-folder/in.flac"), makeSignal(1, 100, constant(0.1f)), 48000.0, 16);
    // Exit 1 for an input the tool cannot use, 2 for a request it cannot
    // carry out; either way before any audio is written.
    const struct
    {
        juce::StringArray arguments;
        juce::String reason;
        int code;
    } cases[] = {
        {{path("missing.wav"), "-o", existing}, "no such input file", 1},
        {{path("a-folder"), "-o", out}, "is a folder, not an audio file", 1},
        {{path("notes.wav"), "-o", existing}, "as audio: Format not recognised", 1},
        {{path("three.wav"), "-o", existing}, "only mono and stereo", 1},
        {{path("empty.wav"), "-o", existing}, "empty.wav' is empty", 1},
        {{path("pipe.wav"), "-o", out},
         "pipe.wav' is a pipe or a device, not a file: a render reads its input more than once",
         1},
        {{"/dev/zero", "-o", out}, "'/dev/zero' is a pipe or a device, not a file", 1},
        {{in, "-o", path("read-only.wav")},
         "cannot write the output '" + path("read-only.wav") + "': it is read-only",
         2},
        {{in, "-o", out, "--save-state", path("read-only.wav")}, "cannot write the state '", 2},
        {{path("dynamic.wav"), "-o", out, "-q", "--target-lufs", "-70"},
         "-70.0 LUFS cannot be reached within 0.1 LU: the nearest the render gives is -69.",
         1},
        {{path("silent.wav"), "-o", existing, "--target-lufs", "-14", "-q"},
         "the output has no loudness to measure",
         1},
        {{in, "-o", existing, "--set", "drive=3"}, "unknown parameter 'drive'", 2},
        {{in, "-o", existing, "--set", "clip=15.5"}, "must be from 0 to 15 dB", 2},
        {{in, "-o", existing, "--set", "input=-21"}, "must be from -20 to 20 dB", 2},
        {{in, "-o", existing, "--set", "clip=loud"}, "must be a number", 2},
        {{in, "-o", existing, "--set", "quality=maybe"}, "must be on or off", 2},
        {{in, "-o", existing, "--set", "clip"}, "expects ID=VALUE", 2},
        {{in, "-o", in}, "is the input", 2},
        {{in, "-o", folder.getFullPathName() + "/./in.wav"}, "is the input", 2},
        {{in, "-o", folder.getFullPathName() + "/"}, "is the input", 2},
        {{in, "-o", path("out.m4a")}, "use a .wav, .rf64, .w64, .aif, .aiff,", 2},
        {{in, "-o", path("out.flac"), "--bits", "32"}, "FLAC cannot be written at 32 bits", 2},
        {{in, "-o", path("out.ogg"), "--bits", "16"}, "Ogg Vorbis has no bit depth", 2},
        {{in, "-o", path("out.flac"), "--quality", "5"},
         "FLAC is lossless; --quality is for Ogg, Opus and MP3",
         2},
        {{in, "-o", path("out.mp3"), "--quality", "11"},
         "--quality expects a number from 0 to 10",
         2},
        {{in, "-o", nowhere + "/x.wav"}, "': there is no folder '" + nowhere, 2},
        {{in, "-o", out, "--plot", nowhere + "/p.png"}, "cannot write the plot '", 2},
        {{in, "-o", out, "--save-state", nowhere + "/s.state"}, "cannot write the state '", 2},
        {{in, "-o", existing, "--block", "0"}, "--block expects a whole number", 2},
        {{in, "-o", existing, "--block", "12x"}, "--block expects a whole number", 2},
        {{in, "-o", existing, "--dither", "maybe"}, "--dither expects none or tpdf", 2},
        {{in, "-o", existing, "--format", "flac"}, "--format names the outputs' format in a", 2},
        {{in, "-o", nowhere + "/", "--format", "m4a"}, "--format expects wav, rf64", 2},
        {{in, path("a-folder/in.flac"), "-o", nowhere, "--format", "mp3"},
         "two inputs would render to the same name 'in.mp3'",
         2},
        {{in, "-o", existing, "--load-state", path("bad.state")},
         "is not a saved plug-in state",
         1},
        {{in, "-o", existing, "--load-state", path("nan.state")},
         "is not a saved plug-in state",
         1},
        {{in, "-o", existing, "--load-state", path("none.state")}, "cannot read state file", 1},
        {{in, "-o", existing, "--frobnicate"}, "unknown option '--frobnicate'", 2},
        {{in, "-o", existing, "--preset", "Loud"}, "--preset expects a factory preset's name", 2},
        {{in, in, "-o", existing}, "several inputs render into a folder, and", 2},
        {{in, in, "-o", path("folder")}, "two inputs would render to the same name 'in.wav'", 2},
        {{in, "-o"}, "needs a value", 2},
        // No frames: the same answer whatever the output's format.
        {{path("no-frames.wav"), "-o", path("e.wav")},
         "'no-frames.wav' holds no audio (0 frames): there is nothing to render",
         1},
        {{path("no-frames.wav"), "-o", path("e.flac")},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
        {{path("no-frames.wav"), "-o", path("e.ogg")},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
        {{path("no-frames.wav"), "-o", path("e.opus")},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
        {{path("no-frames.wav"), "-o", path("e.mp3")},
         "'no-frames.wav' holds no audio (0 frames)",
         1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.code);
        EXPECT_TRUE(result.output.startsWith("quorvel-render: error: ")) << result.output;
        EXPECT_TRUE(result.output.contains(c.reason)) << result.output;
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << "one line: " << result.output;

        juce::MemoryBlock inputAfter;
        file("in.wav").loadFileAsData(inputAfter);
        EXPECT_EQ(inputAfter, inputBefore);
        EXPECT_EQ(file("existing.wav").loadFileAsString(), "keep me");
        EXPECT_EQ(file("read-only.wav").loadFileAsString(), "keep me too");
        EXPECT_EQ(filesInFolder(), filesBefore);
        EXPECT_FALSE(file("nowhere").exists());
    }
}
