// The studio scene: where microphones are drawn, what a point hits, how a drag
// writes the parameters and in what order the host sees its gestures.

#include "support/ParameterHost.h"
#include "support/ViewFixtures.h"

#include "views/ArtLayout.h"
#include "views/Boutique.h"
#include "views/StudioScene.h"

#include <gtest/gtest.h>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    class Scene : public ::testing::Test
    {
    protected:
        // The pixel positions in these tests hold for this size only.
        void SetUp() override { scene.setSize (1004, 273); }

        void set (const char* id, float value) { setParameter (processor, id, value); }
        float get (const char* id) { return parameterValue (processor, id); }

        void manualPair (float pos1, float pos2, float dist1, float dist2)
        {
            set ("technique", 0);
            set ("mic1On", 1);
            set ("mic2On", 1);
            set ("pos1", pos1);
            set ("pos2", pos2);
            set ("dist1", dist1);
            set ("dist2", dist2);
        }

        void showGuitar (int choice)
        {
            scene.guitarImage = Boutique::guitar (choice + 3);
            scene.guitarMirrored = ArtLayout::pictureMirrored (choice + 3);
        }

        // Members are built in this order and destroyed in reverse: JUCE has to be up before the
        // processor, and the processor has to outlive the scene built on its parameters.
        juce::ScopedJuceInitialiser_GUI gui;
        BrakmoorProcessor processor;
        StudioScene scene { processor.typedParameters() };
    };

    void expectPoint (juce::Point<float> actual, juce::Point<float> expected, const char* what)
    {
        EXPECT_NEAR (actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR (actual.y, expected.y, 1e-3f) << what;
    }
}

TEST_F (Scene, MicrophonesAreDrawnAtTheirParameterPointPlusTheTechniqueOffset)
{
    manualPair (0, 0, 35, 35);
    // Manual draws the two microphones 40 pixels apart even at equal settings, so they don't cover
    // each other.
    expectPoint (scene.micCentre (0), { 402.0f, 111.25f }, "manual mic 1");
    expectPoint (scene.micCentre (1), { 442.0f, 111.25f }, "manual mic 2");

    set ("pos1", -100);
    set ("dist1", 100);
    // This fits 1.2 pixels per unit of pos: 302 is 120 pixels left of 422, the middle between the
    // two manual centres. Downwards, 65 units of dist take y from 111.25 to 192.5, which is 1.25
    // pixels per unit.
    expectPoint (scene.parameterPoint (0), { 302.0f, 192.5f }, "far bridge corner");

    // Mid/Side: the side microphone (angle -90) sits 35 right and 9 up of the mid one.
    struct Case { int technique; juce::Point<float> offset0, offset1; };
    // For X/Y and ORTF the offset is (-35 sin a, 35 cos a - 35): the microphone turns about the
    // end nearest the guitar, 35 pixels above its centre, and that end stays put. At -45 degrees
    // this is 24.7487 and 24.7487 - 35 = -10.2513. The side microphone keeps the 35 sideways but
    // is raised by only 9.
    const Case cases[] = {
        { 4, { 0.0f, 0.0f }, { 35.0f, -9.0f } },
        { 1, { 24.7487f, -10.2513f }, { -24.7487f, -10.2513f } },   // X/Y 90: -45 / +45
        { 3, { 28.6703f, -14.9247f }, { -28.6703f, -14.9247f } },   // ORTF: -55 / +55
        { 2, { 0.0f, 0.0f }, { 0.0f, 0.0f } } };                    // A/B: both straight
    for (auto& c : cases)
    {
        // Only the technique changes here. pos1 is still -100 from above, so the offsets must not
        // depend on the placement.
        set ("technique", (float) c.technique);
        expectPoint (scene.offset (0), c.offset0, "offset 0");
        expectPoint (scene.offset (1), c.offset1, "offset 1");
    }
}

