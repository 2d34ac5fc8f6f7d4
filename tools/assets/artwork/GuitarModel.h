#pragma once

#include "ArtworkCommon.h"
#include "ArtworkRecipe.h"
#include "Materials.h"

namespace corvantis
{

// One guitar as the recipe describes it, and the geometry that follows from
// it, in millimetres: x runs from the tail block (0) towards the headstock,
// y across the top, negative on the bass side.
struct GuitarDesign
{
    juce::String model;
    uint32_t seed = 1;

    // body outline
    float length = 508, lowerBout = 397, upperBout = 292, waist = 273;
    float lowerCentre = 0.27f, upperCentre = 0.77f, waistAt = 0.56f, tailRound = 2.2f, shoulderRound = 2.6f;
    juce::String cutaway { "none" };     // none, venetian, florentine
    float cutDepth = 1.0f;               // scales how far the scoop reaches into the upper bout

    // top
    Materials::Wood top = Materials::Wood::spruce;
    juce::Colour topColour { 0xFFE2C48C };
    float grain = 3.6f;
    std::vector<std::pair<float, juce::Colour>> burst;   // distance from the edge (mm) -> overlay colour
    juce::Colour binding { 0xFFEFE3C8 };
    float bindingWidth = 2.4f;
    juce::String purfling { "lines" };   // lines, herringbone, abalone, none

    // soundhole and rosette
    juce::String soundhole { "round" };  // round, epaulette
    float holeRadius = 50;
    juce::String rosette { "rings" };    // rings, herringbone, abalone, mosaic, rope
    juce::Colour rosetteColour { 0xFF2A1C14 };

    juce::String pickguard { "teardrop" };   // none, teardrop, taylor, hummingbird, sj200, dreadnought
    juce::Colour guardDark { 0xFF1E0E08 }, guardLight { 0xFF8A3E16 };
    bool guardTortoise = true;

    juce::String bridge { "belly" };     // belly, pyramid, rectangle, taylor, mustache, classical, ovation
    Materials::Wood bridgeWood = Materials::Wood::rosewood;
    juce::Colour bridgeColour { 0xFF3B2418 };
    juce::Colour pinColour { 0xFFF1EBDF };

    // neck
    float scale = 645;
    int joint = 14, frets = 20;
    float nutWidth = 43;
    Materials::Wood fretboardWood = Materials::Wood::rosewood;
    juce::Colour fretboardColour { 0xFF3A2419 };
    juce::Colour fretboardBinding { 0x00000000 };
    juce::String inlay { "dots" };       // none, dots, snowflakes, parallelograms, blocks, diamonds, trapezoids
    juce::Colour neckColour { 0xFF8A4F2A };

    // headstock
    juce::String headstock { "martin" }; // martin, gibson, taylor, yamaha, ovation, guild, lakewood, cort, slotted
    Materials::Wood headWood = Materials::Wood::rosewood;
    juce::Colour headColour { 0xFF241713 };
    juce::Colour logoColour { 0xFFE9D9A8 };
    juce::String tuners { "chrome" };    // chrome, gold, nickel, keystone, butterbean, classical
    juce::String strings { "steel" };    // steel, nylon, steel12

    static GuitarDesign fromRecipe (const ArtworkRecipe& recipe, const ArtworkRecipe::Section& guitar);

    bool twelveString() const { return strings == "steel12"; }
    bool nylon() const { return strings == "nylon"; }
    int stringCount() const { return twelveString() ? 12 : 6; }
};

struct GuitarGeometry
{
    explicit GuitarGeometry (const GuitarDesign& design);

    Art::Polygon body;                    // closed outline
    float saddleX = 0, nutX = 0, boardEndX = 0, holeX = 0, holeR = 0;
    std::vector<float> fretX;             // fretX[n] = position of fret n (0 = nut)
    float headLength = 190;
    juce::Path headstock;

    float halfWidthAt (float x) const;    // of the body outline, from the profile
    float boardHalfWidth (float x) const; // of the fretboard
    float headHalfWidth (float x) const;  // of the headstock outline (approximate)

private:
    const GuitarDesign& design;
    float lobeFactor = 6;
    float lowerBack = 0, upperBack = 0;
    float profile (float x) const;
    void buildBody();
    void buildHeadstock();
};

} // namespace corvantis
