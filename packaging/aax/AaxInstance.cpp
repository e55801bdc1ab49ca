#include "AaxInstance.h"

#include "AaxDescription.h"
#include "HostedInstance.h"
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
    // The count rises only after the hosted processor exists, so a constructor that throws leaves
    // it unchanged.
    Instance() : hosted(createProcessorForAax()) { ++liveCount; }
    ~Instance() { --liveCount; }

    int32_t getNumParameters() override { return hosted.parameters().size() + 1; }

    Result getParameterInfo(int32_t index, ParameterInfo* info) override
    {
        if (info == nullptr || index < 0 || index >= getNumParameters())
            return resultInvalidArgument;

        // The master bypass takes the index just past the plug-in's own parameters: with five of
        // them, 0 to 4 are theirs, 5 is the bypass and 6 is refused.
        if (index == hosted.parameters().size())
        {
            copyText(info->id, sizeof(info->id), masterBypassId);
            copyText(info->name, sizeof(info->name), masterBypassName);
            info->defaultValue = 0.0;
            info->steps = 2;
            return resultSuccess;
        }

        const auto* parameter = hosted.parameters()[index];
        copyText(info->id, sizeof(info->id), parameter->getParameterID());
        // At most 31 characters are asked for, leaving room for the terminator in the 32-byte
        // field; copyToUTF8 also stops at the byte size when characters take several bytes.
        copyText(info->name, sizeof(info->name), parameter->getName(31));
        info->defaultValue = parameter->getDefaultValue();
        info->steps = parameter->getNumSteps();
        return resultSuccess;
    }

    Result setNormalized(const char* id, double value) override
    {
        // A number that is not finite is no value: refused, nothing changed.
        if (id == nullptr || !std::isfinite(value))
            return resultInvalidArgument;
        const auto clamped = static_cast<float>(juce::jlimit(0.0, 1.0, value));
        if (juce::String(id) == masterBypassId)
        {
            hosted.setBypassed(clamped >= 0.5f);
            return resultSuccess;
        }
        const auto index = hosted.parameters().indexOf(hosted.parameter(id));
        if (index >= 0)
        {
            // The host's own change: its listeners hear of it at once, on the
            // host's thread, as AAX hosts expect.
            hosted.setFromHost(index, hosted.parameters()[index]->convertFrom0to1(clamped));
            hosted.announceHostChanges();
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
            *value = hosted.isBypassed() ? 1.0 : 0.0;
            return resultSuccess;
        }
        if (const auto* parameter = hosted.parameter(id))
        {
            *value = parameter->getValue();
            return resultSuccess;
        }
        return resultInvalidArgument;
    }

    // The host keeps the master bypass itself, beside the chunk.
    Result getChunkSize(uint32_t chunkType, uint32_t* size) override
    {
        if (chunkType != stateChunkType || size == nullptr)
            return resultInvalidArgument;
        // The state is saved here just to measure it.
        chunk = hosted.saveState(HostedInstance::BypassInState::no);
        *size = static_cast<uint32_t>(chunk.getSize());
        return resultSuccess;
    }

    Result getChunk(uint32_t chunkType, void* data, uint32_t size) override
    {
        if (chunkType != stateChunkType || data == nullptr)
            return resultInvalidArgument;
        // Saved afresh, since the state may have changed after the size was asked for. If it has
        // outgrown the host's buffer, the call fails before anything is written.
        chunk = hosted.saveState(HostedInstance::BypassInState::no);
        if (size < chunk.getSize())
            return resultInvalidArgument;
        std::memcpy(data, chunk.getData(), chunk.getSize());
        return resultSuccess;
    }

    // Loads with the same bypass choice as the saving calls, so both sides agree that the chunk
    // carries no bypass.
    Result setChunk(uint32_t chunkType, const void* data, uint32_t size) override
    {
        if (chunkType != stateChunkType ||
            !hosted.loadState(data, size, HostedInstance::BypassInState::no))
            return resultInvalidArgument;
        return resultSuccess;
    }

    Result prepare(double sampleRate, int32_t maximumBlock, int32_t channels) override
    {
        // The channel count is settled first; if it is refused, the instance is not prepared.
        if (!hosted.setChannels(channels))
            return resultInvalidArgument;
        return hosted.prepare(sampleRate, maximumBlock) ? resultSuccess : resultInvalidArgument;
    }

    Result process(float* const* channels, int32_t numChannels, int32_t numSamples) override
    {
        hosted.process(channels, numChannels, numSamples);
        return resultSuccess;
    }

    void release() override { delete this; }

    int32_t getLatencySamples() override { return hosted.processor().getLatencySamples(); }

    juce::AudioProcessor& getProcessor() { return hosted.processor(); }

private:
    HostedInstance hosted;
    juce::MemoryBlock chunk;
};

class Gui final : public IGui
{
public:
    // createEditorIfNeeded may return null, for a processor without an editor. The view still
    // exists and counts as live, but getViewSize then answers resultNullObject.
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

// The cast is unchecked and relies on the pointer having come from createParameters(). It is
// needed because getProcessor() is not part of IParameters.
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