TEST_F (Scene, HitTestUsesTheMicrophoneBodyWithinFortyFourPixels)
{
    manualPair (0, 0, 35, 35);
    set ("mic2On", 0);

    // mic 1's body: the vertical segment x = 402, y 76.25 ... 146.25
    EXPECT_EQ (scene.hit ({ 402.0f - 43.9f, 120.0f }), 0);
    // The limit itself is outside: 43.9 pixels hit and 44.0 miss. At y = 120 the point is level
    // with the body, so the distance is purely horizontal.
    EXPECT_EQ (scene.hit ({ 402.0f - 44.0f, 120.0f }), -1);
    EXPECT_EQ (scene.hit ({ 402.0f, 146.25f + 43.9f }), 0) << "beyond the end counts from the end point";
    EXPECT_EQ (scene.hit ({ 402.0f, 146.25f + 44.0f }), -1);

    set ("mic2On", 1);
    // x = 422 is 20 pixels from both bodies. One pixel to the right, microphone 1 is the nearer.
    EXPECT_EQ (scene.hit ({ 422.0f, 111.25f }), 0) << "a tie goes to microphone 0";
    EXPECT_EQ (scene.hit ({ 423.0f, 111.25f }), 1);

    set ("mic1On", 0);
    set ("mic2On", 0);
    EXPECT_EQ (scene.hit ({ 402.0f, 111.25f }), -1);
    EXPECT_EQ (scene.hit ({ 442.0f, 111.25f }), -1);
}

TEST_F (Scene, DragClampsAtTheRangeAndComesBackExactly)
{
    manualPair (10, 0, 40, 35);
    const auto start = scene.micCentre (0);
    // Made after the parameters are set up, so that the setup does not appear among the recorded
    // events.
    GestureRecorder recorder (processor, { "pos1", "dist1", "pos2", "dist2" });

    scene.mouseDown (mouseAt (scene, start));
    EXPECT_EQ (scene.getDraggedMic(), 0);
    // Each drag position is taken relative to the same start point. 600 pixels would be far beyond
    // the range, so pos1 stops at 100 while dist1, with no vertical movement, keeps its 40.
    scene.mouseDrag (mouseAt (scene, start + juce::Point<float> (600, 0), start));
    EXPECT_EQ (get ("pos1"), 100.0f);
    EXPECT_EQ (get ("dist1"), 40.0f);
    // 12 pixels to the left at 1.2 pixels per unit take pos1 from 10 to 0, measured from the start
    // and not from the clamped 100 before it.
    scene.mouseDrag (mouseAt (scene, start + juce::Point<float> (-12, 500), start));
    EXPECT_EQ (get ("pos1"), 0.0f);
    EXPECT_EQ (get ("dist1"), 100.0f);
    // Back at the start point both values must return exactly, which would fail if the clamped
    // steps were added up.
    scene.mouseDrag (mouseAt (scene, start, start));
    EXPECT_EQ (get ("pos1"), 10.0f);
    EXPECT_EQ (get ("dist1"), 40.0f);
    scene.mouseUp (mouseAt (scene, start, start));

    const std::vector<juce::String> expected { "begin pos1", "begin dist1", "end pos1", "end dist1" };
    EXPECT_EQ (recorder.gestures(), expected);
    for (auto& e : recorder.events)
        EXPECT_FALSE (e.endsWith ("2")) << "only the dragged microphone is written: " << e;
    EXPECT_EQ (get ("pos2"), 0.0f);
}

TEST_F (Scene, MissedMouseUpClosesTheOpenGesturesFirst)
{
    manualPair (0, 0, 35, 35);
    GestureRecorder recorder (processor, { "pos1", "dist1", "pos2", "dist2" });

    scene.mouseDown (mouseAt (scene, scene.micCentre (1)));
    scene.mouseDown (mouseAt (scene, { 900.0f, 230.0f }));   // no mouse-up in between; empty space
    EXPECT_EQ (scene.getDraggedMic(), -1);
    // This drag is ended by release() instead of a mouse-up, and must close its gestures in the
    // same order.
    scene.mouseDown (mouseAt (scene, scene.micCentre (0)));
    scene.release();

    // Each pair of begins is followed by its own ends before the next begins, so gestures of two
    // microphones never overlap.
    const std::vector<juce::String> expected { "begin pos2", "begin dist2", "end pos2", "end dist2",
                                               "begin pos1", "begin dist1", "end pos1", "end dist1" };
    EXPECT_EQ (recorder.gestures(), expected);
}

TEST_F (Scene, ClickWithBothMicrophonesOffStartsNoGesture)
{
    manualPair (0, 0, 35, 35);
    set ("mic1On", 0);
    set ("mic2On", 0);
    GestureRecorder recorder (processor, { "pos1", "dist1", "pos2", "dist2" });
    scene.mouseDown (mouseAt (scene, { 402.0f, 111.25f }));
    scene.mouseUp (mouseAt (scene, { 402.0f, 111.25f }));
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (Scene, PaintsRoomGuitarMicrophonesAndTagsInTheirPlaces)
{
    // The alpha 0xE5 is about 90 %, so what lies behind shows through a little and the pixels are
    // compared with a tolerance.
    const auto readoutBox = juce::Colour (0xE5121214);

    // Every technique with the program's pair, one picture each, in each space
    // and with a guitar from each sheet.
    for (int t = 0; t < 8; ++t)
    {
        showGuitar (t + 4);
        set ("space", (float) t);
        processor.applyTechnique (t);
        if (t == 0)
            manualPair (-40, 50, 35, 60);
        const auto image = render (scene);
        saveReview (image, "scene-technique-" + juce::String (t));
        if (t == 3)
            saveReview (render (scene, 1.25f), "scene-technique-3-125");

        // the read-out boxes of both microphones, left and right
        EXPECT_LT (colourDistance (pixelAt (image, 52, 20), readoutBox), 40) << t;
        EXPECT_LT (colourDistance (pixelAt (image, 953, 20), readoutBox), 40) << t;
        // the BODY tag, dark behind its word
        EXPECT_LT (pixelAt (image, 388, 256).getBrightness(), 0.3f) << t;
    }

    // One microphone on the "Original IR" model, the guitar mirrored; then a custom IR.
    set ("space", 1);
    showGuitar (0);
    manualPair (0, 0, 35, 35);
    set ("mic2On", 0);
    set ("mic", 0);
    const auto original = render (scene);
    saveReview (original, "scene-original-ir");
    // the ring's dark disc and no stand below it
    const auto centre = scene.micCentre (0);
    EXPECT_LT (pixelAt (original, centre.x - 8, centre.y + 6).getBrightness(), 0.25f);

    scene.guitarImage = {};
    // mic2On is still 0 from the picture before, so this leaves both microphones off.
    set ("mic1On", 0);
    const auto custom = render (scene);
    saveReview (custom, "scene-custom-ir");
    // Only nearly pure white is counted, in a 220 by 40 pixel area around the words, so the check
    // does not depend on exact letter shapes.
    int white = 0;
    for (int y = 110; y < 150; ++y)
        for (int x = 400; x < 620; ++x)
            white += custom.getPixelAt (x, y).getBrightness() > 0.95f ? 1 : 0;
    EXPECT_GT (white, 20) << "CUSTOM IR is written in white";
    EXPECT_GT (colourDistance (pixelAt (custom, 52, 20), readoutBox), 40) << "no read-outs with both microphones off";
    EXPECT_EQ (pixelAt (original, 953, 20), pixelAt (custom, 953, 20)) << "no read-out for the switched-off mic 2";

    // the rounded corners are clipped away
    EXPECT_EQ (custom.getPixelAt (0, 0).getAlpha(), 0);
    // The last pixel of the 1004 by 273 picture, opposite the corner checked above.
    EXPECT_EQ (custom.getPixelAt (1003, 272).getAlpha(), 0);
}

TEST_F (Scene, ReadOutsNameMidAndSideOnlyWhenBothAreOn)
{
    // Built through CharPointer_UTF8, because juce::String takes a plain char pointer as ASCII.
    const juce::String degree (juce::CharPointer_UTF8 ("\xc2\xb0"));
    processor.applyTechnique (4);
    // Set after the technique, whose own row places both microphones at 38 cm.
    set ("dist1", 35);
    set ("dist2", 35);
    EXPECT_EQ (scene.readout (0), "Mid   35 cm   0" + degree);
    EXPECT_EQ (scene.readout (1), "Side   35 cm   -90" + degree);
    saveReview (render (scene), "scene-mid-side");

    // With one microphone left, mid and side no longer make sense as names, so the number is
    // shown. The angle still comes from the technique, as the -90 below shows.
    set ("mic2On", 0);
    EXPECT_EQ (scene.readout (0), "Mic 1   35 cm   0" + degree);
    set ("mic2On", 1);
    set ("mic1On", 0);
    EXPECT_EQ (scene.readout (1), "Mic 2   35 cm   -90" + degree);
}
