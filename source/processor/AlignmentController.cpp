/*
 * Carries one A/B comparison through its states: request moves to analysing, analyse stores a
 * result and moves to finished, and applyResult either ends at idle or stops at asking, where
 * confirm or dismiss ends it. The result, its change count and the text are shared under the lock,
 * while the state is atomic. A result whose count no longer matches the current one is dropped.
 */
#include "processor/AlignmentController.h"

#include "dsp/ImpulseResampler.h"

namespace corvantis
{

namespace
{
    // Brings an impulse to 48 kHz for the comparison.
    void resampleTo48k (DecodedImpulse& d)
    {
        if (ImpulseResampler::sameRate (d.sampleRate, 48000.0) || d.buffer.getNumSamples() < 1)
            return;

        d.buffer = ImpulseResampler::resample (d.buffer, d.sampleRate, 48000.0);
        d.sampleRate = 48000.0;
    }
}

AlignmentController::AlignmentController (Links l) : links (std::move (l)) {}

AlignmentController::~AlignmentController()
{
    // An update may still be queued at this point; cancelling it keeps applyResult from running on
    // a destroyed object.
    cancelPendingUpdate();
}

void AlignmentController::request()
{
    {
        const juce::ScopedLock sl (lock);
        statusText = "Analysing A / B...";
    }

    requestedCount = links.changeCount();
    current = analysing;
    // Raised after the count and the state, so a worker that takes the request finds both already
    // set.
    requested = true;
    links.wakeWorker();
}

void AlignmentController::analyse()
{
    // Read before the impulses are fetched, so a change during the fetch or the comparison still
    // makes the result outdated.
    const int c = requestedCount.load();
    auto a = links.impulse (0);
    auto b = links.impulse (1);
    resampleTo48k (a);
    resampleTo48k (b);

    const auto r = analyseIRAlignment (a.buffer, b.buffer, 48000.0);
    {
        const juce::ScopedLock sl (lock);
        result = r;
        resultCount = c;
    }
    // Must come before the trigger, because applyResult returns at once in any other state.
    current = finished;
    triggerAsyncUpdate();
}

void AlignmentController::applyResult()
{
    if (current.load() != finished)
        return;

    AlignmentResult r;
    {
        const juce::ScopedLock sl (lock);
        r = result;
        if (links.changeCount() != resultCount)
            statusText = "Settings changed. Run Auto again.";
        else if (! result.reliable)
            statusText = "No reliable match. Adjust timing by ear.";
        else if (result.similarity < confidentSimilarity)
        {
            // A reliable, inverted result of similarity 0.42 and 1.5 ms reads "Low similarity
            // (42%). Apply 1.50 ms and invert B anyway?".
            statusText = "Low similarity (" + juce::String (juce::roundToInt (r.similarity * 100.0f)) + "%). Apply "
                         + juce::String (r.shiftMs, 2) + " ms" + (r.inverted ? " and invert B" : "") + " anyway?";
            current = asking;
            return;
        }
    }

    // Outdated and unreliable results also get here, having only set their text, so the conditions
    // are tested again.
    if (r.reliable && r.similarity >= confidentSimilarity && links.changeCount() == resultCount)
        apply (r);
    current = idle;
}

void AlignmentController::confirm()
{
    if (current.load() != asking)
        return;
    AlignmentResult r;
    bool stale = false;
    {
        const juce::ScopedLock sl (lock);
        r = result;
        // The user may answer much later, so the count is compared once more.
        stale = links.changeCount() != resultCount;
        if (stale)
            statusText = "Settings changed. Run Auto again.";
    }
    if (! stale)
        apply (r);
    current = idle;
}

void AlignmentController::dismiss()
{
    if (current.load() != asking)
        return;
    const juce::ScopedLock sl (lock);
    statusText = "Not applied. Adjust timing by ear.";
    current = idle;
}

void AlignmentController::apply (const AlignmentResult& r)
{
    // The parameter writes run outside the lock: their listeners reach the
    // host, which may call back into the processor.
    links.apply (r.shiftMs, r.inverted);

    const juce::ScopedLock sl (lock);
    statusText = "Applied / similarity " + juce::String (juce::roundToInt (r.similarity * 100.0f)) + "%"
                 + (r.inverted ? " / B inverted" : "");
    resultCount = links.changeCount();
}

juce::String AlignmentController::status() const
{
    const juce::ScopedLock sl (lock);
    // Recognises an applied result by its first word, so the text set in apply must keep starting
    // with it.
    if (statusText.startsWith ("Applied") && links.changeCount() != resultCount)
        return "Settings changed. Run Auto again.";
    return statusText;
}

} // namespace corvantis
