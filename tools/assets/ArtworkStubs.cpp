#include "MicrophoneSprites.h"
#include "RoomSheets.h"
#include "Generators.h"
bool MicrophoneSprites::render (const ArtworkRecipe&, juce::Image&, juce::String& e) { e = "todo"; return false; }
bool RoomSheets::handles (const juce::String& f) { return f == "interiors.png" || f == "sessions.png" || f == "stages.png"; }
bool RoomSheets::render (const juce::String&, const ArtworkRecipe&, juce::Image&, juce::String& e) { e = "todo"; return false; }
namespace AssetGen { bool renderContactSheet (const juce::File&, const juce::File&, juce::String& e) { e = "todo"; return false; } }
