#pragma once

// The render tool's own reading code, run in-process on files made from the
// fuzzer's bytes. Invariants: a clear error (non-zero code, a one-line
// message, no output file) or a complete render (code 0, an output that
// reads back with the input's length as the tool reads it).

#include "../../tools/render/Render.h"

#include <cstdio>
#include <cstdlib>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <sstream>

namespace render_fuzz
{
[[noreturn]] inline void broken(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The run's own folder in the temporary directory, gone when the run ends
// (a crash leaves it, with the files that crashed it).
inline juce::File workFolder()
{
    static const struct Folder
    {
        Folder() { file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
        const juce::File file =
            juce::File::getSpecialLocation(juce::File::tempDirectory)
                .getChildFile("quorvel-fuzz-" + juce::String(juce::Time::currentTimeMillis()) +
                              "-" + juce::String(juce::Random::getSystemRandom().nextInt()));
    } folder;
    return folder.file;
}

// The render's block size, in which the tool reads its input.
inline constexpr int renderBlockSize = 256;

inline void renderAndCheck(RenderOptions options, juce::int64 inputFrames)
{
    const auto output = workFolder().getChildFile("out.wav");
    output.deleteFile();
    options.output = output;
    options.quiet = true;
    options.blockSize = renderBlockSize;

    std::ostringstream out, err;
    const int code = runRender(options, out, err);
    if (code != 0)
    {
        if (output.exists())
            broken("a failed render left an output", err.str());
        const auto message = err.str();
        if (message.rfind("quorvel-render: error: ", 0) != 0 ||
            message.find('\n') != message.size() - 1)
            broken("a failed render gave no one-line error", message);
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(output));
    if (reader == nullptr)
        broken("a render reported success without a readable output", out.str());
    if (reader->lengthInSamples != inputFrames)
        broken("a render's output is not as long as its input",
               std::to_string(reader->lengthInSamples) + " frames out, " +
                   std::to_string(inputFrames) + " in");
}
} // namespace render_fuzz
