#pragma once

#include "TestHelpers.h"

#include <cmath>
#include <csignal>
#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <sndfile.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

// What the render tool's tests share: the tool run as a user runs it, in a
// folder of its own, with audio written and read through the libraries
// (and the reference encoders) that users have.
namespace render_tests
{
using namespace testing_support;

struct RunResult
{
    int exitCode;
    juce::String output;
};

// A small file system for the tool to fill up: a tmpfs of its own where the
// tests may mount one (as root, as in CI), else a limit on the size of every
// file the tool writes, which fails its writes in the same way.
class SmallDisk
{
public:
    SmallDisk(const juce::File& where, size_t bytes) : folder(where)
    {
        const auto options = "size=" + std::to_string(bytes);
        mounted = ::mount("quorvel-test", folder.getFullPathName().toRawUTF8(), "tmpfs", 0,
                          options.c_str()) == 0;
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Fills the disk but for `room` bytes.
    void fillLeaving(size_t room)
    {
        left = room;
        if (!mounted)
            return;
        struct statvfs disk
        {
        };
        ASSERT_EQ(::statvfs(folder.getFullPathName().toRawUTF8(), &disk), 0);
        const auto available = static_cast<size_t>(disk.f_bavail) * disk.f_bsize;
        ASSERT_GE(available, room);
        juce::FileOutputStream filler(folder.getChildFile(".filler"));
        const std::vector<char> zeros(available - room);
        ASSERT_TRUE(filler.write(zeros.data(), zeros.size()));
    }

    void emptyFiller() const { folder.getChildFile(".filler").deleteFile(); }

    // The tool's command line as it must run to meet the full disk.
    juce::StringArray command(juce::StringArray toolCommand) const
    {
        if (mounted)
            return toolCommand;
        toolCommand.insert(0, "sh");
        toolCommand.insert(1, "-c");
        toolCommand.insert(2, "trap '' XFSZ; ulimit -f " + juce::String(left / 512) +
                                  "; exec \"$0\" \"$@\"");
        return toolCommand;
    }

private:
    juce::File folder;
    bool mounted = false;
    size_t left = 0;
};

// Program-like material at 48 kHz: a drum-like hit four times a second over
// a quiet tone, peaks about 16 dB above the loudness; and the same brighter
// (a 9 kHz tone over it), where the oversampled clip leaves fewer peaks
// between the samples and HQ may be chosen.
inline float hits(int, int i)
{
    const double t = i / 48000.0, hit = std::fmod(t, 0.25);
    return static_cast<float>(0.05 * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * t) +
                              0.9 * std::exp(-hit / 0.01) *
                                  std::sin(juce::MathConstants<double>::twoPi * 150.0 * hit));
}

inline float brightHits(int channel, int i)
{
    return hits(channel, i) +
           0.3f * static_cast<float>(
                      std::sin(juce::MathConstants<double>::twoPi * 9000.0 * i / 48000.0));
}

// A loud second of a 300 Hz tone, then quiet ones 34 dB down: near
// -70 LUFS the meter's absolute gate drops the quiet part.
inline float loudThenQuiet(int, int i)
{
    return (i < 48000 ? 0.5f : 0.01f) *
           static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 300.0 * i / 48000.0));
}

// A number in the tool's JSON summary.
inline double number(const juce::var& value)
{
    return static_cast<double>(value);
}

