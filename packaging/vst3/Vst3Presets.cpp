// Writes the factory bank as VST3 preset files (.vstpreset), one a preset,
// named for it, into the folder given (stale ones removed). Each holds the
// component state a host saves from the VST3 build with those settings.
// It runs on the machine that builds, whatever the plug-in is built for:
// the files are the same for every architecture and system.
//   quorvel-vst3-presets FOLDER

#include "HostBypassState.h"
#include "processor/FactoryBank.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
// What JUCE's VST3 wrapper saves: the processor's own state, then the host
// bypass (off) as the wrapper writes it.
juce::MemoryBlock componentState(const FactoryPreset& preset)
{
    auto state = factoryPresetState(preset);
    HostBypassState::append(state, false);
    return state;
}

// The VST3 preset file: "VST3", version 1, the component's class id as 32
// hexadecimal digits, the offset of the chunk list; the chunks; the list
// ("List", how many, then each chunk's id, offset and size).
juce::MemoryBlock presetFile(const juce::MemoryBlock& component)
{
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    juce::MemoryOutputStream file;
    file.write("VST3", 4);
    file.writeInt(1);
    const juce::String classId =
        juce::String::toHexString(0xABCDEF01).paddedLeft('0', 8) +
        juce::String::toHexString(0x9182FAEB).paddedLeft('0', 8) +
        juce::String::toHexString(QUORVEL_MANUFACTURER_ID).paddedLeft('0', 8) +
        juce::String::toHexString(QUORVEL_PLUGIN_ID).paddedLeft('0', 8);
    file.write(classId.toUpperCase().toRawUTF8(), 32);
    file.writeInt64(headerSize + static_cast<juce::int64>(component.getSize()));
    file.write(component.getData(), component.getSize());
    file.write("List", 4);
    file.writeInt(1);
    file.write("Comp", 4);
    file.writeInt64(headerSize);
    file.writeInt64(static_cast<juce::int64>(component.getSize()));
    return file.getMemoryBlock();
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvel-vst3-presets FOLDER\n";
        return 2;
    }
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!folder.createDirectory())
    {
        std::cerr << "quorvel-vst3-presets: cannot make '" << folder.getFullPathName() << "'\n";
        return 1;
    }
    for (const auto& stale : folder.findChildFiles(juce::File::findFiles, false, "*.vstpreset"))
        stale.deleteFile();
    for (const auto& preset : factoryBank)
    {
        const auto file = folder.getChildFile(juce::String(preset.name) + ".vstpreset");
        const auto data = presetFile(componentState(preset));
        juce::FileOutputStream out(file);
        if (!out.openedOk() || !out.write(data.getData(), data.getSize()) ||
            (out.flush(), out.getStatus().failed()))
        {
            std::cerr << "quorvel-vst3-presets: cannot write '" << file.getFullPathName() << "'\n";
            file.deleteFile();
            return 1;
        }
    }
    return 0;
}
