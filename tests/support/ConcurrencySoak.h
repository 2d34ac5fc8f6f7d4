#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvantis { class BrakmoorProcessor; }

// Runs the audio thread of a prepared processor for real while everything a
// host and a user can do happens at once from other threads: automation at
// random, guitar, microphone, space, technique and program changes, custom
// imports, state restores, preset loads and saves, alignment runs. The calling
// thread plays the message thread; wait(ms) is how it lets time pass (a plain
// sleep, or a message loop that serves an open editor).
namespace corvantis::test
{
    struct SoakResult
    {
        long blocks = 0, automation = 0, selections = 0, programs = 0, techniques = 0, imports = 0, restores = 0,
             presetSaves = 0, presetLoads = 0, alignments = 0, allocations = 0, nonFinite = 0, failedOperations = 0;
        float peak = 0.0f, bound = 0.0f;
        int blockSize = 256;
        bool audioStalled = false;   // no block for 20 s: a deadlock

        juce::String describe (double seconds, juce::int64 seed) const;
    };

    // The length (CORVANTIS_SOAK_SECONDS, else fallbackSeconds) and seed (CORVANTIS_SOAK_SEED).
    double soakSeconds (double fallbackSeconds);
    juce::int64 soakSeed();

    SoakResult runConcurrencySoak (BrakmoorProcessor& processor, int blockSize, double seconds, juce::int64 seed,
                                   const std::function<void (int milliseconds)>& wait);
}
