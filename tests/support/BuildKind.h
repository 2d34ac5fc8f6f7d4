#pragma once

namespace corvantis::test
{
    // Whether this is the address/undefined sanitizer build, where measurements on
    // long renders are left to the plain build. A value rather than a macro, so that
    // a test that skips there still compiles its body without warnings.
   #if defined (CORVANTIS_SANITIZER_BUILD)
    inline const bool sanitizerBuild = true;
   #else
    inline const bool sanitizerBuild = false;
   #endif

    // How many rows of a table a measuring test runs: all of them in the plain
    // build, the first few under the sanitizers (same paths, a fraction of the time).
    inline int rowsToRun (int all, int underSanitizers)
    {
        return sanitizerBuild && underSanitizers < all ? underSanitizers : all;
    }
}
