#pragma once

#include <vector>

namespace Dsp
{
// One half-band FIR filter as JUCE designs it for its 2x oversampler: the
// taps that are not zero, folded into symmetric pairs (the first tap of each
// pair), and the centre tap.
struct HalfBandTaps
{
    std::vector<float> pairs;
    float centre = 0.0f;
    int span = 0; // input samples one output spans: twice the pairs

    static HalfBandTaps design(float transitionWidth, float stopbandDb);
};

// The loop that computes a half-band filter's outputs from its folded taps:
//
//   out[i] = sum over p = 0 ... pairs - 1 of (x[i + p] + x[i + span - 1 - p]) * tap[p]
//
// for i < n, each output's sum started at zero and added to in that order of
// p, one rounding per operation and no fused multiply-add. Every kernel keeps
// that arithmetic exactly, so all give the same bits; they differ only in how
// many outputs they compute side by side, in vectors across outputs (four
// vectors of accumulators at a time).
enum class FilterKernel
{
    vector16, // 16-byte vectors: SSE2 on any x86-64, NEON on arm64
    vector32, // 32-byte vectors: AVX2, on x86-64 machines that have it
};

// Kernels work in whole groups of outputs: they write up to this many
// outputs past n, and read as far past the last input the n outputs need.
constexpr int filterKernelSlack = 32;

using PairFilter = void (*)(const float* tap, int pairs, int span, const float* x, float* out,
                            int n) noexcept;

const char* nameOf(FilterKernel kernel) noexcept;
// The kernels this machine runs, the fastest last.
std::vector<FilterKernel> filterKernelsHere();
PairFilter pairFilter(FilterKernel kernel) noexcept;

// The kernel that oversamplers prepared from now on use: the fastest this
// machine runs, unless a test or the benchmark chose another. Any thread.
FilterKernel filterKernelInUse() noexcept;
void useFilterKernel(FilterKernel kernel) noexcept;
} // namespace Dsp
