#pragma once

#include <algorithm>
#include <cmath>

namespace Dsp
{
// The clip curve: linear up to 1 - k, a parabolic knee of width 2k centred on
// full scale, flat at 1 from 1 + k. Odd-symmetric, with continuous slope.
// Written with selects rather than branches so that loops over it vectorise.
inline float softClip(float y, float k) noexcept
{
    const float a = std::abs(y);
    const float t = a - 1.0f - k;
    const float knee = 1.0f - t * t / (4.0f * k);
    const float shaped = a <= 1.0f - k ? a : (a >= 1.0f + k ? 1.0f : knee);
    return y > 0.0f ? shaped : (y < 0.0f ? -shaped : 0.0f);
}

// Knee half-width for a clip curve normalised to 0 (softest) ... 1 (hardest).
// The floor keeps the parabola's denominator away from zero at the hard end.
inline float kneeHalfWidth(float normalisedCurve) noexcept
{
    return std::max(1.0f - normalisedCurve, 0.001f);
}

// How far a driven sample goes past +1.0, as a non-positive number.
// Only positive excursions count towards clip activity.
inline float overshoot(float driven) noexcept
{
    return std::min(0.0f, 1.0f - driven);
}
} // namespace Dsp
