#include "AaxInstance.h"

#include "AaxDescription.h"
#include "processor/PluginProcessor.h"

namespace QuorvelAax
{
namespace
{
std::atomic<int> liveCount{0};

void copyText(char* destination, size_t size, const juce::String& text)
{
    text.copyToUTF8(destination, size);
}

class Instance final : public IParameters
{
public:
    Instance() : processor(createProcessorForAax()) { ++liveCount; }
    ~Instance() { --liveCount; }

    int32_t getNumParameters() override { return processor->getParameters().size() + 1; }

    Result getParameterInfo(int32_t index, ParameterInfo* info) override
    {
        if (info == nullptr || index < 0 || index >= getNumParameters())
            return resultInvalidArgument;

        if (index == processor->getParameters().size())
        {
            copyText(info->id, sizeof(info->id), masterBypassId);
            copyText(info->name, sizeof(info->name), masterBypassName);
            info->defaultValue = 0.0;
            info->steps = 2;
            return resultSuccess;
        }

        auto* parameter = processor->getParameters()[index];
        copyText(info->id, sizeof(info->id), idOf(*parameter));
        copyText(info->name, sizeof(info->name), parameter->getName(31));
        info->defaultValue = parameter->getDefaultValue();
        info->steps = parameter->getNumSteps();
        return resultSuccess;
    }

    Result setNormalized(const char* id, double value) override
    {
        if (id == nullptr)
            return resultInvalidArgument;
        const auto clamped = static_cast<float>(juce::jlimit(0.0, 1.0, value));
        if (juce::String(id) == masterBypassId)
        {
            bypassed.store(clamped >= 0.5f);
            return resultSuccess;
        }
        if (auto* parameter = find(id))
        {
            parameter->setValueNotifyingHost(clamped);
            return resultSuccess;
        }
        return resultInvalidArgument;
    }

    Result getNormalized(const char* id, double* value) override
    {
        if (id == nullptr || value == nullptr)
            return resultInvalidArgument;
        if (juce::String(id) == masterBypassId)
        {
            *value = bypassed.load() ? 1.0 : 0.0;
            return resultSuccess;
        }
        if (auto* parameter = find(id))
        {
            *value = parameter->getValue();
            return resultSuccess;
        }
        return resultInvalidArgument;
    }

    Result getChunkSize(uint32_t chunkType, uint32_t* size) override
    {
        if (chunkType != stateChunkType || size == nullptr)
            return resultInvalidArgument;
        processor->getStateInformation(chunk);
        *size = static_cast<uint32_t>(chunk.getSize());
        return resultSuccess;
    }

    Result getChunk(uint32_t chunkType, void* data, uint32_t size) override
    {
        if (chunkType != stateChunkType || data == nullptr)
            return resultInvalidArgument;
        processor->getStateInformation(chunk);
        if (size < chunk.getSize())
            return resultInvalidArgument;
        std::memcpy(data, chunk.getData(), chunk.getSize());
        return resultSuccess;
    }

    Result setChunk(uint32_t chunkType, const void* data, uint32_t size) override
    {
        if (chunkType != stateChunkType || data == nullptr)
            return resultInvalidArgument;
        processor->setStateInformation(data, static_cast<int>(size));
        return resultSuccess;
    }

    Result prepare(double sampleRate, int32_t maximumBlock, int32_t channels) override
    {
        if (sampleRate <= 0.0 || maximumBlock <= 0 || (channels != 1 && channels != 2))
            return resultInvalidArgument;
        const auto layout = matchingBusesLayout(channels);
        if (!processor->setBusesLayout(layout))
            return resultFailure;
        processor->setRateAndBufferSizeDetails(sampleRate, maximumBlock);
        processor->prepareToPlay(sampleRate, maximumBlock);
        return resultSuccess;
    }

    Result process(float* const* channels, int32_t numChannels, int32_t numSamples) override
    {
        juce::AudioBuffer<float> buffer(channels, numChannels, numSamples);
        if (bypassed.load())
            processor->processBlockBypassed(buffer, midi);
        else
            processor->processBlock(buffer, midi);
        return resultSuccess;
    }

    void release() override { delete this; }

    int32_t getLatencySamples() override { return processor->getLatencySamples(); }

    juce::AudioProcessor& getProcessor() { return *processor; }

private:
    static juce::String idOf(juce::AudioProcessorParameter& parameter)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(&parameter))
            return withId->paramID;
        return {};
    }

    juce::AudioProcessorParameter* find(const char* id)
    {
        for (auto* parameter : processor->getParameters())
            if (idOf(*parameter) == id)
                return parameter;
        return nullptr;
    }

    std::unique_ptr<juce::AudioProcessor> processor;
    std::atomic<bool> bypassed{false};
    juce::MemoryBlock chunk;
    juce::MidiBuffer midi;
};

class Gui final : public IGui
{
public:
    explicit Gui(juce::AudioProcessor& owner)
        : processor(owner), editor(owner.createEditorIfNeeded())
    {
        ++liveCount;
    }

    ~Gui()
    {
        // The processor forgets its editor before it goes, as JUCE's own
        // wrappers make it.
        if (editor != nullptr)
            processor.editorBeingDeleted(editor.get());
        --liveCount;
    }

    Result getViewSize(int32_t* width, int32_t* height) override
    {
        if (editor == nullptr || width == nullptr || height == nullptr)
            return resultNullObject;
        *width = editor->getWidth();
        *height = editor->getHeight();
        return resultSuccess;
    }

    void release() override { delete this; }

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

IParameters* createParameters()
{
    return new Instance();
}

IGui* createGui(IParameters* instance)
{
    if (instance == nullptr)
        return nullptr;
    return new Gui(static_cast<Instance*>(instance)->getProcessor());
}

int liveObjects()
{
    return liveCount.load();
}
} // namespace QuorvelAax
