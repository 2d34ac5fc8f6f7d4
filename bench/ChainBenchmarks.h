#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// Registers the chain, floor and peer benchmarks of every setting. They are
// made at run time (after JUCE is up), since the settings are read from the
// processor's own parameter lists.
void registerChainBenchmarks();

// Under callgrind: one block-times case (its name with underscores), every
// block dumped on its own. Returns the program's exit code.
int profileBlockTimes (const juce::String& name);

} // namespace corvantis
