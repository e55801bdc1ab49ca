#pragma once

namespace Dsp
{
// What a signal stage is prepared for. Every stage has the same life:
//
//   prepare(setup) allocates and starts clean; not on the audio thread
//   reset()        audio thread, between blocks: starts clean again, keeping
//                  the settings and what was allocated
//   process(...)   audio thread: one block of at most setup.maximumBlock frames
//                  (the chain takes any length, in pieces)
struct ProcessSetup
{
    double sampleRate = 44100.0;
    int maximumBlock = 512; // frames per block, at the host's rate
    int channels = 2;
};
} // namespace Dsp
