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
}
