#include "AllocationCounter.h"
#include "TestHelpers.h"

using namespace testing_support;

// The audio thread must never allocate: exercise every path of processBlock
// (both qualities, ramps running, bypass fades, the activity meter's fast and
// full paths, empty and oversized host blocks, the host's bypass) with allocation counting on.
TEST(Realtime, ProcessBlockNeverAllocates)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    for (const int channels : {1, 2})
        for (const float quality : {0.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, quality " << quality);
            QuorvelAudioProcessor processor;
            setParameter(processor, "quality", quality);
            prepare(processor, channels, 48000.0, 512);

            juce::AudioBuffer<float> buffer(channels, 2048);
            juce::AudioBuffer<float> empty(channels, 0);
            juce::MidiBuffer midi;
            long allocations = 0;

            for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
            {
                const int n = blockIndex % 10 == 9 ? 2048 : 512;
                juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), channels, 0, n);
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < n; ++i)
                        block.setSample(channel, i,
                                        (blockIndex % 4 == 0 ? 0.0f : 2.0f) *
                                            std::sin(0.01f * static_cast<float>(i + blockIndex)));

                // Parameter changes arrive between blocks, as host automation does.
                setParameter(processor, "clip", static_cast<float>(blockIndex % 16));
                setParameter(processor, "clipBypass", (blockIndex / 50) % 2 == 1 ? 1.0f : 0.0f);
                setParameter(processor, "quality",
                             (blockIndex / 25) % 2 == 1 ? 1.0f - quality : quality);

                ScopedAllocationCount count;
                if (blockIndex % 7 == 3)
                    processor.processBlockBypassed(block, midi);
                else
                    processor.processBlock(block, midi);
                processor.processBlock(empty, midi);
                allocations += count.count();
            }

            EXPECT_EQ(allocations, 0);
        }
}

TEST(Realtime, AllocationCounterSeesAllocations)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in sanitizer builds";

    // The sink keeps the compiler from eliding the allocations.
    static volatile const void* sink = nullptr;
    ScopedAllocationCount count;
    std::vector<int> vector(100); // operator new
    sink = vector.data();
    juce::AudioBuffer<float> buffer(2, 512); // malloc, through JUCE's HeapBlock
    sink = buffer.getReadPointer(1);
    EXPECT_EQ(count.count(), 2);
}
