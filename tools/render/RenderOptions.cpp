/*
 * Turns the argument list into a filled RenderOptions or a one-line error, and builds the help
 * from the same declarations. declareOptions ties options to handlers or variables, so app.parse
 * writes straight into the options while it checks single values. What depends on several values
 * comes afterwards: leftover arguments are refused, the input names become files, and
 * checkCombination compares the options with one another. outputInFolder supplies the names with
 * which it finds clashing outputs.
 */
#include "RenderOptions.h"

#include "SoundFile.h"

#include "processor/FactoryBank.h"
#include "processor/ParameterInfo.h"

#include <CLI/CLI.hpp>
#include <functional>

namespace
{
const char* const description =
    "Renders INPUT (WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis, Opus or MP3;\n"
    "mono or stereo) through the plug-in.\n"
    "Without INPUT, renders a built-in demo signal. Several INPUTs render\n"
    "side by side into the folder -o names, each under its own name.\n";

// The usage line first, then what the tool does.
class UsageFirst : public CLI::Formatter
{
public:
    // Left empty because make_usage puts the description after the usage line; returning it here
    // too would print it twice.
    std::string make_description(const CLI::App*) const override { return {}; }
    std::string make_usage(const CLI::App* app, std::string name) const override
    {
        return CLI::Formatter::make_usage(app, name) + "\n" + app->get_description() + "\n";
    }
};

juce::String text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str());
}

// A relative path counts from the directory the tool was started in; getChildFile takes an
// absolute path as it stands.
juce::File fileArgument(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(text(path));
}

std::optional<int> wholeNumber(const juce::String& value, int low, int high)
{
    // The empty string needs its own test, since containsOnly is true for it and it would then
    // read as 0. A sign, a space or a decimal point is refused.
    if (value.isEmpty() || !value.containsOnly("0123456789"))
        return std::nullopt;
    const auto number = value.getLargeIntValue();
    // Tested on the 64-bit number, before narrowing: 4294967297 would become 1 as an int and pass
    // as a block size.
    if (number < low || number > high)
        return std::nullopt;
    return static_cast<int>(number);
}

// A level in decibels (or a quality), within the range, or nothing.
std::optional<double> level(const juce::String& argument, double low, double high)
{
    const auto value = argument.trim();
    const double number = value.getDoubleValue();
    // getDoubleValue reads text without a number as 0, which may lie in the range, so the
    // characters are tested too: 'loud' and a lone '-' are refused, and so is '1e1', as 'e' is not
    // in the set.
    if (!value.containsOnly("-+.0123456789") || !value.containsAnyOf("0123456789") ||
        !(number >= low && number <= high))
        return std::nullopt;
    return number;
}

// An option with a value: its names, what the value looks like, its help, what
// a valid value is (for the message when it is not), and how a valid value
// becomes a setting. `take` returns false for a value it refuses.
CLI::Option* addValue(CLI::App& app, const std::string& names, const std::string& valueName,
                      const std::string& help, const std::string& expected,
                      std::function<bool(const juce::String&)> take)
{
    auto* option = app.add_option(names)->description(help)->type_name(valueName);
    // The handler runs inside app.parse, so a refusal leaves it as an exception that
    // parseRenderOptions turns into its error: --block 0 ends as "--block expects a whole number
    // from 1 to 65536, got '0'".
    option->each(
        [expected, take = std::move(take)](const std::string& value)
        {
            if (!take(text(value)))
                throw CLI::ValidationError("expects " + expected + ", got '" + value + "'");
        });
    return option;
}

// How a value becomes a level within a range, or a file.
std::function<bool(const juce::String&)> intoLevel(std::optional<double>& into, double low,
                                                   double high)
{
    // Holds a reference to the caller's field, which must outlive the handler. The field is
    // written before the verdict, so a refused value leaves it empty.
    return [&into, low, high](const juce::String& value)
    {
        into = level(value, low, high);
        return into.has_value();
    };
}

std::function<bool(const juce::String&)> intoFile(juce::File& file)
{
    return [&file](const juce::String& path)
    {
        file = fileArgument(path.toStdString());
        return true;
    };
}

