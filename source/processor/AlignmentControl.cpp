/*
 * Lines guitar B up with guitar A by comparing their impulses and writing the shift and polarity
 * found into the parameters. requestAlignment notes the change count and sets alignState to 1,
 * analyseAlignment stores a result with that count and sets 2, and applyAlignmentResult acts only
 * on 2 and returns to 0. The result, its count and the status text are shared under alignLock.
 */
#include "dsp/ImpulseResampler.h"
#include "processor/Processor.h"

namespace corvantis
{

namespace
{
    // Brings an impulse to 48 kHz for the comparison.
    void resampleTo48k (BrakmoorProcessor::Decoded& d)
    {
        if (ImpulseResampler::sameRate (d.sampleRate, 48000.0) || d.buffer.getNumSamples() < 1)
            return;

        d.buffer = ImpulseResampler::resample (d.buffer, d.sampleRate, 48000.0);
        d.sampleRate = 48000.0;
    }
}

void BrakmoorProcessor::requestAlignment()
{
    {
        const juce::ScopedLock sl (alignLock);
        alignStatus = "Analysing A / B...";
    }

    // The count is noted before the flag goes up, so a setting changed during the analysis makes
    // the counts differ and the result is not applied.
    requestedCount = changeCount.load();
    alignState = 1;
    alignRequested = true;

    if (! isThreadRunning())
        startThread();
    notify();
}

void BrakmoorProcessor::analyseAlignment()
{
    const int c = requestedCount.load();
    auto a = selectedIR (guitarA);
    auto b = selectedIR (guitarB);
    resampleTo48k (a);
    resampleTo48k (b);

    const auto r = analyseIRAlignment (a.buffer, b.buffer, 48000.0);
    {
        const juce::ScopedLock sl (alignLock);
        alignResult = r;
        resultCount = c;
    }
    alignState = 2;
}

void BrakmoorProcessor::applyAlignmentResult()
{
    if (alignState.load() != 2)
        return;

    AlignmentResult r;
    bool apply = false;
    {
        const juce::ScopedLock sl (alignLock);
        if (changeCount.load() != resultCount)
            alignStatus = "Settings changed. Run Auto again.";
        else if (alignResult.reliable)
            apply = true;
        else
            alignStatus = "No reliable match. Adjust timing by ear.";
        r = alignResult;
    }

    if (apply)
    {
        // The parameter writes run outside the lock: their listeners reach the
        // host, which may call back into the processor.
        setParam (params.guitarBOffset, r.shiftMs);
        setParam (params.invertB, r.inverted ? 1.0f : 0.0f);
        setParam (params.alignOn, 1.0f);

        const juce::ScopedLock sl (alignLock);
        alignStatus = "Applied / similarity " + juce::String (juce::roundToInt (r.similarity * 100.0f)) + "%"
                      + (r.inverted ? " / B inverted" : "");
        // The writes above may have raised changeCount themselves; reading it again keeps
        // getAlignmentStatus from calling the result just applied outdated.
        resultCount = changeCount.load();
    }

    alignState = 0;
}

juce::String BrakmoorProcessor::getAlignmentStatus() const
{
    const juce::ScopedLock sl (alignLock);
    // The stored text stays as it is; the outdated message is worked out at each call.
    if (alignStatus.startsWith ("Applied") && changeCount.load() != resultCount)
        return "Settings changed. Run Auto again.";
    return alignStatus;
}

} // namespace corvantis
