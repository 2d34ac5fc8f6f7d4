#pragma once

#include <cstddef>
#include <vector>

namespace corvantis
{

// A dense allpass (four Schroeder allpasses in series, 1 to 4.3 ms): its
// output has the input's spectrum but, above a few hundred hertz, none of its
// phase, so mixed into the side of a stereo pair it takes the two channels
// apart without changing their sum. One channel; no allocation after prepare.
class Decorrelator
{
public:
    void prepare (double sampleRate);
    void clear() noexcept;

    float process (float x) noexcept
    {
        for (auto& stage : stages)
        {
            // w[n] = x[n] + g w[n - D]; y[n] = w[n - D] - g w[n].
            float& slot = stage.line[(std::size_t) stage.at];
            const float delayed = slot;
            const float w = x + gain * delayed;
            slot = w;
            if (++stage.at == (int) stage.line.size())
                stage.at = 0;
            x = delayed - gain * w;
        }
        return x;
    }

private:
    static constexpr float gain = 0.6f;

    struct Stage
    {
        std::vector<float> line;
        int at = 0;
    };
    Stage stages[4];
};

} // namespace corvantis