// The handlers and flags keep references into options and inputs, so both must stay in place until
// parsing is over. A parse that fails part way leaves options half filled, and parseRenderOptions
// then drops it.
void declareOptions(CLI::App& app, RenderOptions& options, std::vector<std::string>& inputs)
{
    app.description(description);
    auto formatter = std::make_shared<UsageFirst>();
    formatter->label("Usage", "usage");
    formatter->label("OPTIONS", "options");
    formatter->column_width(24);
    app.formatter(formatter);
    app.set_help_flag("-h,--help", "this text");
    // A repeated option counts as it did last, as in most tools.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Anything left that looks like an option is reported by name below.
    app.allow_extras();

    app.add_option("INPUT", inputs, "audio files to render; none: the demo signal")
        ->type_name("FILE");

    addValue(app, "-o,--output", "FILE",
             "where to write, in the format its extension names:\n"
             ".wav, .rf64, .w64, .aif/.aiff, .flac, .ogg,\n"
             ".opus or .mp3;\n"
             "default INPUT-quorvel.wav, or quorvel-demo.wav;\n"
             "a folder (one that exists, or a name ending in /,\n"
             "which is made) renders each input under its own\n"
             "name; several inputs need one",
             "a file or folder",
             [&options](const juce::String& path)
             {
                 options.output = fileArgument(path.toStdString());
                 // The slash is looked for in the text as typed, because juce::File drops it:
                 // 'out/' is a folder even before it exists, while 'out' needs a directory of that
                 // name at parse time.
                 options.outputIsFolder = path.endsWithChar('/') || options.output.isDirectory();
                 return true;
             });
    addValue(app, "--format", "EXT",
             "into a folder: write every output as EXT (wav,\n"
             "flac, mp3, ...) instead of its input's format",
             "wav, rf64, w64, aif, aiff, flac, ogg, oga, opus or mp3",
             [&options](const juce::String& value)
             {
                 // '.FLAC' is stored as 'flac'. The check then asks outputFormatFor about a
                 // made-up file, /x.flac, without a bit depth; a format of 0 means an unknown
                 // extension. So the accepted names follow the writer's own table.
                 options.format = value.trimCharactersAtStart(".").toLowerCase();
                 return options.format.isNotEmpty() &&
                        outputFormatFor(juce::File("/x." + options.format), 0).format != 0;
             });
    addValue(app, "--preset", "NAME",
             "start from a factory preset (see --list-presets);\n"
             "--set still changes any parameter after it",
             "a factory preset's name (see --list-presets)",
             [&options](const juce::String& name)
             {
                 const auto* preset = findFactoryPreset(name);
                 options.preset = preset != nullptr ? preset->name : juce::String();
                 return preset != nullptr;
             });
    app.add_flag("--list-presets", options.listPresets,
                 "the factory presets, one a line: name, then what it is for");
    // TakeAll replaces the take-last default so that several assignments count, and
    // allow_extra_args(false) keeps one --set from swallowing an INPUT behind it. The text splits
    // at the first '=', so 'a=b=c' sets a to 'b=c'. Setting an id again replaces its value, and
    // whether the id exists is not checked here.
    addValue(app, "--set", "ID=VALUE",
             ("set a parameter in its own units, for example\n"
              "--set clip=7.5 --set quality=on (repeatable)\n"
              "ids: " +
              parameterIds())
                 .toStdString(),
             "ID=VALUE",
             [&options](const juce::String& assignment)
             {
                 const auto id = assignment.upToFirstOccurrenceOf("=", false, false).trim();
                 // The test for '=' is needed because upToFirstOccurrenceOf returns the whole text
                 // when there is none, so 'clip' alone would look like an id.
                 if (!assignment.contains("=") || id.isEmpty())
                     return false;
                 options.parameters.set(id,
                                        assignment.fromFirstOccurrenceOf("=", false, false).trim());
                 return true;
             })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    addValue(app, "--block", "N", "host block size in samples (1..65536, default 512)",
             "a whole number from 1 to 65536",
             [&options](const juce::String& value)
             {
                 const auto block = wholeNumber(value, 1, 65536);
                 options.blockSize = block.value_or(options.blockSize);
                 return block.has_value();
             });
    addValue(app, "--bits", "N",
             "output bit depth: 16, 24 or 32 (float; not FLAC);\n"
             "default 32 for WAV, RF64 and W64, 24 for AIFF\n"
             "and FLAC; Ogg, Opus and MP3 take none",
             "16, 24 or 32",
             [&options](const juce::String& value)
             {
                 const auto bits = wholeNumber(value, 16, 32);
                 // The range 16 to 32 still lets 20 through, so the three depths are named.
                 // Without --bits the field stays 0 and the output format decides; 32 with FLAC
                 // passes here and is refused by outputFormatFor.
                 if (!bits || (*bits != 16 && *bits != 24 && *bits != 32))
                     return false;
                 options.bitDepth = *bits;
                 return true;
             });
    // The minus sign needs its own test: '-0' reads as negative zero, which is not below 0.0 and
    // so passes the range.
    addValue(app, "--quality", "Q",
             "Ogg, Opus and MP3: variable bit rate of quality Q,\n"
             "0 (smallest) to 10 (best); MP3 and Opus at a rate\n"
             "their codecs do not carry are resampled",
             "a number from 0 to 10",
             [&options, inRange = intoLevel(options.quality, 0.0, 10.0)](const juce::String& value)
             { return inRange(value) && !value.trim().startsWithChar('-'); });
    addValue(app, "--dither", "none|tpdf",
             "noise of one step either way before integer samples\n"
             "are rounded; default tpdf at 16 bits, none at 24",
             "none or tpdf",
             [&options](const juce::String& kind)
             {
                 // Written before the word is checked, which does no harm as a refused word ends
                 // the parse. Without --dither the optional stays empty, which differs from
                 // 'none'.
                 options.dither = kind == "tpdf";
                 return kind == "none" || kind == "tpdf";
             });
    addValue(app, "--load-state", "FILE", "restore a saved plug-in state before rendering",
             "a file", intoFile(options.loadState));
    addValue(app, "--save-state", "FILE", "save the plug-in state after rendering", "a file",
             intoFile(options.saveState));
    app.add_flag("--keep-latency", options.keepLatency,
                 "write the processed stream as it comes, late by the\n"
                 "plug-in's latency (49 frames with HQ on); by default\n"
                 "the output lines up with the input, as a DAW's export");
    addValue(app, "--target-lufs", "X",
             "reach X LUFS integrated, to within 0.1 LU: louder than\n"
             "the settings give by the clip amount (0 to 15 dB),\n"
             "quieter by trimming the output gain (--save-state\n"
             "keeps what was chosen)",
             "a loudness from -70 to 0 LUFS", intoLevel(options.targetLufs, -70.0, 0.0));
    addValue(app, "--true-peak-max", "X",
             "the output's true peak never exceeds X dBTP: alone, the\n"
             "output gain is trimmed; with --target-lufs, the least\n"
             "clip and a trim that give that loudness under X",
             "a level from -30 to 3 dBTP", intoLevel(options.truePeakMax, -30.0, 3.0));
    addValue(app, "--plot", "FILE.png",
             "draw the input's and output's envelopes, the clip\n"
             "activity, the transfer line and the loudness figures",
             "a .png file name",
             [&options](const juce::String& path)
             {
                 options.plot = fileArgument(path.toStdString());
                 return options.plot.hasFileExtension("png");
             });
    app.add_flag("--json", options.json, "print the summary as one JSON object");
    app.add_flag("-q,--quiet", options.quiet, "no progress bar");
}

