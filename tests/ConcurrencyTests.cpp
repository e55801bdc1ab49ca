#include "TestHelpers.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace testing_support;

// The threads of a real session at once: an audio thread processing, two
// automation threads moving every parameter, and the message thread saving
// and restoring state (which also flushes parameter values into the state
// tree, as the parameter state's own timer does) and reading the published levels.
// Built with ThreadSanitizer in CI, where any data race fails the run.
TEST(Concurrency, AutomationStateAndMeteringWhileAudioRuns)
{
    QuorvelAudioProcessor processor;
    prepare(processor, 2, 48000.0, 256);

    juce::MemoryBlock savedAtStart;
    processor.getStateInformation(savedAtStart);

    std::atomic<bool> running{true};
    std::atomic<long> blocksProcessed{0};
    std::atomic<long> nonFinite{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(1);
            while (running.load())
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample(channel, i, 3.0f * (random.nextFloat() - 0.5f));
                processor.processBlock(buffer, midi);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        nonFinite += std::isfinite(buffer.getSample(channel, i)) ? 0 : 1;
                ++blocksProcessed;
            }
        });

    const auto automate = [&](int seed)
    {
        juce::Random random(seed);
        const auto& parameters = processor.getParameters();
        while (running.load())
        {
            auto* parameter = parameters[random.nextInt(parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(random.nextFloat());
            parameter->endChangeGesture();
        }
    };
    std::thread automationA(automate, 2);
    std::thread automationB(automate, 3);

    float levelSum = 0.0f;
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < until || round < 20; ++round)
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        processor.setStateInformation(
            round % 2 == 0 ? state.getData() : savedAtStart.getData(),
            static_cast<int>(round % 2 == 0 ? state.getSize() : savedAtStart.getSize()));
        levelSum += processor.getInputLevelLeft() + processor.getInputLevelRight() +
                    processor.getOutputLevelLeft() + processor.getOutputLevelRight() +
                    processor.getClipActivity();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    running.store(false);
    audio.join();
    automationA.join();
    automationB.join();

    EXPECT_GT(blocksProcessed.load(), 10);
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_TRUE(std::isfinite(levelSum));

    // What the threads left behind is a state like any other: it moves to a
    // fresh instance unchanged.
    juce::MemoryBlock left;
    processor.getStateInformation(left);
    QuorvelAudioProcessor fresh;
    fresh.setStateInformation(left.getData(), static_cast<int>(left.getSize()));
    juce::MemoryBlock moved;
    fresh.getStateInformation(moved);
    EXPECT_EQ(moved, left);
}
