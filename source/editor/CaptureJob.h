#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvantis
{

// Estimates a body impulse from a stereo take (pickup left, microphone right)
// on a thread of its own, so the editor stays responsive for the many seconds
// a long take needs. The answer arrives on the message thread; destroying the
// job cancels the estimate and nothing arrives.
class CaptureJob : private juce::Thread
{
public:
    // ok, the 48 kHz mono WAV bytes of the impulse, and what the estimate found
    // (the delay, the coherence per octave band) or the message for the user.
    using Done = std::function<void (bool ok, const juce::MemoryBlock& wav, const juce::String& text)>;

    CaptureJob (const juce::File& take, Done done);
    ~CaptureJob() override;

    bool isRunning() const { return isThreadRunning(); }
    // How far the estimate is, 0 ... 1 (any thread).
    double getProgress() const noexcept { return progress.load(); }

    static constexpr juce::int64 maximumSamples = 48000 * 600;

    // Reads the take and estimates its impulse; false with error set when it cannot.
    static bool capture (const juce::File& take, juce::MemoryBlock& wav, juce::String& error,
                         const std::function<bool (double)>& progress = {}, juce::String* report = nullptr);

private:
    void run() override;

    juce::File take;
    Done done;
    std::atomic<double> progress { 0.0 };
    // Shared with the message-thread call so that a late answer can tell the job is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureJob)
};

} // namespace corvantis