// What one option needs of the others, once all are read.
juce::String checkCombination(RenderOptions& options)
{
    // With no input this stays an empty File, which stands for the demo signal; with several it
    // stays empty too and inputs holds the list.
    if (options.inputs.size() == 1)
        options.input = options.inputs.front();
    if (options.inputs.size() > 1)
    {
        // Each file renders into the output folder under its own name; one
        // state or picture cannot stand for them all.
        if (options.output == juce::File())
            return "several inputs need -o FOLDER to render into";
        if (options.output.existsAsFile())
            return "several inputs render into a folder, and '" + options.output.getFullPathName() +
                   "' is a file";
        // Several inputs make -o a folder even without a slash or an existing directory. This must
        // come before the --format test below, which would otherwise refuse '-o out --format
        // flac'.
        options.outputIsFolder = true;
        if (options.saveState != juce::File() || options.plot != juce::File())
            return "--save-state and --plot take a single input";
        juce::StringArray names;
        for (const auto& input : options.inputs)
        {
            // The input's own folder is not part of the output name, so a/x.wav and b/x.wav clash.
            // With --format flac, x.wav and x.aiff clash as well, since both become x.flac.
            const auto name = outputInFolder(options, input).getFileName();
            if (names.contains(name))
                return "two inputs would render to the same name '" + name +
                       "'; each renders into the folder under its own name";
            names.add(name);
        }
    }
    if (options.format.isNotEmpty() && !options.outputIsFolder)
        return "--format names the outputs' format in a folder; with one file, its name's "
               "extension does";
    // Parameters holds explicit --set values, so a clip amount that comes from a preset does not
    // count as a conflict.
    if (options.targetLufs.has_value() && options.parameters.containsKey("clip"))
        return "--target-lufs chooses the clip amount itself; leave out --set clip";
    return {};
}
} // namespace

