/*
 * Drives one processor from three threads at once for a set time and counts what happened. One
 * thread feeds it audio blocks and checks allocations, finite samples and peak; another changes
 * random parameters; the calling thread performs random user and host operations and watches that
 * the audio thread advances. They share atomic counters and a stop flag, which is set and followed
 * by both joins before the totals are copied into the result. Each thread has its own random
 * generator, so the seed fixes each one's draws but not how they interleave.
 */
#include "support/ConcurrencySoak.h"

#include "processor/Processor.h"
#include "support/AllocationGuard.h"
#include "support/WavFixtures.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace corvantis;

namespace corvantis::test
{
    namespace
    {
        // Text that is not a number reads as 0, not as the fallback, which applies when the
        // variable is unset.
        double envNumber (const char* name, double fallback)
        {
            const char* text = std::getenv (name);
            return text != nullptr ? std::atof (text) : fallback;
        }

        // Gain parameters are automated only up to these maxima (dB), so that the
        // output bound below means something; everything else spans its whole range.
        struct GainLimit
        {
            const char* id;
            float max;
        };
        constexpr GainLimit gainLimits[] = {
            { "input", 6.0f }, { "output", 6.0f }, { "lowGain", 6.0f }, { "midGain", 6.0f },
            { "presenceGain", 6.0f }, { "highGain", 6.0f }, { "makeup", 6.0f }, { "preampOutput", 6.0f },
            { "level1", 6.0f }, { "level2", 6.0f },
        };

        // The input peaks at 0.5. Every gain stage at its automated maximum adds up
        // to 6 dB each for input, output, four EQ bands, makeup, preamp output and the
        // louder microphone level, 6 dB more for two microphones summed, and the
        // convolutions (body, microphone, room, reverb: unit-energy impulses) may
        // gain up to 40 dB on a tone at a resonance together: 100 dB in all.
        const float outputBound = 0.5f * juce::Decibels::decibelsToGain (100.0f);

        // The result is normalised, 0 to 1. For a limited gain the draw is mapped in dB first:
        // with a range starting at -12 and a maximum of 6, a draw of 0.5 is -3 dB, which is then
        // converted. Other parameters take the draw as it is.
        float randomValueFor (juce::RangedAudioParameter& p, juce::Random& random)
        {
            for (const auto& limit : gainLimits)
                if (p.getParameterID() == limit.id)
                    return p.convertTo0to1 (juce::jmap (random.nextFloat(), p.getNormalisableRange().start, limit.max));
            return random.nextFloat();
        }

        struct Counts
        {
            std::atomic<long> blocks { 0 }, automation { 0 }, selections { 0 }, programs { 0 }, imports { 0 },
                restores { 0 }, presetSaves { 0 }, presetLoads { 0 }, alignments { 0 }, techniques { 0 };
        };
    }

    double soakSeconds (double fallbackSeconds) { return envNumber ("CORVANTIS_SOAK_SECONDS", fallbackSeconds); }
    // The seed passes through a double, so whole numbers are exact up to 2 to the power 53.
    juce::int64 soakSeed() { return (juce::int64) envNumber ("CORVANTIS_SOAK_SEED", 20261221.0); }

    juce::String SoakResult::describe (double seconds, juce::int64 seed) const
    {
        return juce::String::formatted (
            "soak: %.0f s, seed %lld: %ld blocks (%.0f s of audio at 48 kHz), %ld automation changes, %ld guitar/microphone/space "
            "changes, %ld programs, %ld techniques, %ld imports, %ld restores, %ld preset saves, %ld preset loads, "
            "%ld alignment requests; output peak %.2f (bound %.0f), %ld allocations, %ld non-finite samples",
            seconds, (long long) seed, blocks, (double) blocks * blockSize / 48000.0, automation, selections, programs,
            techniques, imports, restores, presetSaves, presetLoads, alignments, (double) peak, (double) bound,
            allocations, nonFinite);
    }

