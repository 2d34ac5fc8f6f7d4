#pragma once

#include "dsp/M7Reverb.h"

namespace corvantis
{

// The factory impulses of the M7 reverb's two spaces: read from the sealed
// resources and installed into a prepared reverb. Part of the processor's
// prepare path (audio stopped); it allocates and decodes.
struct ReverbSpaces
{
    static void install (BrakmoorM7& reverb);
};

} // namespace corvantis