juce::String renderUsage()
{
    RenderOptions options;
    std::vector<std::string> inputs;
    CLI::App app("", "quorvel-render");
    declareOptions(app, options, inputs);
    return text(app.help());
}

std::optional<RenderOptions> parseRenderOptions(const juce::StringArray& arguments,
                                                juce::String& error)
{
    RenderOptions options;
    std::vector<std::string> inputs;
    CLI::App app("", "quorvel-render");
    declareOptions(app, options, inputs);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed;
    // Counts down from the end: 'in.wav -o out' is handed over as out, -o, in.wav.
    for (int i = arguments.size(); --i >= 0;)
        reversed.push_back(arguments[i].toStdString());
    // The other exceptions caught here derive from ParseError, so its handler has to come last;
    // placed earlier it would take them all and their wording would be lost.
    try
    {
        app.parse(reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        // Help returns before the inputs become files and before any combination is checked, so a
        // caller has to look at help ahead of the other fields.
        options.help = true;
        return options;
    }
    catch (const CLI::ArgumentMismatch& mismatch)
    {
        const auto name = text(mismatch.what()).upToFirstOccurrenceOf(":", false, false);
        error = "option " + name + " needs a value";
        return std::nullopt;
    }
    catch (const CLI::ValidationError& refused)
    {
        // "--block: expects ..." reads as "--block expects ...".
        error = text(refused.what()).replaceFirstOccurrenceOf(": ", " ");
        return std::nullopt;
    }
    catch (const CLI::ParseError& failure)
    {
        error = text(failure.what());
        return std::nullopt;
    }

    // Because of allow_extras, CLI11 collects unknown options here instead of throwing. The first
    // one returns, so a single name is reported even if several are wrong.
    for (const auto& extra : app.remaining())
    {
        error = "unknown option '" + text(extra) + "'";
        return std::nullopt;
    }
    for (const auto& input : inputs)
        options.inputs.push_back(fileArgument(input));
    error = checkCombination(options);
    if (error.isNotEmpty())
        return std::nullopt;
    return options;
}

juce::File outputInFolder(const RenderOptions& options, const juce::File& input)
{
    // The last extension alone is replaced: with --format flac, 'take.1.wav' becomes
    // 'take.1.flac'. Without --format the name is kept whole, and its extension then decides the
    // format.
    const auto name = options.format.isEmpty()
                          ? input.getFileName()
                          : input.getFileNameWithoutExtension() + "." + options.format;
    return options.output.getChildFile(name);
}
