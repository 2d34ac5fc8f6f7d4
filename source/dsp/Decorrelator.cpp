#include "dsp/Decorrelator.h"

#include <algorithm>
#include <cmath>

namespace corvantis
{

void Decorrelator::prepare (double sampleRate)
{
    // Delays with no common factor, so the echoes never line up.
    constexpr double milliseconds[] = { 1.03, 1.79, 2.93, 4.27 };
    for (size_t i = 0; i < std::size (stages); ++i)
        stages[i].line.assign ((size_t) std::max (1, (int) std::lround (milliseconds[i] * 0.001 * sampleRate)), 0.0f);
    clear();
}

void Decorrelator::clear() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.line.begin(), stage.line.end(), 0.0f);
        stage.at = 0;
    }
}

} // namespace corvantis
