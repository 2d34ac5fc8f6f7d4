// The libraries JUCE's LV2 host is built on (lilv, serd, sord, sratom), compiled for
// the hosting library only.
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
