/*
 * Builds the plug-in's description for an AAX host. registerPlugin gets a descriptor from the
 * host's collection, and describeEffect fills it with names, creation functions and one component
 * for each pair of input and output layouts that both the host and a temporary processor accept.
 * The same StemFormat value drives the IDs and, through channelSetOf, the JUCE layout that is
 * tested, so the two must stay in step. The filled descriptor is then filed under the effect
 * identifier.
 */
#include "AaxDescription.h"

#include "AaxInstance.h"
#include "processor/PluginProcessor.h"

namespace QuorvelAax
{
namespace
{
// The candidates for each side of a component. The value none is left out because it stands for a
// missing bus; the 18 entries give at most 324 pairs before filtering.
constexpr StemFormat stemFormats[] = {
    StemFormat::mono,          StemFormat::stereo,       StemFormat::lcr,
    StemFormat::lcrs,          StemFormat::quad,         StemFormat::fiveZero,
    StemFormat::fiveOne,       StemFormat::sixZero,      StemFormat::sixOne,
    StemFormat::sevenZeroSdds, StemFormat::sevenOneSdds, StemFormat::sevenZeroDts,
    StemFormat::sevenOneDts,   StemFormat::sevenZeroTwo, StemFormat::sevenOneTwo,
    StemFormat::ambisonics1,   StemFormat::ambisonics2,  StemFormat::ambisonics3,
};

// The enum's number goes straight into the plug-in IDs, so reordering StemFormat would change the
// IDs of existing layouts.
uint32_t layoutIndex(StemFormat format)
{
    return static_cast<uint32_t>(format);
}

// Describes one layout pair. If the host yields no component or no property map, it returns before
// addComponent, so that pair is left out while the others go on.
void describeComponent(IEffectDescriptor& effect, StemFormat input, StemFormat output)
{
    auto* component = effect.newComponentDescriptor();
    if (component == nullptr)
        return;

    for (const auto field : {Field::audioInput, Field::audioOutput, Field::bufferLength,
                             Field::bypassInput, Field::privateInstance, Field::preparedFlag,
                             Field::meterTapsPlaceholder, Field::sideChainPlaceholder})
        component->addField(field);

    auto* properties = component->newPropertyMap();
    if (properties == nullptr)
        return;

    properties->addProperty(Property::manufacturerId, JucePlugin_ManufacturerCode);
    properties->addProperty(Property::productId, JucePlugin_PluginCode);
    properties->addProperty(Property::canBypass, 1);
    properties->addProperty(Property::inputStemFormat, static_cast<int64_t>(input));
    properties->addProperty(Property::outputStemFormat, static_cast<int64_t>(output));
    properties->addProperty(Property::nativePluginId, nativePluginId(input, output));
    properties->addProperty(Property::audioSuitePluginId, audioSuitePluginId(input, output));
    properties->addProperty(Property::supportsMultiMono, 1);
    // The processing callback is registered with the property map, so the map is filled first.
    component->addProcessProc(properties);
    effect.addComponent(component);
}

// Creates a processor only to ask about its buses, names and supported layouts; it is destroyed
// when this function returns.
void describeEffect(IEffectDescriptor& effect, ICollection& host)
{
    const auto processor = createProcessorForAax();
    const bool hasInput = processor->getBusCount(true) > 0;
    const bool hasOutput = processor->getBusCount(false) > 0;

    juce::StringArray names{JucePlugin_Name};
    names.addArray(processor->getAlternateDisplayNames());
    // The comparison is case-sensitive and keeps the first occurrence, so the main name stays in
    // front when an alternate name repeats it.
    names.removeDuplicates(false);
    for (const auto& name : names)
        effect.addName(name.toRawUTF8());
    effect.addCategory(0);

    // Both functions travel as untyped pointers; the ProcKind beside each tells the host which
    // signature to cast back to.
    effect.addProcPtr(ProcKind::createGui, reinterpret_cast<void*>(&createGui));
    effect.addProcPtr(ProcKind::createParameters, reinterpret_cast<void*>(&createParameters));

    // Without an input bus, the single entry none replaces the whole list, so each output layout
    // is tried once rather than 18 times.
    std::vector<StemFormat> inputs(std::begin(stemFormats), std::end(stemFormats));
    if (!hasInput)
        inputs = {StemFormat::none};

    for (const auto input : inputs)
        for (const auto output : stemFormats)
        {
            // The host is not asked about none, which is no real format; asking could drop every
            // layout of a plug-in without input.
            if ((input != StemFormat::none && !host.supportsStemFormat(input)) ||
                !host.supportsStemFormat(output))
                continue;

            // A set is added only for a side that has a bus, because JUCE rejects a layout whose
            // bus count differs from the processor's.
            juce::AudioProcessor::BusesLayout layout;
            if (hasInput)
                layout.inputBuses.add(channelSetOf(input));
            if (hasOutput)
                layout.outputBuses.add(channelSetOf(output));
            if (!processor->checkBusesLayoutSupported(layout))
                continue;

            describeComponent(effect, input, output);
        }
}
} // namespace

juce::String effectIdentifier()
{
    return "com." + juce::String(JucePlugin_Manufacturer).removeCharacters(" ") + "." +
           juce::String(JucePlugin_Desc);
}

// The two low characters act as the input and output digits. Mono in and stereo out adds 1 * 256 +
// 2 = 258, turning 'jcaa' into 'jcbc'. The highest index is 18, so neither digit carries into the
// next.
uint32_t nativePluginId(StemFormat input, StemFormat output)
{
    return fourCharCode("jcaa") + layoutIndex(input) * 256u + layoutIndex(output);
}

// Same sum on another base, so a pair's two IDs differ: mono to stereo gives 'jybc' here.
uint32_t audioSuitePluginId(StemFormat input, StemFormat output)
{
    return fourCharCode("jyaa") + layoutIndex(input) * 256u + layoutIndex(output);
}

juce::AudioChannelSet channelSetOf(StemFormat format)
{
    using Set = juce::AudioChannelSet;
    switch (format)
    {
    case StemFormat::none:
        return Set::disabled();
    case StemFormat::mono:
        return Set::mono();
    case StemFormat::stereo:
        return Set::stereo();
    case StemFormat::lcr:
        return Set::createLCR();
    case StemFormat::lcrs:
        return Set::createLCRS();
    case StemFormat::quad:
        return Set::quadraphonic();
    case StemFormat::fiveZero:
        return Set::create5point0();
    case StemFormat::fiveOne:
        return Set::create5point1();
    case StemFormat::sixZero:
        return Set::create6point0();
    case StemFormat::sixOne:
        return Set::create6point1();
    case StemFormat::sevenZeroSdds:
        return Set::create7point0SDDS();
    case StemFormat::sevenOneSdds:
        return Set::create7point1SDDS();
    case StemFormat::sevenZeroDts:
        return Set::create7point0();
    case StemFormat::sevenOneDts:
        return Set::create7point1();
    case StemFormat::sevenZeroTwo:
        return Set::create7point0point2();
    case StemFormat::sevenOneTwo:
        return Set::create7point1point2();
    case StemFormat::ambisonics1:
        return Set::ambisonic(1);
    case StemFormat::ambisonics2:
        return Set::ambisonic(2);
    case StemFormat::ambisonics3:
        return Set::ambisonic(3);
    }
    // Reached only by a number outside the enum, for instance one cast from an integer; it is
    // treated like a missing bus.
    return Set::disabled();
}

std::unique_ptr<QuorvelAudioProcessor> createProcessorForAax()
{
    using Processor = juce::AudioProcessor;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = Processor::wrapperType_AAX;
    Processor::setTypeOfNextNewPlugin(Processor::wrapperType_AAX);
    auto processor = std::make_unique<QuorvelAudioProcessor>();
    // JUCE's base constructor reads this type, so it is set before construction and put back
    // afterwards, keeping processors created later from being marked as AAX.
    Processor::setTypeOfNextNewPlugin(Processor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = Processor::wrapperType_Undefined;
    return processor;
}

Result registerPlugin(ICollection& collection)
{
    auto* effect = collection.newDescriptor();
    if (effect == nullptr)
        return resultNullObject;

    describeEffect(*effect, collection);

    collection.addEffect(effectIdentifier().toRawUTF8(), effect);
    collection.setManufacturerName(JucePlugin_Manufacturer);
    collection.addPackageName(JucePlugin_Desc);
    collection.addPackageName(JucePlugin_Name);
    collection.setPackageVersion(JucePlugin_VersionCode);
    return resultSuccess;
}
} // namespace QuorvelAax
