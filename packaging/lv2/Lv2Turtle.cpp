// Writes the LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl,
// presets.ttl) from the plug-in's identity, parameter records and factory bank. It runs on the
// machine that builds, whatever the plug-in is built for, so that every architecture's bundle
// carries the same files.
//   quorvel-lv2-turtle FOLDER BINARY-NAME

#include "Lv2Ports.h"
#include "ModGuiFiles.h"
#include "PortChangeRequest.h"
#include "processor/ClipChain.h"
#include "processor/FactoryBank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iostream>
#include <variant>

namespace
{
using namespace QuorvelLv2;

const char* const prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix mod:   <http://moddevices.com/ns/mod#> .\n"
                             "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Backslashes are doubled before quotes are escaped; the other way round, the backslash put before
// each quote would itself be doubled and the quote would end the string early. Line breaks are not
// escaped, so the text must be a single line.
juce::String quoted(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// One decimal place: a default or bound finer than 0.1 would be rounded in the description.
juce::String number(double value)
{
    // Turtle reads a decimal point as a decimal, never a locale's comma.
    return juce::String(value, 1);
}

// LV2 calls a release stable only with an even, non-zero minor version and an
// even micro version; hosts compare the pair. Ours rise with every release:
// minor 2 × (100 × major + minor), micro 2 × patch (1.0.3: 200.6).
std::pair<int, int> lv2Version(const juce::String& version)
{
    // A missing part reads as an empty string and so as 0: "1.2" gives 204.0. The minor part must
    // stay below 100, since 1.100 and 2.0 would both give minor 400.
    const auto parts = juce::StringArray::fromTokens(version, ".", "");
    const auto part = [&parts](int index) { return parts[index].getIntValue(); };
    return {2 * (100 * part(0) + part(1)), 2 * part(2)};
}

// Pedalboard hosts (MOD, Zynthian) show a brand of at most 11 characters, a
// label and controls' short names of at most 16.
static_assert(sizeof(QUORVEL_COMPANY_NAME) - 1 <= 11 && sizeof(QUORVEL_PRODUCT_NAME) - 1 <= 16);

// The groups pedalboard hosts page the controls by. JUCE's LV2 hosting
// lists ungrouped parameters first, then each group's in the order of the
// groups' addresses: every control port has a group, and the addresses run
// in the ports' order, so that such hosts list the parameters as before.
struct PortGroup
{
    const char* address; // after the plug-in's URI and '#'
    const char* symbol;
    const char* name;
};
constexpr PortGroup portGroups[] = {{"group-1-quality", "quality_group", "Quality"},
                                    {"group-2-gain", "gain_group", "Gain"},
                                    {"group-3-clip", "clip_group", "Clip"}};

const PortGroup& groupOf(const char* id)
{
    const juce::String symbol(id);
    if (symbol == qualityInfo.id)
        return portGroups[0];
    return symbol == inputInfo.id || symbol == outputInfo.id ? portGroups[1] : portGroups[2];
}

juce::String groupUri(const PortGroup& group)
{
    return uriWith(group.address);
}

juce::String groupOfPort(const char* id)
{
    return "\t\tpg:group <" + groupUri(groupOf(id)) + "> ;\n";
}

// What lets a pedalboard host page and rank a parameter's port: its group,
// its short name and its rank, the main control highest.
juce::String placement(const char* id, const char* name)
{
    jassert(juce::String(name).length() <= 16);
    const auto position = std::find_if(reachOrder.begin(), reachOrder.end(),
                                       [id](const char* each) { return juce::String(each) == id; });
    const auto priority = static_cast<int>(reachOrder.end() - position);
    return "\t\tlv2:shortName " + quoted(name) + " ;\n\t\tpprop:displayPriority " +
           juce::String(priority) + " ;\n" + groupOfPort(id);
}

juce::String groupsDescription()
{
    juce::String ttl;
    for (const auto& group : portGroups)
        ttl << "\n<" << groupUri(group) << ">\n\ta pg:Group ;\n\tlv2:symbol "
            << quoted(group.symbol) << " ;\n\tlv2:name " << quoted(group.name) << " .\n";
    return ttl;
}

juce::String audioPort(uint32_t index)
{
    // Relies on the enum placing both inputs before both outputs, each pair starting at an even
    // index: port 2 is an output and, with 2 % 2 + 1, channel 1.
    const bool input = index <= audioIn2;
    const auto channel = juce::String(index % 2 + 1);
    return juce::String("\t\ta lv2:AudioPort , lv2:") + (input ? "InputPort" : "OutputPort") +
           " ;\n\t\tlv2:index " + juce::String(index) + " ;\n\t\tlv2:symbol " +
           quoted(audioSymbols[index]) + " ;\n\t\tlv2:name " +
           quoted((input ? "Audio In " : "Audio Out ") + channel) + " ;\n";
}

// The text is the inside of a port's brackets and ends in a semicolon, so callers can append
// further properties; Turtle also accepts that semicolon just before the closing bracket.
juce::String switchPort(uint32_t index, const char* symbol, const char* name, bool on)
{
    return "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " + juce::String(index) +
           " ;\n\t\tlv2:symbol " + quoted(symbol) + " ;\n\t\tlv2:name " + quoted(name) +
           " ;\n\t\tlv2:default " + juce::String(on ? 1 : 0) +
           " ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
           "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
}

juce::String controlPort(uint32_t index, const FloatParameterInfo& info)
{
    auto port = "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " + juce::String(index) +
                " ;\n\t\tlv2:symbol " + quoted(info.id) + " ;\n\t\tlv2:name " + quoted(info.name) +
                " ;\n\t\tlv2:default " + number(info.defaultValue) + " ;\n\t\tlv2:minimum " +
                number(info.start) + " ;\n\t\tlv2:maximum " + number(info.end) + " ;\n";
    if (juce::String(info.label) == "dB")
        port << "\t\tunits:unit units:db ;\n";
    // The curve runs from 0 (softest) to 100 (hardest), as the editor shows
    // it: a percentage.
    if (juce::String(info.id) == clipCurveInfo.id)
        port << "\t\tunits:unit units:pc ;\n";
    return port + placement(info.id, info.name);
}

juce::String controlPort(uint32_t index, const BoolParameterInfo& info)
{
    const auto text = [](bool on) { return quoted(boolValueToText(on, 16)); };
    return switchPort(index, info.id, info.name, info.defaultValue) +
           "\t\tlv2:scalePoint [ rdfs:label " + text(false) + " ; rdf:value 0 ] , [ rdfs:label " +
           text(true) + " ; rdf:value 1 ] ;\n" + placement(info.id, info.name);
}

juce::String pluginDescription()
{
    const auto [minor, micro] = lv2Version(QUORVEL_VERSION);
    juce::String ttl = prefixes;
    ttl << "<" QUORVEL_LV2_URI ">\n"
        << "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted(QUORVEL_PRODUCT_NAME) << " ;\n"
        << "\trdfs:comment " << quoted(QUORVEL_CLAP_DESCRIPTION) << " ;\n"
        << "\tdoap:license <" QUORVEL_LICENSE_URL "> ;\n"
        << "\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name "
        << quoted(QUORVEL_COMPANY_NAME) << " ;\n\t\tfoaf:homepage <" QUORVEL_COMPANY_URL
        << "> ;\n\t] ;\n"
        << "\tmod:brand " << quoted(QUORVEL_COMPANY_NAME) << " ;\n"
        << "\tmod:label " << quoted(QUORVEL_PRODUCT_NAME) << " ;\n"
        << "\tlv2:minorVersion " << minor << " ;\n\tlv2:microVersion " << micro << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , <"
        << portChangeRequestUri << "> ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << uriWith("ui") << "> ;\n"
        << "\tlv2:port [\n";
    juce::StringArray ports;
    for (uint32_t index = audioIn1; index <= audioOut2; ++index)
        ports.add(audioPort(index));
    for (size_t index = 0; index < parameterRecords.size(); ++index)
        ports.add(std::visit([index](const auto& info)
                             { return controlPort(parameterPort(index), info); },
                             parameterRecords[index]));
    // The host's own bypass: a footswitch or the host's button, never a knob.
    ports.add(switchPort(enabledPort, enabledSymbol, "Enabled", true) +
              "\t\tlv2:designation lv2:enabled ;\n\t\tlv2:portProperty pprop:notOnGUI ;\n" +
              groupOfPort(enabledSymbol));
    ports.add("\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " +
              juce::String(latencyPort) + " ;\n\t\tlv2:symbol " + quoted(latencySymbol) +
              " ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
              "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum " +
              juce::String(Dsp::ClipChain::highQualityLatency()) +
              " ;\n"
              "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
              "\t\tunits:unit units:frame ;\n");
    ttl << ports.joinIntoString("\t] , [\n") << "\t] .\n" << groupsDescription();
    // Debian's LV2 bundles do not describe this feature, so the bundle does.
    ttl << "\n<" << portChangeRequestUri << ">\n\ta lv2:Feature .\n";
    return ttl;
}

// The editor is the processor's own, so it needs the instance (its meters
// and clip animation read the processor as in every other format); the idle
// calls it offers serve a host that makes them, and one that only embeds
// the window may still show it.
juce::String uiDescription()
{
    juce::String ttl = prefixes;
    ttl << "<" << uriWith("ui") << ">\n"
        << "\tlv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:idleInterface , ui:resize , ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface .\n";
    return ttl;
}

// A factory preset's address: numbered, so that hosts which sort presets by
// address list them in the bank's order.
juce::String presetUri(size_t index)
{
    // The first preset ends in "#preset-01". Two digits keep text order equal to bank order up to
    // 99 presets. The manifest and presets.ttl both take the address from here, so they can't
    // differ.
    return uriWith(("preset-" + juce::String(index + 1).paddedLeft('0', 2)).toRawUTF8());
}

// The factory presets' bank, which hosts that sort presets into banks show.
juce::String bankUri()
{
    return uriWith("bank-factory");
}

juce::String bankDescription()
{
    return "\n<" + bankUri() + ">\n\ta pset:Bank ;\n\trdfs:label \"Factory\" .\n";
}

// Each preset as the values of the parameters' ports, which is all that a
// host that only sets control ports needs.
juce::String presetsDescription()
{
    juce::String ttl = prefixes;
    for (size_t index = 0; index < factoryBank.size(); ++index)
    {
        const auto& preset = factoryBank[index];
        ttl << "<" << presetUri(index) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" QUORVEL_LV2_URI
            << "> ;\n\tpset:bank <" << bankUri() << "> ;\n\trdfs:label " << quoted(preset.name)
            << " ;\n\trdfs:comment " << quoted(preset.description) << " ;\n\tlv2:port [\n";
        juce::StringArray ports;
        for (const auto& record : parameterRecords)
            ports.add("\t\tlv2:symbol " + quoted(idOf(record)) + " ;\n\t\tpset:value " +
                      juce::String(preset.valueOf(record), 2) + "\n");
        ttl << ports.joinIntoString("\t] , [\n") << "\t] .\n\n";
    }
    return ttl;
}

juce::String manifest(const juce::String& binary)
{
    const auto escaped = juce::URL::addEscapeChars(binary, false);
    juce::String ttl = prefixes;
    ttl << "<" QUORVEL_LV2_URI ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << escaped
        << "> ;\n\trdfs:seeAlso <dsp.ttl> , <" << ModGui::description << "> .\n\n"
        << "<" << uriWith("ui") << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << escaped
        << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
    for (size_t index = 0; index < factoryBank.size(); ++index)
        ttl << "\n<" << presetUri(index)
            << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" QUORVEL_LV2_URI << "> ;\n\tpset:bank <"
            << bankUri() << "> ;\n\trdfs:seeAlso <presets.ttl> .\n";
    ttl << bankDescription();
    return ttl;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: quorvel-lv2-turtle FOLDER BINARY-NAME\n";
        return 2;
    }
    // A relative folder is taken from the working directory, an absolute one as it is.
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!folder.createDirectory())
    {
        std::cerr << "quorvel-lv2-turtle: cannot make '" << folder.getFullPathName() << "'\n";
        return 1;
    }
    // All four texts are built before the first is written.
    const std::pair<const char*, juce::String> files[] = {
        {"manifest.ttl", manifest(juce::String::fromUTF8(argv[2]))},
        {"dsp.ttl", pluginDescription()},
        {"ui.ttl", uiDescription()},
        {"presets.ttl", presetsDescription()},
    };
    // Written as UTF-8 without a byte order mark and with plain line feeds, so the bytes don't
    // depend on the building system. The first failure ends the run with status 1, leaving the
    // files already written in place.
    for (const auto& [name, text] : files)
        if (!folder.getChildFile(name).replaceWithText(text, false, false, "\n"))
        {
            std::cerr << "quorvel-lv2-turtle: cannot write " << name << "\n";
            return 1;
        }
    return 0;
}
