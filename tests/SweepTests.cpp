/*
 * Runs the processor through a grid of host setups. Googletest makes one test of each entry from
 * allSetups and takes its name from describe. A test sets parameters, prepares, then renders a
 * loud signal in place, block by block, while a seeded generator shortens some blocks and moves
 * two clip parameters in between. Output and meters are checked after the last block.
 */
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
struct HostSetup
{
    int channels;
    double rate;
    int block;
    bool hq;
};

void PrintTo(const HostSetup& setup, std::ostream* out)
{
    *out << setup.channels << " ch, " << setup.rate << " Hz, block " << setup.block
         << (setup.hq ? ", HQ" : "");
}

// Test names must be unique and free of dots, so the rate is cut to a whole number: mono, 44100.0,
// block 64 with HQ gives Mono_44100Hz_Block64_HQ.
std::string describe(const testing::TestParamInfo<HostSetup>& info)
{
    const auto& s = info.param;
    return (s.channels == 1 ? std::string("Mono") : std::string("Stereo")) + "_" +
           std::to_string(static_cast<int>(s.rate)) + "Hz_Block" + std::to_string(s.block) +
           (s.hq ? "_HQ" : "");
}

std::vector<HostSetup> allSetups()
{
    std::vector<HostSetup> setups;
    for (const int channels : {1, 2})
        for (const double rate : {44100.0, 48000.0, 96000.0})
            for (const int block : {1, 7, 64, 333, 512, 4096})
                for (const bool hq : {false, true})
                    setups.push_back({channels, rate, block, hq});
    return setups;
}
} // namespace

class HostSweep : public testing::TestWithParam<HostSetup>
{
};

// Hosts vary the layout, the rate, the block size (sending shorter blocks
// than prepared now and then) and automate while playing: the output must
// stay finite and inside the ceiling throughout.
TEST_P(HostSweep, OutputStaysFiniteAndUnderTheCeiling)
{
    const auto setup = GetParam();
    QuorvelAudioProcessor processor;
    setParameter(processor, "quality", setup.hq ? 1.0f : 0.0f);
    setParameter(processor, "input", 12.0f);
    setParameter(processor, "clip", 15.0f);
    prepare(processor, setup.channels, setup.rate, setup.block);

    const int frames = static_cast<int>(setup.rate / 8);
    // The fixed seed makes a failure repeatable. The same generator feeds the noise, the short
    // blocks and the automation, so an added draw changes all that follow it.
    juce::Random random(7);
    const auto signal = makeSignal(setup.channels, frames,
                                   [&](int, int frame) {
                                       return 1.5f * static_cast<float>(std::sin(0.05 * frame)) +
                                              0.5f * (random.nextFloat() - 0.5f);
                                   });

    juce::AudioBuffer<float> output(signal);
    juce::MidiBuffer midi;
    int start = 0;
    int blockIndex = 0;
    while (start < frames)
    {
        // Blocks 4, 9, 14 and so on get a random length from 1 to the prepared size. It is at
        // least 1, so the loop always moves on.
        const int wanted = blockIndex % 5 == 4 ? 1 + random.nextInt(setup.block) : setup.block;
        const int n = std::min(wanted, frames - start);
        juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), setup.channels, start, n);
        processor.processBlock(piece, midi);
        if (blockIndex % 3 == 0)
        {
            setParameter(processor, "clipCurve", static_cast<float>(random.nextInt(101)));
            setParameter(processor, "clip", 15.0f * random.nextFloat());
        }
        start += n;
        ++blockIndex;
    }

    EXPECT_TRUE(allFinite(output));
    EXPECT_LE(peakOf(output), 1.0f);
    // A silent output would pass the ceiling check; this floor rules it out.
    EXPECT_GT(peakOf(output), 0.9f);
    EXPECT_TRUE(std::isfinite(processor.getClipActivity()));
    EXPECT_GE(processor.getClipActivity(), 0.0f);
    EXPECT_GT(processor.getOutputLevelRight(), -20.0f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostSweep, testing::ValuesIn(allSetups()), describe);
