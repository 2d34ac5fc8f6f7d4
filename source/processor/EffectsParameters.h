/*
 * Declares a reader that splits parameter access into a slow part at construction and a cheap part
 * for each block. It owns none of the values: the handles point into the tree, which must outlive
 * this object.
 */
#pragma once

#include "dsp/Effects.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The effect block's controls as the processor hands them over: the raw
// parameter values, looked up once, read into plain settings once per block.
class EffectsParameters
{
public:
    // Looks up every ID by string, so build it during set-up, after the tree has its parameters.
    explicit EffectsParameters (juce::AudioProcessorValueTreeState& tree);

    // Audio thread safe: atomic loads only.
    BrakmoorEffects::Settings read() const noexcept;

private:
    // Field names double as parameter IDs in the constructor's macro, so they must match the
    // layout's spelling exactly. The pointers have no default value; each one needs its line
    // there.
    struct Handles
    {
        std::atomic<float>* eqOn; std::atomic<float>* lowCut; std::atomic<float>* lowGain; std::atomic<float>* midGain;
        std::atomic<float>* midFreq; std::atomic<float>* midQ; std::atomic<float>* highGain; std::atomic<float>* bassFreq;
        std::atomic<float>* airFreq; std::atomic<float>* presenceFreq; std::atomic<float>* presenceGain;
        std::atomic<float>* presenceQ; std::atomic<float>* notchOn; std::atomic<float>* notchFreq;
        std::atomic<float>* notchDepth; std::atomic<float>* notchQ; std::atomic<float>* compOn;
        std::atomic<float>* threshold; std::atomic<float>* ratio; std::atomic<float>* attack;
        std::atomic<float>* release; std::atomic<float>* makeup; std::atomic<float>* reverbOn;
        std::atomic<float>* reverbMix; std::atomic<float>* preDelay; std::atomic<float>* width;
        std::atomic<float>* reverbType; std::atomic<float>* reverbLowCut; std::atomic<float>* reverbHighCut;
        std::atomic<float>* preampOn; std::atomic<float>* drive; std::atomic<float>* preampTone;
        std::atomic<float>* preampMix; std::atomic<float>* preampOutput; std::atomic<float>* compMix;
        std::atomic<float>* doublerOn; std::atomic<float>* doubleAmount; std::atomic<float>* doubleTiming;
        std::atomic<float>* doubleDetune; std::atomic<float>* doubleWidth;
    };

    // Filled once by the constructor and not changed afterwards, so reading needs no lock for the
    // pointers themselves.
    Handles h;
};
