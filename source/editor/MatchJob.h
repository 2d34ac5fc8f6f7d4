#pragma once

#include "processor/ReferenceMatch.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace corvantis
{

// Matches a DI recording to a reference recording (ReferenceMatch) on a thread of
// its own: it renders the DI through every factory program, which takes a while.
// The answer arrives on the message thread; destroying the job cancels the match
// and nothing arrives.
class MatchJob : private juce::Thread
{
public:
    using Done = std::function<void (bool ok, const ReferenceMatch::Result& result, const juce::String& error)>;

    MatchJob (const juce::File& di, const juce::File& reference, Done done);
    ~MatchJob() override;

    double getProgress() const noexcept { return progress.load(); }

    // Reads a recording (WAV or AIFF); false with the message for the user.
    static bool read (const juce::File& file, const juce::String& what, ReferenceMatch::Recording& out, juce::String& error);

private:
    void run() override;

    juce::File di, reference;
    Done done;
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> cancel { false };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchJob)
};

} // namespace corvantis
