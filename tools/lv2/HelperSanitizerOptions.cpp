// Linked into JUCE's LV2 helper in sanitizer builds only. The helper loads the
// instrumented plug-in to write its TTL files at build time; JUCE's singletons
// it leaves at exit are not ours to fix and must not fail the build.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define CORVANTIS_HELPER_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define CORVANTIS_HELPER_ASAN 1
#endif

#if CORVANTIS_HELPER_ASAN
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif
