#pragma once

namespace corvantis
{

// Registers the chain, floor and peer benchmarks of every setting. They are
// made at run time (after JUCE is up), since the settings are read from the
// processor's own parameter lists.
void registerChainBenchmarks();

} // namespace corvantis
