#pragma once

// The soak's one subtle rule: which output samples of a block may legally
// stand above the ceiling (±1.0 times the output gain), while another thread
// restores states and a CLAP host's events change parameters inside blocks.
// The audio thread reads the output gain and the clip stage before and after
// each block; what happened between those reads is only partly visible to it.
//
// Order of calls for each block:
//   before = bound.at(gain read before the block, block is processed)
//   ... process the block; bound.note() each output gain an event set ...
//   after  = bound.at(gain read after the block, false)
//   if (ceilingApplies(witness)) every |sample| <= ceilingFor(before, after)
namespace soak
{
// The highest output gain the gain's glide may be at. Every target since
// the gain last came to rest counts, since a glide starts from wherever the
// previous one had got to; the glide only moves while blocks are processed.
class OutputGainBound
{
public:
    // glideBlocks: how many processed blocks a glide takes to reach its target.
    explicit OutputGainBound(int glideBlocks);

    // A target the reads may have missed: one a restore set, or an event's
    // that was replaced again before the read.
    void note(float gain);

    // The bound, given the target read now; processed says whether a block
    // runs (a host-bypassed block leaves the glide where it was).
    float at(float target, bool processed);

private:
    int glideBlocks;
    float lastTarget = 1.0f;
    float bound = 1.0f;
    int steadyBlocks = 0;
};

// What the audio thread saw around one block.
struct BlockWitness
{
    bool hostBypassed = false;
    bool clipStageOnBefore = true; // read before the block
    bool clipStageOnAfter = true;  // read after it: a restore may have switched it
    bool clipBypassedByEvent = false;
    // Restores bump a counter as they start and as they end (odd while one
    // runs): its value before and after the block.
    unsigned restoresBefore = 0;
    unsigned restoresAfter = 0;
    // The host bypass changed so recently that its crossfade, which mixes in
    // the unprocessed input, may still run in the block.
    bool hostBypassFading = false;
};

// Whether the block's samples are held to the ceiling at all: a block that a
// restore overlapped may have heard any mix of old and new values, and one
// whose clip stage was out at any moment, or that the host bypass's fade
// reached, has no ceiling.
bool ceilingApplies(const BlockWitness& witness);

// The ceiling of a block from the bounds before and after it. The gain's
// glide adds up float steps, which may overshoot its target by a few parts
// in ten thousand (below 0.01 dB) on the way.
float ceilingFor(float boundBefore, float boundAfter);
} // namespace soak
