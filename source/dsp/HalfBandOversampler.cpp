#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace corvantis
{

namespace
{
    // Per stage, from the base rate up: transition width (of the stage's own
    // higher rate) and stop band. Only the first must be steep: the later ones
    // pass what it passes and stop only what would alias into it (what the
    // curve adds there lies far below the signal, and the first stage stops it again).
    struct Design
    {
        double transition, stopbandDb;
    };
    constexpr Design designs[] = { { 0.022, -100.0 }, { 0.24, -95.0 }, { 0.36, -80.0 } };

    using Lanes = HalfBandOversampler::Lanes;

    // One sample of all four lanes through a stage's allpasses, each as
    // y = a x + x[n-1] - a y[n-1] (state: per section the previous input,
    // then the previous output).
    inline Lanes run (Lanes x, const Lanes* a, Lanes* state, int sections) noexcept
    {
        for (int i = 0; i < sections; ++i)
        {
            Lanes* s = state + 2 * i;
            const Lanes y = (a[i] * x + s[0]) - a[i] * s[1];
            s[0] = x;
            s[1] = y;
            x = y;
        }
        return x;
    }

    // Two consecutive samples at once: the second output straight from the
    // output before the pair, y[n+1] = b[n+1] - a b[n] + a^2 y[n-1] with
    // b[n] = a x[n] + x[n-1], so the recursion takes one step per pair.
    inline void runTwo (Lanes& x0, Lanes& x1, const Lanes* a, const Lanes* aa, Lanes* state, int sections) noexcept
    {
        for (int i = 0; i < sections; ++i)
        {
            Lanes* s = state + 2 * i;
            const Lanes b0 = a[i] * x0 + s[0], b1 = a[i] * x1 + x0;
            const Lanes y0 = b0 - a[i] * s[1];
            const Lanes y1 = (b1 - a[i] * b0) + aa[i] * s[1];
            s[0] = x1;
            s[1] = y1;
            x0 = y0;
            x1 = y1;
        }
    }
}

void HalfBandOversampler::prepare (int wantedStages, int maxBlock)
{
    numStages = juce::jlimit (1, maxStages, wantedStages);

    for (int s = 0; s < numStages; ++s)
    {
        auto& stage = stages[s];
        const auto design = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
            designs[s].transition, designs[s].stopbandDb);
        // Even coefficients to the direct branch, odd ones to the delayed. These
        // designs give an even count: a branch filled up with a = 1 would put a
        // pole on the unit circle whose rounding piles up in float.
        jassert (design.alpha.size() % 2 == 0 && design.alpha.size() <= 2 * maxSections);
        stage.sections = juce::jmin (maxSections, (design.alpha.size() + 1) / 2);
        for (int i = 0; i < stage.sections; ++i)
        {
            const float direct = 2 * i < design.alpha.size() ? (float) design.alpha[2 * i] : 1.0f;
            const float delayed = 2 * i + 1 < design.alpha.size() ? (float) design.alpha[2 * i + 1] : 1.0f;
            stage.coefficient[i] = Lanes { direct, direct, delayed, delayed };
            stage.squared[i] = stage.coefficient[i] * stage.coefficient[i];
        }
        levels[s].assign (2, std::vector<float> ((size_t) (std::max (1, maxBlock) << (s + 1)), 0.0f));
    }
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (std::begin (stage.upState), std::end (stage.upState), Lanes {});
        std::fill (std::begin (stage.downState), std::end (stage.downState), Lanes {});
        stage.downDelay[0] = stage.downDelay[1] = 0.0f;
    }
}

void HalfBandOversampler::up (const float* const* input, int channels, int numSamples) noexcept
{
    const float* left = input[0];
    const float* right = input[channels > 1 ? 1 : 0];
    int count = numSamples;
    for (int s = 0; s < numStages; ++s)
    {
        // Interpolation by two: the branches give the even and the odd samples.
        auto& stage = stages[s];
        float* outLeft = levels[s][0].data();
        float* outRight = levels[s][1].data();
        const auto write = [&] (int i, Lanes y) noexcept
        {
            outLeft[2 * i] = y[0];
            outRight[2 * i] = y[1];
            outLeft[2 * i + 1] = y[2];
            outRight[2 * i + 1] = y[3];
        };
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            Lanes y0 = { left[i], right[i], left[i], right[i] };
            Lanes y1 = { left[i + 1], right[i + 1], left[i + 1], right[i + 1] };
            runTwo (y0, y1, stage.coefficient, stage.squared, stage.upState, stage.sections);
            write (i, y0);
            write (i + 1, y1);
        }
        if (i < count)
            write (i, run (Lanes { left[i], right[i], left[i], right[i] }, stage.coefficient, stage.upState, stage.sections));
        left = outLeft;
        right = outRight;
        count *= 2;
    }
}

void HalfBandOversampler::down (float* const* output, int channels, int numSamples) noexcept
{
    int count = numSamples << numStages;
    for (int s = numStages; s-- > 0;)
    {
        // Decimation by two: the even samples through one branch, the odd
        // through the other one sample later, the mean of the two.
        auto& stage = stages[s];
        const float* inLeft = levels[s][0].data();
        const float* inRight = levels[s][1].data();
        float* outLeft = s > 0 ? levels[s - 1][0].data() : output[0];
        float* outRight = s > 0 ? levels[s - 1][1].data() : (channels > 1 ? output[1] : nullptr);
        count /= 2;
        float delayLeft = stage.downDelay[0], delayRight = stage.downDelay[1];
        const auto take = [&] (int i) noexcept
        {
            return Lanes { inLeft[2 * i], inRight[2 * i], inLeft[2 * i + 1], inRight[2 * i + 1] };
        };
        const auto write = [&] (int i, Lanes y) noexcept
        {
            outLeft[i] = (y[0] + delayLeft) * 0.5f;
            if (outRight != nullptr)
                outRight[i] = (y[1] + delayRight) * 0.5f;
            delayLeft = y[2];
            delayRight = y[3];
        };
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            Lanes y0 = take (i), y1 = take (i + 1);
            runTwo (y0, y1, stage.coefficient, stage.squared, stage.downState, stage.sections);
            write (i, y0);
            write (i + 1, y1);
        }
        if (i < count)
            write (i, run (take (i), stage.coefficient, stage.downState, stage.sections));
        stage.downDelay[0] = delayLeft;
        stage.downDelay[1] = delayRight;
    }
}

} // namespace corvantis
