/*
 * Plays up to two channels back from ring buffers at a whole-sample delay, with a sign and up to
 * three allpasses. setTarget only records the wanted setting; process picks it up at the start of
 * a block and crossfades from the playing tap to the incoming one. prepare sizes the lines, so it
 * has to come first.
 */
#include "dsp/DryDelay.h"

#include "dsp/RingWrite.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace corvantis
{

namespace
{
    constexpr double fadeSeconds = 0.05;
}

// With 0.5 s at 48 kHz and blocks of 512, longest is 24000 and length 24513. process relies on
// numSamples staying within maxBlock.
void DryDelay::prepare (double sampleRate, int channels, int maxBlock, double longestSeconds)
{
    juce::ignoreUnused (channels);
    longest = (int) std::ceil (longestSeconds * sampleRate);
    length = longest + std::max (1, maxBlock) + 1;
    for (auto& channel : lines)
    {
        channel.line.assign ((size_t) length, 0.0f);
        channel.fade.reset (sampleRate, fadeSeconds);
    }
    reset();
}

void DryDelay::reset() noexcept
{
    for (auto& channel : lines)
    {
        std::fill (channel.line.begin(), channel.line.end(), 0.0f);
        channel.fade.setCurrentAndTargetValue (0.0f);
        channel.wanted.state[0] = channel.wanted.state[1] = channel.wanted.state[2] = 0.0;
        // All taps take the latest target, so playback resumes on it without a fade.
        channel.incoming = channel.playing = channel.wanted;
    }
    written = 0;
}

void DryDelay::setTarget (int c, int delaySamples, float sign, int allpassStages, double allpassCoefficient) noexcept
{
    auto& wanted = lines[c & 1].wanted;
    wanted.delay = juce::jlimit (0, longest, delaySamples);
    wanted.sign = sign < 0.0f ? -1.0f : 1.0f;
    wanted.stages = juce::jlimit (0, 3, allpassStages);
    // With no stages the coefficient is forced to 0, so a change in it alone can't make the taps
    // differ and start a needless fade.
    wanted.coefficient = wanted.stages > 0 ? allpassCoefficient : 0.0;
}

// Advances the tap's allpass memories, so it must run once per sample, in order. One wrap is
// enough because the delay never exceeds longest, which is below length.
forcedinline float DryDelay::read (const Channel& channel, Tap& tap, int at) const noexcept
{
    int i = at - tap.delay;
    if (i < 0)
        i += length;
    double x = tap.sign * channel.line[(size_t) i];
    for (int s = 0; s < tap.stages; ++s)
    {
        // y = a x + s; s = x - a y: (a + z^-1) / (1 + a z^-1).
        const double y = tap.coefficient * x + tap.state[s];
        tap.state[s] = x - tap.coefficient * y;
        x = y;
    }
    return (float) x;
}

void DryDelay::process (const float* const* input, float* const* output, int channels, int numSamples) noexcept
{
    for (int c = 0; c < std::min (channels, 2); ++c)
    {
        auto& channel = lines[c];
        float* line = channel.line.data();

        // A fade under way finishes before the next one starts.
        if (! channel.fade.isSmoothing())
        {
            if (channel.fade.getTargetValue() > 0.0f)
            {
                // The incoming tap brings its allpass memories along, so the output carries on
                // unbroken when the fade drops to 0.
                channel.playing = channel.incoming;
                channel.fade.setCurrentAndTargetValue (0.0f);
            }
            if (! (channel.wanted == channel.playing))
            {
                // The incoming allpasses start from rest while the fade is still near 0.
                channel.incoming = channel.wanted;
                channel.incoming.state[0] = channel.incoming.state[1] = channel.incoming.state[2] = 0.0;
                channel.fade.setTargetValue (1.0f);
            }
        }

        // The block goes into the line first: the line is longer than the
        // longest delay and a block together, so nothing still to be read is
        // overwritten.
        writeRing (line, length, written, input[c], numSamples);
        // Decided once per block: if a fade ends midway, the rest still reads both taps, and the
        // next block promotes the incoming one.
        const bool fading = channel.fade.isSmoothing() || channel.fade.getTargetValue() > 0.0f;
        if (! fading && channel.playing.stages == 0)
        {
            // A settled whole-sample delay: straight copies, the sign applied after.
            int from = written - channel.playing.delay;
            if (from < 0)
                from += length;
            readRing (line, length, from, output[c], numSamples);
            if (channel.playing.sign < 0.0f)
                juce::FloatVectorOperations::negate (output[c], output[c], numSamples);
            continue;
        }

        int at = written;
        for (int i = 0; i < numSamples; ++i)
        {
            float y = read (channel, channel.playing, at);
            if (fading)
            {
                const float g = channel.fade.getNextValue();
                y += g * (read (channel, channel.incoming, at) - y);
            }
            output[c][i] = y;
            if (++at == length)
                at = 0;
        }
    }

    // Moves only after the channel loop, since both channels write from the same position.
    written = (written + numSamples) % length;
}

} // namespace corvantis
