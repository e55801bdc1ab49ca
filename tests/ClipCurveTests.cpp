/*
 * Checks the clip curve at two levels: a table of worked points runs through a whole processor,
 * and the curve function alone is swept for its general shape. The table shows whether the
 * parameters reach the curve with the right scaling, while the sweep covers inputs and knee widths
 * the table leaves out. Each point gets a new processor, so no point depends on another.
 */
#include "TestHelpers.h"
#include "processor/ClipCurve.h"

using namespace testing_support;

namespace
{
struct CurvePoint
{
    // On the parameter's scale: 80 matches a knee half-width k of 0.2, and 0 matches 1. Inside the
    // knee the rows follow y - (y - (1 - k))^2 / (4k), so 0.9 gives 0.9 - 0.01 / 0.8 = 0.8875.
    float clipCurve;
    float clipDb;
    float input;
    float expected;
    // Zero demands the exact value.
    float tolerance;
};

// Worked values of the clip curve with every ramp settled (prepareToPlay
// starts the ramps at the current settings), quality off.
const CurvePoint curvePoints[] = {
    {80, 0, 0.5f, 0.5f, 1e-7f},
    {80, 0, 0.9f, 0.8875f, 1e-6f},
    {80, 0, 1.0f, 0.95f, 1e-6f},
    {80, 0, 1.1f, 0.9875f, 1e-6f},
    {80, 0, 1.2f, 1.0f, 1e-6f},
    {80, 0, 3.0f, 1.0f, 0.0f},
    {80, 0, -1.0f, -0.95f, 1e-6f},
    {80, 0, 0.0f, 0.0f, 0.0f},
    {80, 0, -0.9f, -0.8875f, 1e-6f},
    {100, 0, 0.9995f, 0.99944f, 1e-5f},
    {100, 0, 1.0f, 0.99975f, 1e-6f},
    {100, 0, 1.001f, 1.0f, 1e-6f},
    {100, 0, 0.998f, 0.998f, 1e-7f},
    {0, 0, 0.5f, 0.4375f, 1e-6f},
    {0, 0, 1.0f, 0.75f, 1e-6f},
    {0, 0, 1.5f, 0.9375f, 1e-6f},
    {0, 0, 2.0f, 1.0f, 1e-6f},
    {0, 0, -1.5f, -0.9375f, 1e-6f},
    // Drive: 10^(15/20) and 10^(6/20) applied before the curve.
    {80, 15, 0.1f, 0.1f * 5.6234133f, 1e-6f},
    {80, 6, 0.1f, 0.1f * 1.9952623f, 1e-6f},
};
} // namespace

TEST(ClipCurve, EngineProducesTheWorkedValues)
{
    for (const auto& point : curvePoints)
    {
        SCOPED_TRACE(testing::Message() << "curve " << point.clipCurve << " clip " << point.clipDb
                                        << " input " << point.input);
        QuorvelAudioProcessor processor;
        setParameter(processor, "clipCurve", point.clipCurve);
        setParameter(processor, "clip", point.clipDb);
        prepare(processor, 2, 48000.0, 64);

        const auto output =
            processInBlocks(processor, makeSignal(2, 64, constant(point.input)), 64);
        // The first frame of one channel and the last of the other, so a ramp still moving or a
        // channel left out would show.
        EXPECT_NEAR(output.getSample(0, 0), point.expected, point.tolerance);
        EXPECT_NEAR(output.getSample(1, 63), point.expected, point.tolerance);
    }
}

TEST(ClipCurve, IsOddMonotoneBoundedAndSmoothAtBothEndsOfTheKnee)
{
    for (const float k : {0.001f, 0.05f, 0.2f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(k);
        float previous = 0.0f;
        for (int step = 0; step <= 4000; ++step)
        {
            const float y = static_cast<float>(step) * 0.001f;
            const float value = Dsp::softClip(y, k);
            EXPECT_GE(value, previous);
            EXPECT_LE(value, 1.0f);
            EXPECT_EQ(Dsp::softClip(-y, k), -value);
            previous = value;
        }

        // Value and slope meet the straight line at 1 - k and the flat top at 1 + k.
        const float h = 1e-2f * k;
        for (const float edge : {1.0f - k, 1.0f + k})
        {
            // A jump at the edge would break this; the knee's own bend adds only about 0.0025h.
            EXPECT_NEAR(Dsp::softClip(edge - h, k) + Dsp::softClip(edge + h, k),
                        2.0f * Dsp::softClip(edge, k), 0.01f * h + 2e-6f);
            const float slopeBelow = (Dsp::softClip(edge, k) - Dsp::softClip(edge - h, k)) / h;
            const float slopeAbove = (Dsp::softClip(edge + h, k) - Dsp::softClip(edge, k)) / h;
            // The bend accounts for about h / (4k) = 0.0025. The rest is room for rounding, which
            // weighs most at k = 0.001, where h is only 1e-5.
            EXPECT_NEAR(slopeBelow, slopeAbove, 0.02f);
        }
    }
}
