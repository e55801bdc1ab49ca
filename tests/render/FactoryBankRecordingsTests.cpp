#include "render/RenderToolFixture.h"

#include "processor/ClipCurve.h"
#include "processor/FactoryBank.h"

#include <cstdlib>

using namespace render_tests;

// Every promise a factory preset's description makes holds on real
// recordings of several kinds (game music that Debian ships, fetched by
// tools/presets/fetch-tracks.sh): rendered as a user renders them, each
// output measured as written.
TEST_F(RenderTool, EveryPresetKeepsItsPromisesOnRealRecordings)
{
    const auto* tracks = std::getenv("QUORVEL_REAL_TRACKS");
    if (tracks == nullptr)
        GTEST_SKIP() << "runs as FactoryBank.RealRecordings, which fetches the recordings";
    auto recordings = juce::File(tracks).findChildFiles(juce::File::findFiles, false);
    recordings.sort();
    ASSERT_GE(recordings.size(), 6);

    for (const auto& preset : factoryBank)
    {
        SCOPED_TRACE(preset.name);
        const auto& promise = preset.promise;
        if (!promise.samplePeakMaxDbfs.has_value() && !promise.leastLoudnessChangeLu.has_value() &&
            !promise.mostLoudnessChangeLu.has_value())
            continue; // it promises nothing that can be measured
        const auto out = folder.getChildFile(juce::String(preset.name).replaceCharacter(' ', '-'));
        juce::StringArray arguments;
        for (const auto& recording : recordings)
            arguments.add(recording.getFullPathName());
        arguments.addArray({"-o", out.getFullPathName() + "/", "--format", "wav", "-q", "--json",
                            "--preset", preset.name});
        const auto result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto reports = juce::JSON::parse(result.output);
        ASSERT_EQ(reports.size(), recordings.size());
        for (int index = 0; index < recordings.size(); ++index)
        {
            const auto& recording = recordings[index];
            SCOPED_TRACE(recording.getFileName());
            const double change = reports[index]["loudnessChangeLu"];
            if (promise.leastLoudnessChangeLu.has_value())
                EXPECT_GE(change, *promise.leastLoudnessChangeLu);
            if (promise.mostLoudnessChangeLu.has_value())
                EXPECT_LE(change, *promise.mostLoudnessChangeLu);
            if (!promise.samplePeakMaxDbfs.has_value())
                continue;

            const auto written =
                readAudio(out.getChildFile(recording.getFileNameWithoutExtension() + ".wav"));
            const auto ceiling = juce::Decibels::decibelsToGain(*promise.samplePeakMaxDbfs);
            EXPECT_LE(peakOf(written), ceiling * 1.000001f);
            if (!promise.untouchedBelowPeak)
                continue;
            // Below the hardest knee (a thousandth of full scale wide), every
            // sample as it came in, but for the rounding of the two gains.
            const auto input = readAudio(recording);
            ASSERT_EQ(input.getNumSamples(), written.getNumSamples());
            const float below = ceiling * (1.0f - Dsp::kneeHalfWidth(1.0f));
            juce::int64 changed = 0, under = 0;
            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    const float in = input.getSample(channel, i);
                    if (std::abs(in) >= below)
                        continue;
                    ++under;
                    changed +=
                        std::abs(written.getSample(channel, i) - in) > 1e-6f * std::abs(in) + 1e-9f
                            ? 1
                            : 0;
                }
            EXPECT_GT(under, 0);
            EXPECT_EQ(changed, 0) << "of " << under << " samples under the ceiling";
        }
    }
}
