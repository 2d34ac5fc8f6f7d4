#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace corvantis
{

namespace
{
    // Per stage, from the base rate up: transition width (of the stage's own
    // higher rate) and stop band. Only the first must be steep: the later ones
    // pass what it passes and stop only what would alias into it.
    struct Design
    {
        double transition, stopbandDb;
    };
    constexpr Design designs[] = { { 0.022, -100.0 }, { 0.24, -95.0 }, { 0.36, -95.0 } };

    void designChains (double transition, double stopbandDb, std::vector<double>& direct, std::vector<double>& delayed)
    {
        const auto design = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopbandDb);
        direct.clear();
        delayed.clear();
        for (int i = 0; i < design.alpha.size(); ++i)
            (i % 2 == 0 ? direct : delayed).push_back (design.alpha[i]);
    }
}

void HalfBandOversampler::prepare (int numStages, int maxBlock)
{
    numStages = juce::jlimit (1, (int) std::size (designs), numStages);
    stages.assign ((size_t) numStages, Stage {});
    levels.assign ((size_t) numStages, {});

    for (int s = 0; s < numStages; ++s)
    {
        auto& stage = stages[(size_t) s];
        designChains (designs[s].transition, designs[s].stopbandDb, stage.upDirect.coefficients, stage.upDelayed.coefficients);
        stage.downDirect.coefficients = stage.upDirect.coefficients;
        stage.downDelayed.coefficients = stage.upDelayed.coefficients;
        for (auto* chain : { &stage.upDirect, &stage.upDelayed, &stage.downDirect, &stage.downDelayed })
            for (auto& state : chain->state)
                state.assign (chain->coefficients.size(), 0.0);

        levels[(size_t) s].assign (2, std::vector<float> ((size_t) (std::max (1, maxBlock) << (s + 1)), 0.0f));
    }
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        for (auto* chain : { &stage.upDirect, &stage.upDelayed, &stage.downDirect, &stage.downDelayed })
            for (auto& state : chain->state)
                std::fill (state.begin(), state.end(), 0.0);
        stage.downDelay[0] = stage.downDelay[1] = 0.0;
    }
}

void HalfBandOversampler::up (const float* const* input, int channels, int numSamples) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const float* in = input[c];
        int count = numSamples;
        for (size_t s = 0; s < stages.size(); ++s)
        {
            // Interpolation by two: the branches give the even and the odd samples.
            auto& stage = stages[s];
            float* out = levels[s][(size_t) c].data();
            for (int i = 0; i < count; ++i)
            {
                const double x = in[i];
                out[2 * i] = (float) stage.upDirect.run (x, c);
                out[2 * i + 1] = (float) stage.upDelayed.run (x, c);
            }
            in = out;
            count *= 2;
        }
    }
}

void HalfBandOversampler::down (float* const* output, int channels, int numSamples) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        int count = numSamples << stages.size();
        for (size_t s = stages.size(); s-- > 0;)
        {
            // Decimation by two: the even samples through one branch, the odd
            // through the other one sample later, the mean of the two.
            auto& stage = stages[s];
            const float* in = levels[s][(size_t) c].data();
            float* out = s > 0 ? levels[s - 1][(size_t) c].data() : output[c];
            count /= 2;
            double& delay = stage.downDelay[c];
            for (int i = 0; i < count; ++i)
            {
                const double direct = stage.downDirect.run (in[2 * i], c);
                out[i] = (float) ((direct + delay) * 0.5);
                delay = stage.downDelayed.run (in[2 * i + 1], c);
            }
        }
    }
}

} // namespace corvantis
