#include "HalfBandFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// AVX2 copies only on x86-64 ELF, where GCC and clang realign the stack for
// 32-byte spills (Windows x64 builds do not, reliably).
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define QUORVEL_AVX2_KERNEL 1
#else
#define QUORVEL_AVX2_KERNEL 0
#endif

namespace Dsp
{
namespace
{
// The filter loop in vectors across outputs. Written with the compiler's
// generic vectors, so that the same source gives SSE2, NEON or AVX2 code;
// loads and stores go through a packed wrapper, which compiles to unaligned
// vector moves (GCC and clang alike, sanitizers included). Nothing here is a
// call of its own, so the copy inlined into an AVX2 function is AVX2 code
// throughout.
using Float4 = float __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

template <typename Vector> struct [[gnu::packed, gnu::may_alias]] Unaligned
{
    Vector value;
};

template <typename Vector>
[[gnu::always_inline]] inline void filterGroups(const float* tap, int pairs, int span,
                                                const float* x, float* out, int n) noexcept
{
    constexpr int width = static_cast<int>(sizeof(Vector) / sizeof(float));
    constexpr int group = 4 * width;
    static_assert(group <= filterKernelSlack);
    using In = const Unaligned<Vector>*;

    for (int start = 0; start < n; start += group)
    {
        Vector sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
        const float* older = x + start;
        const float* newer = x + start + span - 1;
        for (int p = 0; p < pairs; ++p, ++older, --newer)
        {
            const float t = tap[p];
            const auto* from = reinterpret_cast<In>(older);
            const auto* back = reinterpret_cast<In>(newer);
            sum0 += (from[0].value + back[0].value) * t;
            sum1 += (from[1].value + back[1].value) * t;
            sum2 += (from[2].value + back[2].value) * t;
            sum3 += (from[3].value + back[3].value) * t;
        }
        auto* to = reinterpret_cast<Unaligned<Vector>*>(out + start);
        to[0].value = sum0;
        to[1].value = sum1;
        to[2].value = sum2;
        to[3].value = sum3;
    }
}

void filter16(const float* tap, int pairs, int span, const float* x, float* out, int n) noexcept
{
    filterGroups<Float4>(tap, pairs, span, x, out, n);
}

#if QUORVEL_AVX2_KERNEL
__attribute__((target("avx2"))) void filter32(const float* tap, int pairs, int span, const float* x,
                                              float* out, int n) noexcept
{
    filterGroups<Float8>(tap, pairs, span, x, out, n);
}

bool hasAvx2() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

std::atomic<FilterKernel>& kernelInUse() noexcept
{
    static std::atomic<FilterKernel> kernel{filterKernelsHere().back()};
    return kernel;
}
} // namespace

HalfBandTaps HalfBandTaps::design(float transitionWidth, float stopbandDb)
{
    const auto coefficients =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(transitionWidth,
                                                                                 stopbandDb);
    const auto* taps = coefficients->getRawCoefficients();
    const int length = static_cast<int>(coefficients->getFilterOrder()) + 1;

    // JUCE's design gives 4m + 3 taps: every other tap but the centre is
    // zero, and the non-zero ones sit at even positions around an odd centre.
    jassert(length % 4 == 3);
    const int half = length / 2;
    HalfBandTaps designed;
    for (int k = 0; k < half; k += 2)
        designed.pairs.push_back(taps[k]);
    designed.centre = taps[half];
    designed.span = 2 * static_cast<int>(designed.pairs.size());
    return designed;
}

const char* nameOf(FilterKernel kernel) noexcept
{
    return kernel == FilterKernel::vector32 ? "vector32" : "vector16";
}

std::vector<FilterKernel> filterKernelsHere()
{
    std::vector<FilterKernel> kernels{FilterKernel::vector16};
#if QUORVEL_AVX2_KERNEL
    if (hasAvx2())
        kernels.push_back(FilterKernel::vector32);
#endif
    return kernels;
}

PairFilter pairFilter(FilterKernel kernel) noexcept
{
#if QUORVEL_AVX2_KERNEL
    if (kernel == FilterKernel::vector32 && hasAvx2())
        return filter32;
#endif
    juce::ignoreUnused(kernel);
    return filter16;
}

FilterKernel filterKernelInUse() noexcept
{
    return kernelInUse().load();
}

void useFilterKernel(FilterKernel kernel) noexcept
{
    kernelInUse().store(kernel);
}
} // namespace Dsp
