// libFuzzer entry for one target of support/FuzzTargets.h, chosen at compile
// time (CORVANTIS_FUZZ_TARGET). A broken property aborts, so the fuzzer keeps the
// input as a crash.
#include "support/FuzzTargets.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

using namespace corvantis;

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Lives for the whole process (the fuzzer exits without unwinding), and stays
    // reachable so that a leak check does not count it.
    static juce::ScopedJuceInitialiser_GUI* const juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! corvantis::fuzz::CORVANTIS_FUZZ_TARGET (data, size))
        std::abort();
    return 0;
}
