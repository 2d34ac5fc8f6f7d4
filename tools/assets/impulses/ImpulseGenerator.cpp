// The factory impulse responses: one entry point that picks the model and the
// recipe for a resource by its file name.
//
//   extra_<g>.wav      guitar body g (1 ... 12)      guitars.txt (and microphones.txt)
//   mic_<m>.wav        microphone colour m (1 ... 9)  microphones.txt
//   space_<k>.wav      studio space k (0 ... 7)       spaces.txt
//   reverb_<r>_L.wav   M7 space r, left input         reverbs.txt, section [reverb_<r>]
//   reverb_<r>_R.wav   M7 space r, right input

#include "ImpulseGenerator.h"
#include "GuitarBodies.h"
#include "Microphones.h"
#include "Rooms.h"

namespace corvantis
{

namespace AssetGen
{
    bool generateImpulse (const juce::String& fileName, const juce::File& recipeDir, juce::MemoryBlock& out,
                          juce::String& error)
    {
        const auto stem = fileName.upToLastOccurrenceOf (".wav", false, true);
        const auto load = [&] (const char* recipeName, Recipe& recipe)
        { return recipe.load (recipeDir.getChildFile (recipeName), error); };

        std::vector<DspKit::Signal> channels;
        Recipe recipe;

        if (stem.startsWith ("extra_") && stem.substring (6).containsOnly ("0123456789"))
        {
            DspKit::Signal body;
            Recipe microphones;
            if (! load ("guitars.txt", recipe) || ! load ("microphones.txt", microphones)
                || ! GuitarBodies::render (stem.substring (6).getIntValue() - 1, recipe, microphones, body, error))
                return false;
            channels.push_back (std::move (body));
        }
        else if (stem.startsWith ("mic_"))
        {
            DspKit::Signal colour;
            if (! load ("microphones.txt", recipe) || ! Microphones::render (fileName, recipe, colour, error))
                return false;
            channels.push_back (std::move (colour));
        }
        else if (stem.startsWith ("space_"))
        {
            if (! load ("spaces.txt", recipe) || ! Rooms::render (fileName, 0, recipe, channels, error))
                return false;
        }
        else if (stem.startsWith ("reverb_") && (stem.endsWith ("_L") || stem.endsWith ("_R")))
        {
            const auto section = stem.dropLastCharacters (2);
            if (! load ("reverbs.txt", recipe) || ! Rooms::render (section, stem.endsWith ("_L") ? 0 : 1, recipe, channels, error))
                return false;
        }
        else
        {
            error = "no impulse model for " + fileName;
            return false;
        }

        return DspKit::writeWav (channels, out, error);
    }
}

} // namespace corvantis
