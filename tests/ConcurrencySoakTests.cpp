// The audio thread against everything a host and a user can do at once (see
// support/ConcurrencySoak.h). Seeded; CORVANTIS_SOAK_SECONDS sets the length
// (default 25 s) and CORVANTIS_SOAK_SEED the seed.
#include "processor/Processor.h"
#include "support/ConcurrencySoak.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

using namespace corvantis;

using namespace corvantis::test;

TEST (ConcurrencySoak, EverythingAtOnceStaysFiniteBoundedAndAllocationFree)
{
    const double seconds = soakSeconds (25.0);
    const auto seed = soakSeed();

    const juce::ScopedJuceInitialiser_GUI juceInit;
    BrakmoorProcessor p;
    p.prepareToPlay (48000.0, 256);

    const auto r = runConcurrencySoak (p, 256, seconds, seed,
                                       [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); });
    std::printf ("%s\n", r.describe (seconds, seed).toRawUTF8());

    EXPECT_FALSE (r.audioStalled);
    EXPECT_GT (r.blocks, 100);
    EXPECT_GT (r.imports + r.restores + r.programs, 3);
    EXPECT_EQ (r.failedOperations, 0) << "an import or preset operation failed";
    EXPECT_EQ (r.allocations, 0) << "the audio thread allocated";
    EXPECT_EQ (r.nonFinite, 0);
    EXPECT_LE (r.peak, r.bound);
}
