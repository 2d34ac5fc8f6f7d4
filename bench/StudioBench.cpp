// Cost of one 256-sample stereo block through the studio (microphone mix and
// room send), against a reference of the same run: one biquad section over the
// same block. Under callgrind, collecting in BrakmoorStudio::update and
// BrakmoorStudio::process only, the same runs give instructions per sample.

#include "dsp/Biquad.h"
#include "dsp/Studio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace corvantis
{

namespace
{
    constexpr int studioBlock = 256;
    constexpr double studioRate = 48000.0;

    // A few seconds of a stereo tone, computed once, copied into each block so
    // that making the input costs next to nothing beside what is measured.
    struct Source
    {
        static constexpr int numBlocks = 64;
        juce::AudioBuffer<float> tone { 2, numBlocks * studioBlock };

        Source()
        {
            for (int c = 0; c < 2; ++c)
            {
                auto* samples = tone.getWritePointer (c);
                for (int i = 0; i < tone.getNumSamples(); ++i)
                    samples[i] = 0.3f * std::sin (0.03f * (float) i + 0.4f * (float) c)
                                 + 0.05f * std::sin (0.71f * (float) i);
            }
        }

        void fill (juce::AudioBuffer<float>& buffer, int block) const
        {
            const int start = (block % numBlocks) * studioBlock;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom (c, 0, tone, c, start, studioBlock);
        }
    };

    using Settings = BrakmoorStudio::Settings;

    // Prepared with the given settings; perBlock (if any) changes them before each block.
    void runStudio (benchmark::State& state, Settings settings,
                    const std::function<void (Settings&, int block)>& perBlock = {})
    {
        BrakmoorStudio studio;
        studio.prepare (studioRate, 2, studioBlock, settings);

        juce::ScopedNoDenormals noDenormals;
        const Source source;
        juce::AudioBuffer<float> mic1 (2, studioBlock), mic2 (2, studioBlock), room (2, studioBlock);
        int block = 0;
        for (auto _ : state)
        {
            source.fill (mic1, block);
            source.fill (mic2, block + 7);
            if (perBlock)
                perBlock (settings, block);
            studio.update (settings, false);
            studio.process (mic1, mic2, studioBlock, true, &room);
            benchmark::DoNotOptimize (mic1.getReadPointer (0));
            benchmark::DoNotOptimize (room.getReadPointer (0));
            ++block;
        }
        state.SetItemsProcessed (state.iterations() * studioBlock);
    }

    // ORTF as the technique menu sets it, with the room in use.
    Settings pairOn()
    {
        Settings s;
        s.technique = StereoRig::Technique::ortf;
        s.mic = s.mic2 = StereoRig::Microphone::cmc6;
        s.mic1On = s.mic2On = true;
        s.pos1 = -17.0f;
        s.pos2 = 17.0f;
        s.dist1 = s.dist2 = 45.0f;
        s.level1 = s.level2 = 0.0f;
        s.pan1 = -100.0f;
        s.pan2 = 100.0f;
        s.micAlign = false;
        s.studioWidth = 90.0f;
        s.early = 40.0f;
        return s;
    }

    void StudioDefaults (benchmark::State& state)
    {
        runStudio (state, {});
    }

    void StudioSingleMoved (benchmark::State& state)
    {
        Settings s;
        s.pos1 = 30.0f;
        s.dist1 = 50.0f;
        runStudio (state, s);
    }

    void StudioPair (benchmark::State& state)
    {
        runStudio (state, pairOn());
    }

    // Both microphones sweep along the guitar and back, a step every block, so
    // every ramp moves and the tone filters are redesigned all the time.
    void StudioPairMoving (benchmark::State& state)
    {
        runStudio (state, pairOn(), [] (Settings& s, int block)
        {
            const float phase = (float) (block % 200) / 200.0f;
            const float sweep = 2.0f * std::abs (2.0f * phase - 1.0f) - 1.0f;
            s.pos1 = -60.0f * sweep;
            s.pos2 = 60.0f * sweep;
            s.dist2 = 45.0f + 20.0f * sweep;
        });
    }

    void StudioReferenceBiquad (benchmark::State& state)
    {
        BrakmoorBiquad filter;
        filter.design (BrakmoorBiquad::peaking, studioRate, 410.0, 0.88, 3.0);
        const Source source;
        juce::AudioBuffer<float> buffer (2, studioBlock);
        int block = 0;
        for (auto _ : state)
        {
            source.fill (buffer, block++);
            for (int c = 0; c < 2; ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                for (int i = 0; i < studioBlock; ++i)
                    samples[i] = (float) filter.process (samples[i], c);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * studioBlock);
    }
}

BENCHMARK (StudioDefaults);
BENCHMARK (StudioSingleMoved);
BENCHMARK (StudioPair);
BENCHMARK (StudioPairMoving);
BENCHMARK (StudioReferenceBiquad);

} // namespace corvantis
