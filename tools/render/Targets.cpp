#include "Targets.h"

#include "Summary.h"

#include <cmath>
#include <map>

namespace
{
constexpr int steps = 1500; // 0 to 15 dB of clip in 0.01 dB steps

float clipOf(int step)
{
    return static_cast<float>(step) / 100.0f;
}

// A step in (low, high) where `f`, increasing with the step, is done;
// otherwise the high end of the last bracket, where f >= 0.
int findStep(int low, double atLow, int high, double atHigh, const std::function<double(int)>& f,
             const std::function<bool(double)>& done)
{
    int sameSide = 0; // the Illinois rule: halve a side that keeps being kept
    while (high - low > 1)
    {
        const double guess = low + (0.0 - atLow) * (high - low) / (atHigh - atLow);
        const int step = std::clamp(static_cast<int>(std::lround(guess)), low + 1, high - 1);
        const double value = f(step);
        if (done(value))
            return step;
        if (value < 0.0)
        {
            low = step;
            atLow = value;
            atHigh = sameSide < 0 ? atHigh / 2.0 : atHigh;
            sameSide = std::min(sameSide, 0) - 1;
        }
        else
        {
            high = step;
            atHigh = value;
            atLow = sameSide > 0 ? atLow / 2.0 : atLow;
            sameSide = std::max(sameSide, 0) + 1;
        }
    }
    return high;
}

juce::String trimOutOfRange(double trim)
{
    return "the output gain would have to move up by " + tenths(trim, "dB") +
           ", beyond its range of -20 to 20 dB";
}
} // namespace

Chosen chooseForTargets(const Targets& targets, std::pair<double, double> trimRange,
                        const MeasureAt& measure)
{
    Chosen chosen;
    const auto trimTo = [&](double trim)
    {
        // In the parameter's 0.01 dB steps, rounded down: never above a ceiling.
        chosen.trimDb = static_cast<float>(std::floor(trim * 100.0) / 100.0);
        if (chosen.trimDb > trimRange.second)
            chosen.error = trimOutOfRange(trim);
        // Further down than the output gain goes: the rest is a gain after
        // the plug-in, the same pure gain.
        if (chosen.trimDb < trimRange.first)
        {
            chosen.afterGainDb = chosen.trimDb - static_cast<float>(trimRange.first);
            chosen.trimDb = static_cast<float>(trimRange.first);
        }
    };

    const double ceiling = targets.truePeakMaxDbtp.value_or(0.0) - targets.truePeakMarginDb;
    if (!targets.lufs.has_value())
    {
        // A ceiling alone: the output trimmed down to it where it is over.
        const auto as = measure(std::nullopt, true);
        if (as.truePeakDbtp > ceiling)
            trimTo(ceiling - as.truePeakDbtp);
        return chosen;
    }

    const double target = *targets.lufs;
    const bool withCeiling = targets.truePeakMaxDbtp.has_value();
    // Each clip amount is rendered once, however often the search asks.
    std::map<int, Measured> rendered;
    const auto at = [&](int step)
    {
        const auto known = rendered.find(step);
        if (known != rendered.end())
            return known->second;
        return rendered[step] = measure(clipOf(step), withCeiling);
    };
    const auto least = at(0);
    if (!std::isfinite(least.lufs))
    {
        chosen.error = "the output has no loudness to measure (it is silent, or quieter than "
                       "-70 LUFS throughout): no loudness can be reached from it";
        return chosen;
    }
    chosen.clipDb = 0.0f;
    if (!withCeiling)
    {
        if (least.lufs >= target - 0.1)
        {
            // Quieter than the settings give (or as loud): the trim alone.
            if (least.lufs > target + 0.1)
                trimTo(target - least.lufs);
            return chosen;
        }
        const auto most = at(steps);
        if (most.lufs < target - 0.1)
        {
            chosen.error =
                tenths(target, "LUFS") + " cannot be reached within the clip range: 0 dB gives " +
                tenths(least.lufs, "LUFS") + ", 15 dB gives " + tenths(most.lufs, "LUFS");
            return chosen;
        }
        chosen.clipDb = clipOf(findStep(
            0, least.lufs - target, steps, most.lufs - target,
            [&](int step) { return at(step).lufs - target; },
            [](double off) { return std::abs(off) <= 0.1; }));
        return chosen;
    }

    // With a ceiling: the least clip whose peaks sit close enough above its
    // loudness (within 0.05 dB under the limit), then the trim that brings
    // that loudness to the target.
    const double allowed = ceiling - target;
    const auto room = [&](int step) { return allowed - (at(step).truePeakDbtp - at(step).lufs); };
    int step = 0;
    if (room(0) < 0.0)
    {
        if (room(steps) < 0.0)
        {
            chosen.error = tenths(*targets.truePeakMaxDbtp, "dBTP") + " at " +
                           tenths(target, "LUFS") + " needs peaks at most " +
                           tenths(allowed, "dB") + " above the loudness; the clip range gives " +
                           tenths(allowed - room(0), "dB") + " (0 dB) to " +
                           tenths(allowed - room(steps), "dB") + " (15 dB)";
            return chosen;
        }
        step = findStep(0, room(0), steps, room(steps), room,
                        [](double left) { return left >= 0.0 && left <= 0.05; });
    }
    chosen.clipDb = clipOf(step);
    const auto found = at(step);
    trimTo(target - found.lufs);
    return chosen;
}
