#pragma once

#include "dsp/Alignment.h"
#include "processor/ImpulseDecoder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace corvantis
{

// The A/B alignment from a request to the parameters: the message thread asks, the
// impulse worker analyses guitar A against B, and the result reaches the
// parameters on the message thread by itself (an async update), with or without a
// window. A result is applied only when it is reliable and nothing has changed
// since the request; a reliable result of low similarity (below half) waits for
// the user to confirm it or keep B as it is.
class AlignmentController : private juce::AsyncUpdater
{
public:
    enum State { idle = 0, analysing = 1, finished = 2, asking = 3 };
    // Below this similarity a result is applied only when the user confirms it.
    static constexpr float confidentSimilarity = 0.5f;

    // What the controller needs of the processor.
    struct Links
    {
        std::function<int()> changeCount;                       // any thread
        std::function<DecodedImpulse (int slot)> impulse;       // the worker: guitar A (0) or B (1) as decoded now
        std::function<void (float shiftMs, bool inverted)> apply;   // message thread: B's timing and polarity, with gestures
        std::function<void()> wakeWorker;                       // message thread
    };

    explicit AlignmentController (Links links);
    ~AlignmentController() override;

    // Message thread: starts an analysis of the selected impulses.
    void request();
    // The worker: whether an analysis was asked for since it last looked.
    bool takeRequest() noexcept { return requested.exchange (false); }
    // The worker: compares A and B at 48 kHz and leaves the result for the message thread.
    void analyse();
    // Message thread: applies a finished result (done by itself once the analysis ends).
    void applyResult();
    // Message thread: the user's answer to a low-similarity result.
    void confirm();
    void dismiss();

    juce::String status() const;
    State state() const noexcept { return (State) current.load(); }

private:
    void handleAsyncUpdate() override { applyResult(); }
    void apply (const AlignmentResult&);

    Links links;
    std::atomic<int> requestedCount { 0 };
    std::atomic<bool> requested { false };
    std::atomic<int> current { idle };
    juce::CriticalSection lock;
    AlignmentResult result;
    int resultCount = 0;
    juce::String statusText { "Auto compares the selected A/B impulses" };
};

} // namespace corvantis
