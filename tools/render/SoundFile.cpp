/*
 * Reads and writes sound files through libsndfile, which wants interleaved frames where the
 * callers hold one buffer per channel. For writing, outputFormatFor turns a name and bit depth
 * into a format and create opens it; write then interleaves, resamples if the codec does not carry
 * the rate, rounds to dithered integers where asked, and hands the frames on, down to a
 * CheckedFile. Whether a file is complete is known from close, because the resampler and the
 * encoder hold data back until then.
 */
#include "SoundFile.h"

#include "CheckedFile.h"
#include "DeclaredLength.h"
#include "Interleave.h"
#include "SoxrDrain.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sndfile.h>
#include <soxr.h>
#include <unistd.h>

namespace
{
// Bytes per sample of an uncompressed encoding; 0 for the others.
int uncompressedBytes(int format)
{
    // Looks at the encoding and not at the container. Callers multiply by the channels, so stereo
    // at 24 bits gives 2 * 3 = 6 bytes a frame, and 0 means bytes cannot be turned into frames.
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// libmpg123, under libsndfile, writes its own notes on damaged MP3 frames
// (resyncs, skipped bytes) straight to the standard error, between the
// tool's one-line messages. While libsndfile reads, they go nowhere. Batch
// renders read on several threads: the first in sends the descriptor away,
// the last out brings it back.
class QuietStandardError
{
public:
    // With quiet false the guard does nothing. The descriptor belongs to the whole process, so
    // what other threads write to the standard error in the meantime is dropped too.
    explicit QuietStandardError(bool quiet) : active(quiet)
    {
        if (!active)
            return;
        const std::lock_guard<std::mutex> hold(lock);
        // When two reads overlap, the second takes depth from 1 to 2 and touches nothing. Were it
        // to redirect again, saved would become a copy of /dev/null and the real stream would be
        // lost.
        if (depth++ == 0)
        {
            saved = ::dup(STDERR_FILENO);
            const int nowhere = ::open("/dev/null", O_WRONLY);
            if (nowhere >= 0)
            {
                ::dup2(nowhere, STDERR_FILENO);
                ::close(nowhere);
            }
        }
    }

    ~QuietStandardError()
    {
        if (!active)
            return;
        const std::lock_guard<std::mutex> hold(lock);
        if (--depth == 0 && saved >= 0)
        {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    }

    // A copy's destructor would lower depth without its having been raised.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    bool active;
    // Static because the process has one standard error; lock guards both depth and saved.
    static inline std::mutex lock;
    static inline int depth = 0;
    static inline int saved = -1;
};

// With a null handle libsndfile tells why the last open failed.
juce::String lastError(SNDFILE* file)
{
    return juce::String(sf_strerror(file)).trim();
}

// libsndfile writes through these, so that every byte it hands on is
// checked (CheckedFile).
CheckedFile& disk(void* file)
{
    // The pointer is the one create gives to sf_open_virtual, so it must be a CheckedFile that
    // outlives the handle.
    return *static_cast<CheckedFile*>(file);
}

SF_VIRTUAL_IO checkedFileIo{
    [](void* file) -> sf_count_t { return disk(file).length(); },
    [](sf_count_t offset, int whence, void* file) -> sf_count_t
    { return disk(file).seek(offset, whence); },
    [](void* data, sf_count_t size, void* file) -> sf_count_t
    { return disk(file).read(data, size); },
    [](const void* data, sf_count_t size, void* file) -> sf_count_t
    { return disk(file).write(data, size); },
    [](void* file) -> sf_count_t { return disk(file).tell(); },
};

struct Extension
{
    const char* extensions;
    // The container, and for the lossy formats the codec too; for the rest outputFormatFor adds
    // the sample encoding.
    int major;
    const char* name;
    bool lossy;
    // The only rates the codec carries; none: any.
    std::initializer_list<int> rates;
};

// Rates must be listed in ascending order, as carriedRate searches them with lower_bound.
const Extension outputs[] = {
    {".wav", SF_FORMAT_WAV, "WAV", false, {}},
    {".rf64", SF_FORMAT_RF64, "RF64", false, {}},
    {".w64", SF_FORMAT_W64, "W64", false, {}},
    {".aif;.aiff", SF_FORMAT_AIFF, "AIFF", false, {}},
    {".flac", SF_FORMAT_FLAC, "FLAC", false, {}},
    {".ogg;.oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", true, {}},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Opus", true, {8000, 12000, 16000, 24000, 48000}},
    {".mp3",
     SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
     "MP3",
     true,
     {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}},
};
} // namespace

std::unique_ptr<SoundFileReader> SoundFileReader::open(const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName().toRawUTF8();
    // Quiet whatever the format, which is not known before the file is open. It lasts to the end
    // of the function and so covers the counting pass.
    const QuietStandardError quiet(true);
    SF_INFO info{};
    auto* handle = sf_open(path, SFM_READ, &info);
    if (handle != nullptr && info.frames == SF_COUNT_MAX && info.channels > 0)
    {
        // libsndfile could not tell the length (an Ogg stream may not say
        // it): the frames are counted once, and the file read again.
        std::vector<float> scratch(4096 * static_cast<size_t>(info.channels));
        sf_count_t counted = 0;
        for (sf_count_t got; (got = sf_readf_float(handle, scratch.data(), 4096)) > 0;)
            counted += got;
        sf_close(handle);
        handle = sf_open(path, SFM_READ, &info);
        // Set after the second open, which fills info afresh and would overwrite the count. If
        // that open failed, the null test below catches it.
        info.frames = counted;
    }
    if (handle == nullptr)
    {
        // Line breaks become spaces to keep the reason on one line; characters are swapped one for
        // one, hence two spaces.
        error = lastError(nullptr).replaceCharacters("\r\n", "  ");
        return nullptr;
    }
    std::unique_ptr<SoundFileReader> reader(
        new SoundFileReader(handle, info.channels, info.samplerate, info.frames));
    const auto major = info.format & SF_FORMAT_TYPEMASK;
    reader->estimated = major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
    reader->mpeg = major == SF_FORMAT_MPEG;
    const auto frameBytes = info.channels * uncompressedBytes(info.format);
    // The larger length is kept, so a file cut short still shows what it declared: 6,000,000 bytes
    // of stereo 24-bit are 1,000,000 frames, even if libsndfile reports 900,000. Testing
    // frameBytes also avoids a division by zero.
    if (const auto bytes = declaredAudioBytes(file); bytes.has_value() && frameBytes > 0)
        reader->claimed = std::max(reader->claimed, *bytes / frameBytes);
    return reader;
}

SoundFileReader::SoundFileReader(SNDFILE* f, int channels, double sampleRate, juce::int64 frames)
    : file(f), channelCount(channels), rate(sampleRate), frameCount(frames), claimed(frames)
{
}

SoundFileReader::~SoundFileReader()
{
    sf_close(file);
}

// Returns the frames that came, fewer than n at the end of the file. The buffer needs channelCount
// channels with room for n samples; samples past the returned count are left as they were.
int SoundFileReader::read(juce::AudioBuffer<float>& buffer, int n)
{
    interleaved.resize(static_cast<size_t>(n) * static_cast<size_t>(channelCount));
    const QuietStandardError quiet(mpeg);
    const auto got = static_cast<int>(sf_readf_float(file, interleaved.data(), n));
    framesRead += got;
    for (int channel = 0; channel < channelCount; ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < got; ++i)
            samples[i] = interleaved[static_cast<size_t>(i * channelCount + channel)];
    }
    return got;
}

bool SoundFileReader::rewind()
{
    // A damaged file may not seek at all: where nothing was read yet, the
    // render still reaches the damage and says what it is.
    if (framesRead == 0)
        return true;
    framesRead = 0;
    const QuietStandardError quiet(mpeg);
    return sf_seek(file, 0, SEEK_SET) == 0;
}

// A format of 0 means an unknown extension. An error can also come with a non-zero format, as for
// a bit depth given to MP3, so a caller that means to write must test error.
OutputFormat outputFormatFor(const juce::File& file, int bits)
{
    const auto extension = file.getFileExtension().toLowerCase();
    for (const auto& output : outputs)
    {
        if (!juce::StringArray::fromTokens(output.extensions, ";", "").contains(extension))
            continue;
        OutputFormat chosen{output.major, output.name, {}, std::vector<int>(output.rates), 0,
                            output.lossy};
        if (output.lossy)
        {
            if (bits != 0)
                chosen.error = chosen.name + " has no bit depth; leave out --bits";
            return chosen;
        }
        const bool wavFamily = output.major != SF_FORMAT_AIFF && output.major != SF_FORMAT_FLAC;
        switch (bits != 0 ? bits : (wavFamily ? 32 : 24))
        {
        case 16:
            chosen.format |= SF_FORMAT_PCM_16;
            chosen.integerBits = 16;
            break;
        case 24:
            chosen.format |= SF_FORMAT_PCM_24;
            chosen.integerBits = 24;
            break;
        // Reached with 32, asked for or by default. integerBits stays 0, which makes the writer
        // pass floats on without rounding or dither.
        default:
            if (output.major == SF_FORMAT_FLAC)
                chosen.error = "FLAC cannot be written at 32 bits; use 16 or 24";
            chosen.format |= SF_FORMAT_FLOAT;
        }
        return chosen;
    }
    return {0,
            {},
            "cannot write '" + file.getFileName() +
                "': use a .wav, .rf64, .w64, .aif, .aiff, .flac, .ogg, .opus or .mp3 name"};
}

int carriedRate(const OutputFormat& format, double sampleRate)
{
    const auto rate = static_cast<int>(sampleRate);
    if (format.rates.empty() ||
        std::find(format.rates.begin(), format.rates.end(), rate) != format.rates.end())
        return rate;
    // The next rate up, which keeps the signal's whole band, or else the highest: Opus at 44100
    // goes to 48000, and so does MP3 at 96000.
    const auto above = std::lower_bound(format.rates.begin(), format.rates.end(), rate);
    return above != format.rates.end() ? *above : format.rates.back();
}

void SoundFileWriter::DeleteResampler::operator()(soxr* state) const
{
    soxr_delete(state);
}

std::unique_ptr<SoundFileWriter> SoundFileWriter::create(const juce::File& file,
                                                         const OutputFormat& format,
                                                         const WriteRequest& request,
                                                         juce::String& error)
{
    const auto channels = request.channels;
    SF_INFO info{};
    // A rate the codec carries, so that libsndfile's MP3 writer never refuses
    // one (it leaks its encoder when it does).
    info.samplerate = carriedRate(format, request.sampleRate);
    info.channels = channels;
    info.format = format.format;
    // A WAV file's sizes are 32-bit: past 4 GB of audio it becomes RF64 (a
    // small file stays plain WAV, which every reader knows and which, unlike
    // RF64, carries no time stamp that would make two renders differ).
    constexpr juce::int64 wavLimit = 0xffffffffLL - (1 << 20);
    // Stereo float takes 8 bytes a frame, so RF64 starts above 4293918719 / 8 = 536739839 frames,
    // about 3.1 hours at 48 kHz. The limit stays 1 MiB under the 32-bit maximum because the size
    // field counts more than the audio. The choice rests on request.frames, as it comes before any
    // audio.
    if ((format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
        request.frames > wavLimit / std::max(1, channels * uncompressedBytes(format.format)))
        info.format = SF_FORMAT_RF64 | (format.format & SF_FORMAT_SUBMASK);
    // libsndfile keeps the bare pointer while the handle is open. Moving the unique_ptr into the
    // writer later leaves the object at its address.
    auto target = std::make_unique<CheckedFile>(file);
    auto* handle = target->failed()
                       ? nullptr
                       : sf_open_virtual(&checkedFileIo, SFM_WRITE, &info, target.get());
    if (handle == nullptr)
    {
        error = "cannot write '" + request.name + "' as " + format.name + ": " +
                (target->failed() ? target->failure() : lastError(nullptr));
        return nullptr;
    }
    // The PEAK chunk carries a time stamp, so equal renders would differ; it must be turned off
    // before the first frame is written.
    sf_command(handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (request.quality.has_value())
    {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command(handle, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
        // Scales 0..10 to the 0..1 libsndfile expects: 7.5 becomes 0.75.
        double quality = *request.quality / 10.0;
        sf_command(handle, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    std::unique_ptr<SoundFileWriter> writer(
        new SoundFileWriter(handle, channels, format.integerBits, request.dither));
    writer->disk = std::move(target);
    writer->name = request.name;
    if (info.samplerate != static_cast<int>(request.sampleRate))
    {
        const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto quality = soxr_quality_spec(SOXR_VHQ, 0);
        writer->ratio = info.samplerate / request.sampleRate;
        writer->resampler.reset(soxr_create(request.sampleRate, info.samplerate,
                                            static_cast<unsigned>(channels), nullptr, &io, &quality,
                                            nullptr));
        if (writer->resampler == nullptr)
        {
            error =
                "cannot resample to " + juce::String(info.samplerate) + " Hz for " + format.name;
            return nullptr;
        }
    }
    return writer;
}

SoundFileWriter::SoundFileWriter(SNDFILE* f, int channels, int integerBits, bool withDither)
    : file(f), channelCount(channels), bits(integerBits), dither(withDither && integerBits > 0)
{
}

// From 0 to 1 (xorshift64*: fast, and the same on every machine).
double SoundFileWriter::uniform()
{
    // The state must not be 0, since shifts and xors would leave it 0 for good.
    noise ^= noise >> 12;
    noise ^= noise << 25;
    noise ^= noise >> 27;
    // Keeps the top 53 bits and divides by 2 to the 53rd, so 0 can come up but 1 cannot.
    return static_cast<double>((noise * 0x2545f4914f6cdd1dULL) >> 11) / 9007199254740992.0;
}

// The sample in steps of the integer format, placed in the top bits of an
// int as libsndfile takes it (it then drops the low bits, which are zero).
int SoundFileWriter::quantised(float sample)
{
    const double steps = std::ldexp(1.0, bits - 1);
    double value = static_cast<double>(sample) * steps;
    // The difference of two uniform numbers lies within one step either way, averages 0 and has
    // the triangular spread of TPDF dither.
    if (dither)
        value += uniform() - uniform();
    // Clamped last, as dither and rounding can both pass the end. At 16 bits 1.0 gives step 32768
    // and is held to 32767, while -1.0 gives -32768, which fits.
    const auto step = std::clamp(std::nearbyint(value), -steps, steps - 1.0);
    return static_cast<int>(step) * (1 << (32 - bits));
}

// The result of close is dropped here, so whoever needs it must call close first.
SoundFileWriter::~SoundFileWriter()
{
    close();
}

bool SoundFileWriter::write(const juce::AudioBuffer<float>& buffer, int start, int n)
{
    interleave(buffer, start, n, interleaved);
    if (resampler == nullptr)
        return writeFrames(interleaved.data(), static_cast<size_t>(n));
    // 512 frames from 44100 to 48000 come to 557.3, so 558 places, and 64 more for frames the
    // resampler held back earlier.
    const auto room = static_cast<size_t>(std::ceil(n * ratio)) + 64;
    resampled.resize(room * static_cast<size_t>(channelCount));
    // soxr may take less than it is offered, so the rest is offered again from frame done. A pass
    // that neither takes nor makes anything ends the loop, which would otherwise spin.
    for (size_t done = 0; done < static_cast<size_t>(n);)
    {
        size_t used = 0, made = 0;
        soxr_process(resampler.get(), interleaved.data() + done * static_cast<size_t>(channelCount),
                     static_cast<size_t>(n) - done, &used, resampled.data(), room, &made);
        if (!writeFrames(resampled.data(), made))
            return false;
        if (used == 0 && made == 0)
            break;
        done += used;
    }
    return true;
}

juce::String SoundFileWriter::failure() const
{
    return "writing '" + name + "' failed: " + (disk->failed() ? disk->failure() : lastError(file));
}

bool SoundFileWriter::writeFrames(const float* frames, size_t n)
{
    const auto count = n * static_cast<size_t>(channelCount);
    const auto length = static_cast<sf_count_t>(n);
    // bits is 0 for float files and for the lossy codecs, which are given floats. The disk is
    // asked as well as the count, since an encoder can accept frames it has not yet written.
    if (bits == 0)
        return sf_writef_float(file, frames, length) == length && !disk->failed();
    integers.resize(count);
    for (size_t i = 0; i < count; ++i)
        integers[i] = quantised(frames[i]);
    return sf_writef_int(file, integers.data(), length) == length && !disk->failed();
}

bool SoundFileWriter::close()
{
    // Already closed. The earlier outcome is not remembered, so the first call's result is the one
    // that counts.
    if (file == nullptr)
        return true;
    // The resampler's last frames, still in its filter.
    bool flushed = true;
    if (resampler != nullptr)
    {
        // Must run while the handle is open; the frames go through writeFrames and so are rounded
        // like the rest.
        flushed = drainResampler(resampler.get(), channelCount, resampled,
                                 [this](const float* frames, size_t n)
                                 { return writeFrames(frames, n); });
        resampler.reset();
    }
    // sf_error has to be read before sf_close ends the handle. The outcomes are kept apart and
    // joined at the end, so an early failure does not skip closing the handle or finishing the
    // disk file.
    const bool ok = flushed && sf_error(file) == SF_ERR_NO_ERROR;
    const bool closed = sf_close(file) == 0;
    file = nullptr;
    // The encoder's last bytes are written on closing: only now is the
    // whole file known to be on the disk.
    const bool onDisk = disk->finish();
    return ok && closed && onDisk;
}
