#include "soak/CeilingRule.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// The races between the audio thread's reads, a restore on another thread and
// a CLAP event inside the block: which leave the block held to the ceiling.
TEST(SoakCeilingRule, HoldsABlockToTheCeilingOnlyWhenNothingRacedIt)
{
    const struct
    {
        const char* race;
        soak::BlockWitness witness;
        bool applies;
    } cases[] = {
        {"nothing happened", {}, true},
        {"the host bypassed the block", {true, true, true, false, 0, 0}, false},
        {"the clip stage was out before", {false, false, true, false, 0, 0}, false},
        {"a restore took the clip stage out during the block",
         {false, true, false, false, 0, 0},
         false},
        {"an event took the clip stage out inside the block",
         {false, true, true, true, 0, 0},
         false},
        {"a restore was under way at the start", {false, true, true, false, 1, 1}, false},
        {"a restore began during the block", {false, true, true, false, 2, 3}, false},
        {"a restore ran wholly inside the block", {false, true, true, false, 2, 4}, false},
        {"restores came and went before the block", {false, true, true, false, 6, 6}, true},
        {"the host bypass's fade reached the block", {false, true, true, false, 0, 0, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soak::ceilingApplies(c.witness), c.applies) << c.race;
}

// The output gain's bound through the moves that can happen to it. Each step
// is one block: a gain the reads missed (a restore's, or an event's replaced
// before the read; 0 for none), the target read, whether the block ran.
TEST(SoakCeilingRule, TheGainBoundKeepsEveryTargetTheGlideMayStillBeAt)
{
    struct Step
    {
        float missed, read;
        bool processed;
        float bound;
    };
    const struct
    {
        const char* moves;
        std::vector<Step> steps;
    } cases[] = {
        {"a raised target counts at once", {{0, 1, true, 1}, {0, 2, true, 2}}},
        {"a lowered one only once the glide down has had its blocks",
         {{0, 2, true, 2},
          {0, 1, true, 2},
          {0, 1, true, 2},
          {0, 1, true, 2},
          {0, 1, true, 2},
          {0, 1, true, 1}}},
        {"bypassed blocks do not move the glide",
         {{0, 2, true, 2},
          {0, 1, false, 2},
          {0, 1, false, 2},
          {0, 1, false, 2},
          {0, 1, false, 2},
          {0, 1, false, 2}}},
        {"a gain the reads missed counts as long as a glide from it may last",
         {{0, 1, true, 1}, {3, 1, true, 3}, {0, 1, true, 3}, {0, 1, true, 3}, {0, 1, true, 1}}},
        {"a missed gain below the bound changes nothing", {{0, 2, true, 2}, {0.5f, 2, true, 2}}},
        {"a glide towards one target restarts at the next",
         {{0, 4, true, 4},
          {0, 2, true, 4},
          {0, 2, true, 4},
          {0, 1, true, 4},
          {0, 1, true, 4},
          {0, 1, true, 4},
          {0, 1, true, 4},
          {0, 1, true, 1}}},
    };
    for (const auto& c : cases)
    {
        soak::OutputGainBound bound(3);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            bound.note(step.missed);
            EXPECT_EQ(bound.at(step.read, step.processed), step.bound)
                << c.moves << ", block " << i;
        }
    }
}

TEST(SoakCeilingRule, TheCeilingAllowsTheGlidesRoundingAndNoMore)
{
    EXPECT_FLOAT_EQ(soak::ceilingFor(1.0f, 2.0f), 2.002f);
    EXPECT_FLOAT_EQ(soak::ceilingFor(2.0f, 1.0f), 2.002f);
    EXPECT_LT(soak::ceilingFor(1.0f, 1.0f), 1.00116f); // 0.01 dB
}
} // namespace
