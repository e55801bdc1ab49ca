#include "Targets.h"

#include "Summary.h"

#include "processor/ParameterInfo.h"

#include <cmath>
#include <map>

namespace
{
// The clip range in the parameter's 0.01 dB steps: 0 to 15 dB.
constexpr int steps = static_cast<int>(clipInfo.end * 100.0f);
static_assert(steps == 1500);

float clipOf(int step)
{
    return static_cast<float>(step) / 100.0f;
}

// Regula falsi steps before the search halves its bracket instead: so many
// halvings narrow the whole clip range to one step.
constexpr int falsePositionSteps = 11;
static_assert((1 << falsePositionSteps) >= steps);

// A step in (low, high) where `f`, increasing with the step, is done;
// otherwise the high end of the last bracket, where f >= 0.
int findStep(int low, double atLow, int high, double atHigh, const std::function<double(int)>& f,
             const std::function<bool(double)>& done)
{
    int sameSide = 0; // the Illinois rule: halve a side that keeps being kept
    for (int tried = 0; high - low > 1; ++tried)
    {
        const double guess = tried < falsePositionSteps
                                 ? low + (0.0 - atLow) * (high - low) / (atHigh - atLow)
                                 : (low + high) / 2.0;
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

int mostSearchPasses(const Targets& targets)
{
    if (!targets.lufs.has_value())
        return targets.truePeakMaxDbtp.has_value() ? 1 : 0;
    // Both ends of the clip range, then the regula falsi steps and the halvings.
    return 2 + 2 * falsePositionSteps;
}

void Chosen::setTrim(double trim, std::pair<double, double> trimRange)
{
    trimDb = static_cast<float>(std::floor(trim * 100.0) / 100.0);
    afterGainDb = 0.0f;
    if (trimDb > trimRange.second)
        error = trimOutOfRange(trim);
    if (trimDb < trimRange.first)
    {
        afterGainDb = trimDb - static_cast<float>(trimRange.first);
        trimDb = static_cast<float>(trimRange.first);
    }
}

Chosen chooseForTargets(const Targets& targets, std::pair<double, double> trimRange,
                        const MeasureAt& measure)
{
    Chosen chosen;
    const auto trimTo = [&](double trim) { chosen.setTrim(trim, trimRange); };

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
