// generateArtwork: one factory picture from the artwork recipe.

#include "ArtworkGenerator.h"
#include "ArtworkCommon.h"
#include "ArtworkRecipe.h"
#include "Enclosure.h"
#include "GuitarSheets.h"
#include "MicrophoneSprites.h"
#include "PedalBoard.h"
#include "RoomSheets.h"

namespace corvantis
{

namespace AssetGen
{
    // Loads the recipe afresh on each call and lets the file name choose one renderer. On failure
    // it returns false with the reason in error. A failure before encoding leaves out untouched,
    // because only encodePng writes to it.
    bool generateArtwork (const juce::String& fileName, const juce::File& recipeDir, juce::MemoryBlock& out,
                          juce::String& error)
    {
        ArtworkRecipe recipe;
        if (! recipe.load (recipeDir.getChildFile ("artwork.txt"), error))
            return false;

        juce::Image image;
        bool ok = false;
        // The sheet generators decide for themselves which names they handle and are asked first;
        // the other names must match exactly, including case.
        if (GuitarSheets::handles (fileName))
            ok = GuitarSheets::render (fileName, recipe, image, error);
        else if (RoomSheets::handles (fileName))
            ok = RoomSheets::render (fileName, recipe, image, error);
        else if (fileName == "capsules.png")
            ok = MicrophoneSprites::render (recipe, image, error);
        else if (fileName == "sunset.png")
            ok = Enclosure::renderSheet (recipe, image, error);
        else if (fileName == "felt.png")
            ok = PedalBoard::renderFelt (recipe, image, error);
        else if (fileName == "analog.png")
            ok = PedalBoard::renderBoard (recipe, image, error);
        else
            error = "no artwork recipe for " + fileName;

        // Returns before the encoding check so that the renderer's own message is not overwritten.
        if (! ok)
            return false;
        if (! image.isValid() || ! Art::encodePng (image, out))
        {
            error = "cannot encode " + fileName;
            return false;
        }
        return true;
    }
}

} // namespace corvantis