// Starts a program as a shell does: every signal as the system has it,
// none ignored that the test runner ignores.
inline int spawnAsFromAShell(pid_t& pid, const std::vector<char*>& argv)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int result = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result;
}

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("quorvel-render-test", "");
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    RunResult run(juce::StringArray arguments)
    {
        arguments.insert(0, QUORVEL_RENDER_TOOL);
        return runCommand(arguments);
    }

    // The tool's JSON summary of a run that must succeed.
    juce::var runForSummary(const juce::StringArray& arguments)
    {
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return juce::JSON::parse(result.output);
    }

    static RunResult runCommand(const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        EXPECT_TRUE(process.start(arguments));
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish(60000);
        return {static_cast<int>(process.getExitCode()), output};
    }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    juce::String path(const juce::String& name) const { return file(name).getFullPathName(); }

    // WAV and AIFF through JUCE's writers, FLAC and Ogg Vorbis through the
    // reference encoders, so the tool reads files no libsndfile made; Opus,
    // MP3, W64 and RF64 through libsndfile.
    void writeAudio(const juce::File& target, const juce::AudioBuffer<float>& audio, double rate,
                    int bits = 32)
    {
        target.deleteFile(); // JUCE's file streams append
        const auto extension = target.getFileExtension().toLowerCase();
        const std::map<juce::String, int> sndfileOnly{
            {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
            {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
            {".w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24},
            {".rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT}};
        if (const auto found = sndfileOnly.find(extension); found != sndfileOnly.end())
        {
            SF_INFO info{};
            info.samplerate = static_cast<int>(rate);
            info.channels = audio.getNumChannels();
            info.format = found->second;
            auto* out = sf_open(target.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
            ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
            std::vector<float> interleaved;
            for (int i = 0; i < audio.getNumSamples(); ++i)
                for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                    interleaved.push_back(audio.getSample(channel, i));
            EXPECT_EQ(sf_writef_float(out, interleaved.data(), audio.getNumSamples()),
                      audio.getNumSamples());
            sf_close(out);
            return;
        }
        // FLAC and Ogg Vorbis: a WAV through JUCE, encoded by the reference
        // encoders' own command-line tools.
        const std::map<juce::String, juce::String> encoders{
            {".flac", "flac --silent --force --no-padding --no-seektable -o"},
            {".ogg", "oggenc --quiet --quality 5 -o"}};
        const auto encoder = encoders.find(extension);
        const auto wavTarget =
            encoder == encoders.end() ? target : target.withFileExtension(".encoder-input.wav");
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension(wavTarget.getFileExtension());
        ASSERT_NE(format, nullptr);
        // The encoders take whole numbers: 24 bits where a lossy file gives none.
        const int wavBits = encoder == encoders.end() ? bits : (bits == 0 || bits > 24 ? 24 : bits);
        wavTarget.deleteFile();
        {
            std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
                wavTarget.createOutputStream().release(), rate,
                static_cast<unsigned>(audio.getNumChannels()), wavBits, {}, 0));
            ASSERT_NE(writer, nullptr);
            ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
        }
        if (encoder == encoders.end())
            return;
        const auto command = encoder->second + " " + target.getFullPathName().quoted() + " " +
                             wavTarget.getFullPathName().quoted();
        ASSERT_EQ(std::system(command.toRawUTF8()), 0) << command;
        wavTarget.deleteFile();
    }

    // Any format the tool writes, through libsndfile.
    juce::AudioBuffer<float> readAudio(const juce::File& source, double* rate = nullptr)
    {
        SF_INFO info{};
        auto* in = sf_open(source.getFullPathName().toRawUTF8(), SFM_READ, &info);
        if (in == nullptr)
        {
            ADD_FAILURE() << "cannot read " << source.getFullPathName();
            return {};
        }
        std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
        const auto frames = static_cast<int>(sf_readf_float(in, interleaved.data(), info.frames));
        sf_close(in);
        juce::AudioBuffer<float> audio(info.channels, frames);
        for (int i = 0; i < frames; ++i)
            for (int channel = 0; channel < info.channels; ++channel)
                audio.setSample(channel, i,
                                interleaved[static_cast<size_t>(i * info.channels + channel)]);
        if (rate != nullptr)
            *rate = info.samplerate;
        return audio;
    }

    // Appends one chunk to a WAV or AIFF file and keeps its container's size
    // right (little-endian sizes in WAV, big-endian in AIFF).
    static void appendChunk(const juce::File& target, const char* id, const void* payload,
                            size_t size)
    {
        const bool bigEndian = target.hasFileExtension("aif;aiff");
        juce::MemoryBlock bytes;
        target.loadFileAsData(bytes);
        juce::MemoryOutputStream out(bytes, true);
        out.write(id, 4);
        if (bigEndian)
            out.writeIntBigEndian(static_cast<int>(size));
        else
            out.writeInt(static_cast<int>(size));
        out.write(payload, size);
        if (size % 2 != 0)
            out.writeByte(0);
        out.flush();
        const auto containerSize = static_cast<juce::uint32>(bytes.getSize() - 8);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(4 + i)] =
                static_cast<char>((containerSize >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xff);
        target.replaceWithData(bytes.getData(), bytes.getSize());
    }

    // A short stereo AIFF with one more chunk after its audio.
    void writeAiffWithChunk(const juce::File& target, const char* id,
                            std::initializer_list<juce::uint8> payload)
    {
        writeAudio(target, makeSignal(2, 100, constant(0.1f)), 48000.0, 16);
        appendChunk(target, id, payload.begin(), payload.size());
    }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles(juce::File::findFiles, false))
            names.add(entry.getFileName());
        names.sort(false);
        return names;
    }

    juce::File folder;
};

// The band-limited signal through the samples at `t` (in samples): a sinc
// under a Blackman window 2 x 256 samples wide, for a reference that shares
// nothing with the tool's resampler.
inline double bandLimitedAt(const std::vector<float>& samples, double t)
{
    constexpr int half = 256;
    const int centre = static_cast<int>(std::floor(t));
    double sum = 0.0;
    for (int k = std::max(0, centre - half + 1);
         k <= std::min(static_cast<int>(samples.size()) - 1, centre + half); ++k)
    {
        const double x = t - k;
        const double sinc = x == 0.0 ? 1.0
                                     : std::sin(juce::MathConstants<double>::pi * x) /
                                           (juce::MathConstants<double>::pi * x);
        const double w = 0.42 + 0.5 * std::cos(juce::MathConstants<double>::pi * x / half) +
                         0.08 * std::cos(2.0 * juce::MathConstants<double>::pi * x / half);
        sum += samples[static_cast<size_t>(k)] * sinc * w;
    }
    return sum;
}

// The true peak in dB at 32 times the rate, looked for after every sample
// within 1 dB of the sample peak.
inline double referenceTruePeak(const std::vector<float>& samples)
{
    float samplePeak = 0.0f;
    for (const float sample : samples)
        samplePeak = std::max(samplePeak, std::abs(sample));
    double peak = samplePeak;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) >= samplePeak * 0.89f)
            for (int step = 1; step < 32; ++step)
                peak = std::max(peak, std::abs(bandLimitedAt(samples, i + step / 32.0)));
    return 20.0 * std::log10(peak);
}
} // namespace render_tests
