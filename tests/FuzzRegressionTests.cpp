// Replays every saved fuzz input (tests/fuzz/regressions/<target>/*) through its
// target in every build, so a parser fault the fuzzers once found stays fixed.
#include "support/FuzzTargets.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace corvantis;

TEST (FuzzRegressions, SavedInputsKeepEveryProperty)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const auto root = juce::File (CORVANTIS_SOURCE_DIR).getChildFile ("tests/fuzz/regressions");
    int replayed = 0;

    for (const auto& target : corvantis::fuzz::targets)
    {
        for (const auto& file : root.getChildFile (target.name).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
            EXPECT_TRUE (target.run (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
                << target.name << ": " << file.getFileName();
            ++replayed;
        }
    }

    corvantis::fuzz::releaseSharedState();
    EXPECT_GT (replayed, 0) << "no saved inputs under " << root.getFullPathName();
}
