#include "RenderOptions.h"

#include "SoundFile.h"

#include "processor/ParameterInfo.h"

juce::String renderUsage()
{
    return juce::String(
               "usage: quorvel-render [options] [INPUT...]\n"
               "\n"
               "Renders INPUT (WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis, Opus or MP3;\n"
               "mono or stereo) through the plug-in.\n"
               "Without INPUT, renders a built-in demo signal. Several INPUTs render\n"
               "side by side into the folder -o names, each under its own name.\n"
               "\n"
               "options:\n"
               "  -o, --output FILE     where to write, in the format its extension names:\n"
               "                        .wav, .rf64, .w64, .aif/.aiff, .flac, .ogg,\n"
               "                        .opus or .mp3;\n"
               "                        default INPUT-quorvel.wav, or quorvel-demo.wav;\n"
               "                        a folder (one that exists, or a name ending in /,\n"
               "                        which is made) renders each input under its own\n"
               "                        name; several inputs need one\n"
               "  --format EXT          into a folder: write every output as EXT (wav,\n"
               "                        flac, mp3, ...) instead of its input's format\n"
               "  --set ID=VALUE        set a parameter in its own units, for example\n"
               "                        --set clip=7.5 --set quality=on (repeatable)\n"
               "                        ids: ") +
           parameterIds() +
           "\n"
           "  --block N             host block size in samples (1..65536, default 512)\n"
           "  --bits N              output bit depth: 16, 24 or 32 (float; not FLAC);\n"
           "                        default 32 for WAV, RF64 and W64, 24 for AIFF\n"
           "                        and FLAC; Ogg, Opus and MP3 take none\n"
           "  --quality Q           Ogg, Opus and MP3: variable bit rate of quality Q,\n"
           "                        0 (smallest) to 10 (best); MP3 and Opus at a rate\n"
           "                        their codecs do not carry are resampled\n"
           "  --dither none|tpdf    noise of one step either way before integer samples\n"
           "                        are rounded; default tpdf at 16 bits, none at 24\n"
           "  --load-state FILE     restore a saved plug-in state before rendering\n"
           "  --save-state FILE     save the plug-in state after rendering\n"
           "  --keep-latency        write the processed stream as it comes, late by the\n"
           "                        plug-in's latency (49 frames with HQ on); by default\n"
           "                        the output lines up with the input, as a DAW's export\n"
           "  --target-lufs X       reach X LUFS integrated, to within 0.1 LU: louder than\n"
           "                        the settings give by the clip amount (0 to 15 dB),\n"
           "                        quieter by trimming the output gain (--save-state\n"
           "                        keeps what was chosen)\n"
           "  --true-peak-max X     the output's true peak never exceeds X dBTP: alone, the\n"
           "                        output gain is trimmed; with --target-lufs, the least\n"
           "                        clip and a trim that give that loudness under X\n"
           "  --plot FILE.png       draw the input's and output's envelopes, the clip\n"
           "                        activity, the transfer line and the loudness figures\n"
           "  --json                print the summary as one JSON object\n"
           "  -q, --quiet           no progress bar\n"
           "  -h, --help            this text\n";
}

namespace
{
bool parseWholeNumber(const juce::String& text, int low, int high, int& result)
{
    if (text.isEmpty() || !text.containsOnly("0123456789"))
        return false;
    const auto value = text.getLargeIntValue();
    if (value < low || value > high)
        return false;
    result = static_cast<int>(value);
    return true;
}

// A level in decibels, within the range, or nothing.
std::optional<double> parseLevel(const juce::String& argument, double low, double high)
{
    const auto text = argument.trim();
    const double value = text.getDoubleValue();
    if (!text.containsOnly("-+.0123456789") || !text.containsAnyOf("0123456789") ||
        !(value >= low && value <= high))
        return std::nullopt;
    return value;
}

juce::File fileArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}
} // namespace

