#include "CeilingRule.h"

#include <algorithm>

namespace soak
{
OutputGainBound::OutputGainBound(int blocks) : glideBlocks(blocks) {}

void OutputGainBound::note(float gain)
{
    if (gain > bound)
    {
        bound = gain;
        steadyBlocks = 0;
    }
}

float OutputGainBound::at(float target, bool processed)
{
    if (target != lastTarget)
    {
        lastTarget = target;
        steadyBlocks = 0;
        // With glideBlocks at 3, a drop from 2 to 1 keeps the bound at 2 for this block and three
        // more processed ones.
        bound = std::max(bound, target);
    }
    else if (processed && ++steadyBlocks > glideBlocks)
        bound = target;
    return bound;
}

bool ceilingApplies(const BlockWitness& witness)
{
    const bool restoreOverlapped =
        (witness.restoresBefore & 1u) != 0 || witness.restoresAfter != witness.restoresBefore;
    return !witness.hostBypassed && !witness.hostBypassFading && witness.clipStageOnBefore &&
           witness.clipStageOnAfter && !witness.clipBypassedByEvent && !restoreOverlapped;
}

float ceilingFor(float boundBefore, float boundAfter)
{
    return std::max(boundBefore, boundAfter) * 1.001f;
}
} // namespace soak
