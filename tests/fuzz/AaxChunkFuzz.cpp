// Any bytes as the state chunk of our AAX layer's instance.

#include "AaxInstance.h"
#include "FuzzSupport.h"
#include "HostedInstance.h"

#include <vector>

using namespace fuzz_support;

namespace
{
// Loads the fuzzer's bytes as a state chunk into one instance that lives for the whole process.
// Each run sets parameters from a hash of the input, saves a chunk, loads the bytes and saves
// again. The two saved chunks, the result code and the verdict of isAcceptedBlob must then agree,
// and a block of noise must come out finite. The same input gives the same settings and noise,
// because both come from one seeded generator.
QuorvelAax::IParameters* instance = nullptr;

std::vector<char> chunkOf(QuorvelAax::IParameters& parameters)
{
    // The size is asked for first because getChunk fills a buffer the caller owns, here one of
    // exactly that many bytes.
    uint32_t size = 0;
    check(parameters.getChunkSize(QuorvelAax::stateChunkType, &size) == QuorvelAax::resultSuccess,
          "no chunk size");
    std::vector<char> chunk(size);
    check(parameters.getChunk(QuorvelAax::stateChunkType, chunk.data(), size) ==
              QuorvelAax::resultSuccess,
          "no chunk");
    return chunk;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    juce::MessageManager::getInstance();
    instance = QuorvelAax::createParameters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    const auto seed = hashOf(data, size);
    juce::Random random(static_cast<juce::int64>(seed));
    // Stops one short of the end, so the last parameter keeps what the previous run left, while
    // the range check below covers it too.
    for (int index = 0; index < instance->getNumParameters() - 1; ++index)
    {
        QuorvelAax::ParameterInfo info{};
        instance->getParameterInfo(index, &info);
        instance->setNormalized(info.id, random.nextDouble());
    }
    const auto before = chunkOf(*instance);

    const std::vector<juce::uint8> bytes(data, data + size);
    // An empty input goes in as a null pointer with size 0.
    const auto result =
        instance->setChunk(QuorvelAax::stateChunkType, bytes.empty() ? nullptr : bytes.data(),
                           static_cast<uint32_t>(size));
    const auto after = chunkOf(*instance);
    for (int index = 0; index < instance->getNumParameters(); ++index)
    {
        QuorvelAax::ParameterInfo info{};
        // Starts outside the range, so a call that reports success without writing a value fails
        // the check.
        double value = -1.0;
        instance->getParameterInfo(index, &info);
        check(instance->getNormalized(info.id, &value) == QuorvelAax::resultSuccess &&
                  value >= 0.0 && value <= 1.0,
              "a parameter left its range");
    }

    // Tested in both directions: refusing a valid chunk within the size limit breaks the invariant
    // just as accepting an invalid one does.
    check((result == QuorvelAax::resultSuccess) ==
              (size <= HostedInstance::largestState && isAcceptedBlob(data, size)),
          "the layer and the processor disagree on a chunk");
    if (result == QuorvelAax::resultSuccess)
    {
        // The input's bytes may differ from what the instance writes for the same settings, so the
        // round trip starts from the saved chunk.
        check(instance->setChunk(QuorvelAax::stateChunkType, after.data(),
                                 static_cast<uint32_t>(after.size())) == QuorvelAax::resultSuccess,
              "a saved chunk was refused");
        check(chunkOf(*instance) == after, "an accepted chunk did not round-trip");
    }
    else
    {
        check(after == before, "a refused chunk changed the settings");
    }

    // A short block through the instance: finite output.
    const int channels = (seed & 1u) != 0 ? 2 : 1;
    // Bit 0 has picked the channels and the bits above it pick 1 to 128 samples: seed 5 gives two
    // channels and 1 + 2 = 3 samples.
    const int block = 1 + static_cast<int>((seed >> 1) % 128);
    check(instance->prepare(48000.0, block, channels) == QuorvelAax::resultSuccess, "no prepare");
    std::vector<std::vector<float>> audio(static_cast<size_t>(channels),
                                          std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> pointers;
    for (auto& channel : audio)
    {
        for (auto& sample : channel)
            sample = 2.0f * random.nextFloat() - 1.0f;
        pointers.push_back(channel.data());
    }
    instance->process(pointers.data(), channels, block);
    for (const auto& channel : audio)
        for (const float sample : channel)
            check(std::isfinite(sample) && std::abs(sample) < 1000.0f, "the output is not sane");
    return 0;
}