std::optional<RenderOptions> parseRenderOptions(const juce::StringArray& arguments,
                                                juce::String& error)
{
    RenderOptions options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto takesValue =
            argument == "-o" || argument == "--output" || argument == "--set" ||
            argument == "--block" || argument == "--bits" || argument == "--dither" ||
            argument == "--format" || argument == "--load-state" || argument == "--save-state" ||
            argument == "--target-lufs" || argument == "--plot" || argument == "--true-peak-max";

        if (takesValue && i + 1 >= arguments.size())
        {
            error = "option " + argument + " needs a value";
            return std::nullopt;
        }

        if (argument == "-h" || argument == "--help")
        {
            options.help = true;
        }
        else if (argument == "-q" || argument == "--quiet")
        {
            options.quiet = true;
        }
        else if (argument == "--keep-latency")
        {
            options.keepLatency = true;
        }
        else if (argument == "--json")
        {
            options.json = true;
        }
        else if (argument == "-o" || argument == "--output")
        {
            const auto path = arguments[++i];
            options.output = fileArgument(path);
            options.outputIsFolder = path.endsWithChar('/') || options.output.isDirectory();
        }
        else if (argument == "--format")
        {
            options.format = arguments[++i].trimCharactersAtStart(".").toLowerCase();
            const auto format = outputFormatFor(juce::File("/x." + options.format), 0);
            if (options.format.isEmpty() || format.format == 0)
            {
                error = "--format expects wav, rf64, w64, aif, aiff, flac, ogg, oga, opus or mp3, "
                        "got '" +
                        arguments[i] + "'";
                return std::nullopt;
            }
        }
        else if (argument == "--set")
        {
            const auto assignment = arguments[++i];
            const auto id = assignment.upToFirstOccurrenceOf("=", false, false).trim();
            if (!assignment.contains("=") || id.isEmpty())
            {
                error = "--set expects ID=VALUE, got '" + assignment + "'";
                return std::nullopt;
            }
            options.parameters.set(id, assignment.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (argument == "--block")
        {
            if (!parseWholeNumber(arguments[++i], 1, 65536, options.blockSize))
            {
                error =
                    "--block expects a whole number from 1 to 65536, got '" + arguments[i] + "'";
                return std::nullopt;
            }
        }
        else if (argument == "--bits")
        {
            int bits = 0;
            if (!parseWholeNumber(arguments[++i], 16, 32, bits) ||
                (bits != 16 && bits != 24 && bits != 32))
            {
                error = "--bits expects 16, 24 or 32, got '" + arguments[i] + "'";
                return std::nullopt;
            }
            options.bitDepth = bits;
        }
        else if (argument == "--quality")
        {
            options.quality = parseLevel(arguments[++i], 0.0, 10.0);
            if (!options.quality.has_value() || arguments[i].trim().startsWithChar('-'))
            {
                error = "--quality expects a number from 0 to 10, got '" + arguments[i] + "'";
                return std::nullopt;
            }
        }
        else if (argument == "--dither")
        {
            const auto kind = arguments[++i];
            if (kind != "none" && kind != "tpdf")
            {
                error = "--dither expects none or tpdf, got '" + kind + "'";
                return std::nullopt;
            }
            options.dither = kind == "tpdf";
        }
        else if (argument == "--target-lufs")
        {
            options.targetLufs = parseLevel(arguments[++i], -70.0, 0.0);
            if (!options.targetLufs.has_value())
            {
                error = "--target-lufs expects a loudness from -70 to 0 LUFS, got '" +
                        arguments[i] + "'";
                return std::nullopt;
            }
        }
        else if (argument == "--true-peak-max")
        {
            options.truePeakMax = parseLevel(arguments[++i], -30.0, 3.0);
            if (!options.truePeakMax.has_value())
            {
                error = "--true-peak-max expects a level from -30 to 3 dBTP, got '" + arguments[i] +
                        "'";
                return std::nullopt;
            }
        }
        else if (argument == "--plot")
        {
            options.plot = fileArgument(arguments[++i]);
            if (!options.plot.hasFileExtension("png"))
            {
                error = "--plot expects a .png file name, got '" + arguments[i] + "'";
                return std::nullopt;
            }
        }
        else if (argument == "--load-state")
        {
            options.loadState = fileArgument(arguments[++i]);
        }
        else if (argument == "--save-state")
        {
            options.saveState = fileArgument(arguments[++i]);
        }
        else if (argument.startsWith("-") && argument != "-")
        {
            error = "unknown option '" + argument + "'";
            return std::nullopt;
        }
        else
        {
            options.inputs.push_back(fileArgument(argument));
        }
    }

    if (options.inputs.size() == 1)
        options.input = options.inputs.front();
    if (options.inputs.size() > 1)
    {
        // Each file renders into the output folder under its own name; one
        // state or picture cannot stand for them all.
        if (options.output == juce::File())
        {
            error = "several inputs need -o FOLDER to render into";
            return std::nullopt;
        }
        if (options.output.existsAsFile())
        {
            error = "several inputs render into a folder, and '" +
                    options.output.getFullPathName() + "' is a file";
            return std::nullopt;
        }
        options.outputIsFolder = true;
        if (options.saveState != juce::File() || options.plot != juce::File())
        {
            error = "--save-state and --plot take a single input";
            return std::nullopt;
        }
        juce::StringArray names;
        for (const auto& input : options.inputs)
        {
            const auto name = outputInFolder(options, input).getFileName();
            if (names.contains(name))
            {
                error = "two inputs would render to the same name '" + name +
                        "'; each renders into the folder under its own name";
                return std::nullopt;
            }
            names.add(name);
        }
    }

    if (options.format.isNotEmpty() && !options.outputIsFolder)
    {
        error = "--format names the outputs' format in a folder; with one file, its name's "
                "extension does";
        return std::nullopt;
    }
    if (options.targetLufs.has_value() && options.parameters.containsKey("clip"))
    {
        error = "--target-lufs chooses the clip amount itself; leave out --set clip";
        return std::nullopt;
    }
    return options;
}

juce::File outputInFolder(const RenderOptions& options, const juce::File& input)
{
    const auto name = options.format.isEmpty()
                          ? input.getFileName()
                          : input.getFileNameWithoutExtension() + "." + options.format;
    return options.output.getChildFile(name);
}