    // The processor has to be prepared for stereo blocks of blockSize beforehand, since it is not
    // prepared here. wait supplies the pause between operations and is called on this thread.
    SoakResult runConcurrencySoak (BrakmoorProcessor& p, int blockSize, double seconds, juce::int64 seed,
                                   const std::function<void (int milliseconds)>& wait)
    {
        TempFolder temp;
        const juce::File wavs[] = { temp.write ("a.wav", makeImpulseWav (1, 44100.0, 4000, 3)),
                                    temp.write ("b.wav", makeImpulseWav (2, 96000.0, 9000, 4)) };
        const auto presetFile = temp.file ("soak.brakmoor");
        long failed = 0;

        Counts counts;
        std::atomic<bool> stop { false };
        std::atomic<long> allocations { 0 }, nonFinite { 0 };
        std::atomic<float> peak { 0.0f };

        std::thread audio ([&]
        {
            juce::Random random (seed);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                // Noise and a low tone, so resonances are excited too.
                const long n0 = counts.blocks.load() * blockSize;
                // Tone and noise each reach 0.25, so the input stays within the 0.5 that the bound
                // assumes. The position goes on from the block count, which keeps the tone, about
                // 100 Hz at 48 kHz, continuous from block to block.
                for (int i = 0; i < blockSize; ++i)
                {
                    const float tone = 0.25f * std::sin (0.0131f * (float) (n0 + i));
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, tone + 0.25f * (2.0f * random.nextFloat() - 1.0f));
                }

                {
                    // The scope holds processBlock alone, so the test's own work around it is not
                    // counted. The guard counts per thread, so allocations by the other two do not
                    // show here.
                    AllocationGuard guard;
                    p.processBlock (buffer, midi);
                    allocations += guard.allocations();
                }

                float blockPeak = 0.0f;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float y = buffer.getSample (c, i);
                        // Non-finite samples are counted but kept out of the peak, which therefore
                        // stays a usable number.
                        if (! std::isfinite (y))
                            ++nonFinite;
                        else
                            blockPeak = juce::jmax (blockPeak, std::abs (y));
                    }
                // A separate load and store is enough here, as this thread is the sole writer of
                // peak.
                if (blockPeak > peak.load())
                    peak = blockPeak;
                ++counts.blocks;
                std::this_thread::yield();
            }
        });

        // Host automation arrives on a thread of its own.
        std::thread automation ([&]
        {
            juce::Random random (seed + 1);
            auto& parameters = p.getParameters();
            while (! stop.load())
            {
                // bypass goes through on about a quarter of its draws, so it changes less often
                // than the others. A pass that changes nothing is still counted below.
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[random.nextInt (parameters.size())]))
                    if (ranged->getParameterID() != "bypass" || random.nextInt (4) == 0)
                        ranged->setValueNotifyingHost (randomValueFor (*ranged, random));
                ++counts.automation;
                std::this_thread::sleep_for (std::chrono::microseconds (500 + random.nextInt (1500)));
            }
        });

        // This thread plays the message thread: the user and the host's state calls.
        juce::Random random (seed + 2);
        juce::MemoryBlock savedState;
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        long lastBlocks = -1;
        auto lastProgress = juce::Time::getMillisecondCounterHiRes();

        auto setChoice = [&] (const char* id)
        {
            auto* parameter = p.parameters.getParameter (id);
            parameter->setValueNotifyingHost (random.nextFloat());
            ++counts.selections;
        };

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            juce::String error;
            switch (random.nextInt (10))
            {
                case 0: setChoice (random.nextBool() ? "extraIR" : "extraIRB"); break;
                case 1: setChoice (random.nextBool() ? "mic" : "mic2"); break;
                case 2: setChoice ("space"); break;
                case 3: p.setCurrentProgram (random.nextInt (BrakmoorProcessor::numPrograms)); ++counts.programs; break;
                case 4:
                    if (! p.importIR (wavs[random.nextInt (2)], error, random.nextInt (2)))
                        ++failed;
                    ++counts.imports;
                    break;
                case 5:
                    // The first visit has to save, as there is nothing to restore yet; later ones
                    // save or restore with equal chance, so a restore may bring back a state from
                    // many operations ago.
                    if (savedState.isEmpty() || random.nextBool())
                        p.getStateInformation (savedState);
                    else
                    {
                        p.setStateInformation (savedState.getData(), (int) savedState.getSize());
                        ++counts.restores;
                    }
                    break;
                case 6:
                    // A load drawn before the first save does nothing and is not counted.
                    if (random.nextBool())
                    {
                        if (! p.savePreset (presetFile, error))
                            ++failed;
                        ++counts.presetSaves;
                    }
                    else if (presetFile.existsAsFile())
                    {
                        if (! p.loadPreset (presetFile, error))
                            ++failed;
                        ++counts.presetLoads;
                    }
                    break;
                case 7:
                    p.requestAlignment();
                    ++counts.alignments;
                    break;
                // Requests and applications are drawn separately, so this may come before any
                // request or long after one.
                case 8: p.applyAlignmentResult(); break;
                default: p.applyTechnique (random.nextInt (8)); ++counts.techniques; break;
            }

            wait (2 + random.nextInt (20));

            // A deadlock shows as an audio thread that stops making blocks.
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (counts.blocks.load() != lastBlocks)
            {
                lastBlocks = counts.blocks.load();
                lastProgress = now;
            }
            else if (now - lastProgress > 20000.0)
            {
                // The process is aborted rather than stopped in order: a stuck audio thread would
                // never see the stop flag, and the join below would wait for ever.
                std::fprintf (stderr, "soak: the audio thread made no block for 20 s\n");
                std::abort();
            }
        }

        // Both threads are joined before the counters are read, so the totals are final.
        stop = true;
        audio.join();
        automation.join();

        SoakResult r;
        r.blocks = counts.blocks.load();
        r.automation = counts.automation.load();
        r.selections = counts.selections.load();
        r.programs = counts.programs.load();
        r.techniques = counts.techniques.load();
        r.imports = counts.imports.load();
        r.restores = counts.restores.load();
        r.presetSaves = counts.presetSaves.load();
        r.presetLoads = counts.presetLoads.load();
        r.alignments = counts.alignments.load();
        r.allocations = allocations.load();
        r.nonFinite = nonFinite.load();
        r.failedOperations = failed;
        r.peak = peak.load();
        // 100 dB is a factor of 100000, so the bound is 0.5 * 100000 = 50000.
        r.bound = outputBound;
        r.blockSize = blockSize;
        // A stall aborts the process in the loop above, so a run that gets here had none.
        r.audioStalled = false;
        return r;
    }
}
