// The equalizer display: axes and nodes, pointer gestures and their host
// gestures, the curves it draws and the spectrum behind them.

#include "support/ParameterHost.h"
#include "support/ViewFixtures.h"

#include "views/BrakmoorEQDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    // Fixture for the display tests: a processor with a display built on it, at a known rate and
    // size, so that expected pixels and frequencies start from one state. Tests change parameters
    // through set and call the display's mouse handlers directly with made-up events.
    class EQDisplay : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Rate and size come before the first refresh because the top of the frequency axis
            // depends on the rate and node positions depend on the plot area.
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            display.setSize (700, 260);
            display.refresh();
        }

        // Writes a parameter and refreshes in one go, so that nodes and curves read on the next
        // line follow the new value. A test that stores a raw value or changes the rate itself has
        // to call refresh on its own.
        void set (const char* id, float value)
        {
            setParameter (processor, id, value);
            display.refresh();
        }
        float get (const char* id) { return parameterValue (processor, id); }

        // Sends one wheel event at the given point. The empty braces zero every field but the
        // vertical delta set below, and shift asks for the fine step.
        void wheel (juce::Point<float> at, float deltaY, bool shift)
        {
            juce::MouseWheelDetails details {};
            details.deltaY = deltaY;
            const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
            display.mouseWheelMove (mouseAt (display, at, at, mods), details);
        }

        // The declaration order matters: JUCE's GUI must be up before the other two are built.
        // Members are destroyed in reverse, so the display goes before the processor it was given,
        // and the GUI goes last.
        juce::ScopedJuceInitialiser_GUI gui;
        BrakmoorProcessor processor;
        BrakmoorEQDisplay display { processor };
    };

    const juce::Colour paper { 0xFFFAF7F0 };
    const juce::Colour grid { 0xFFDED6C9 };
}

TEST_F (EQDisplay, TopFrequencyFollowsTheRate)
{
    const auto area = display.plotArea();
    // The expected tops fit 0.49 of the rate, capped at 20 kHz: 32000 gives 15680, while 44100
    // would give 21609 and is held at 20000. At 32 kHz the 20k line therefore falls off the axis.
    struct Case { double rate, fTop; bool twentyKLine; };
    for (auto c : { Case { 44100.0, 20000.0, true }, Case { 32000.0, 15680.0, false }, Case { 96000.0, 20000.0, true } })
    {
        processor.setRateAndBufferSizeDetails (c.rate, 512);
        display.refresh();
        EXPECT_DOUBLE_EQ (display.topFrequency(), c.fTop) << c.rate;
        EXPECT_FLOAT_EQ (display.frequencyToX (c.fTop), area.getRight());
        EXPECT_FLOAT_EQ (display.frequencyToX (30000.0), area.getRight()) << "pinned to the right edge";
        EXPECT_FLOAT_EQ (display.frequencyToX (5.0), area.getX()) << "pinned to the left edge";
        // Going to pixels and back must return the same frequency, since dragging turns pointer
        // positions into parameter values through this inverse.
        EXPECT_NEAR (display.xToFrequency (display.frequencyToX (1000.0)), 1000.0, 0.01);

        // a plot row away from the curves: the right-edge column carries the 20k line or nothing
        const auto image = render (display);
        // -21 dB is close to the bottom of the axis at -24, where the flat default curves do not
        // cover the edge column.
        const auto edge = image.getPixelAt ((int) area.getRight(), (int) display.gainToY (-21.0));
        EXPECT_EQ (colourDistance (edge, grid) < 8, c.twentyKLine) << c.rate << " " << edge.toDisplayString (true);
        if (c.rate == 32000.0)
            saveReview (image, "eq-32k");
    }
}

TEST_F (EQDisplay, NodesSitOnTheirFrequencyAndGainAndStayInsideThePlot)
{
    const auto area = display.plotArea();
    set ("midGain", 12.0f);
    EXPECT_FLOAT_EQ (display.node (2).y, display.gainToY (12.0));
    // 900 Hz is the default of midFreq, which this test leaves alone.
    EXPECT_FLOAT_EQ (display.node (2).x, display.frequencyToX (900.0));

    // +20 dB (beyond the axis) is drawn on the top edge; below -24 on the bottom
    processor.parameters.getRawParameterValue ("presenceGain")->store (20.0f);
    // Storing through the raw pointer goes around the parameter's range, which would stop a gain
    // before it left the axis. Nothing announces such a write, hence the explicit refresh.
    processor.parameters.getRawParameterValue ("lowGain")->store (-30.0f);
    display.refresh();
    EXPECT_FLOAT_EQ (display.node (4).y, area.getY());
    EXPECT_FLOAT_EQ (display.node (1).y, area.getBottom());

    // the low cut sits 3.0103 dB under 0 dB wherever it is
    set ("lowCut", 200.0f);
    // 3.0103 dB is half power, 10 * log10 (0.5), the level of the cut at its own corner frequency.
    // The node has no gain parameter, so its height stays the same when the frequency moves.
    EXPECT_NEAR (display.yToGain (display.node (0).y), -3.0103, 1e-4);
}

TEST_F (EQDisplay, PressSelectsTheNearestNodeAndOpensItsGestures)
{
    // No band has the number -1, so it shows whether the callback has run at all.
    int reported = -1;
    display.onBandSelected = [&] (int b) { reported = b; };
    GestureRecorder recorder (processor, { "bassFreq", "lowGain", "midFreq", "midGain", "lowCut" });

    // right button and control select nothing and open nothing
    const auto low = display.node (1);
    display.mouseDown (mouseAt (display, low, low, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    display.mouseDown (mouseAt (display, low, low, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    // Band 2 is the selection a new display starts with.
    EXPECT_EQ (display.selectedBand, 2);
    EXPECT_EQ (reported, -1);
    EXPECT_FALSE (display.isGestureOpen());

    // 17.9 pixels away still hits, 18 misses
    display.mouseDown (mouseAt (display, low + juce::Point<float> (0, 18.0f)));
    // The hit radius is exclusive: a distance of exactly 18 pixels is already a miss.
    EXPECT_FALSE (display.isGestureOpen());
    display.mouseDown (mouseAt (display, low + juce::Point<float> (0, 17.9f)));
    EXPECT_EQ (display.selectedBand, 1);
    EXPECT_EQ (reported, 1);
    display.mouseUp (mouseAt (display, low));

    // two nodes on one spot: the lower band number wins
    set ("midFreq", 200.0f);
    set ("bassFreq", 200.0f);
    const auto shared = display.node (2);
    // An assertion that stops the test, because without two coinciding nodes the press below would
    // not try the tie at all.
    ASSERT_EQ (shared, display.node (1));
    display.mouseDown (mouseAt (display, shared));
    EXPECT_EQ (display.selectedBand, 1);
    display.mouseUp (mouseAt (display, shared));

    // One group of four for each of the two presses that hit. A press opens frequency and gain
    // together and the release closes them in the same order; the refused buttons and the near
    // miss leave no trace.
    const std::vector<juce::String> expected { "begin bassFreq", "begin lowGain", "end bassFreq", "end lowGain",
                                               "begin bassFreq", "begin lowGain", "end bassFreq", "end lowGain" };
    EXPECT_EQ (recorder.gestures(), expected);
}

TEST_F (EQDisplay, DragMovesTheNodeToThePointerAndTheLowCutOnlySideways)
{
    const auto mid = display.node (2);
    display.mouseDown (mouseAt (display, mid));
    const juce::Point<float> target (display.frequencyToX (2000.0), display.gainToY (6.0));
    // The pointer is at the target while the press stays at the node's old place. The event needs
    // both points to count as a drag from there.
    display.mouseDrag (mouseAt (display, target, mid));
    EXPECT_NEAR (get ("midFreq"), 2000.0f, 1.0f);
    EXPECT_NEAR (get ("midGain"), 6.0f, 0.05f);
    // far outside the plot: clamped to the parameter's range
    display.mouseDrag (mouseAt (display, { 5000.0f, -400.0f }, mid));
    // This 5000 is in hertz, the upper end of midFreq's range, and has nothing to do with the
    // pointer's x of 5000 pixels. The comparison is exact because a clamped value lands on the end
    // of the range itself.
    EXPECT_EQ (get ("midFreq"), 5000.0f);
    EXPECT_EQ (get ("midGain"), 12.0f);
    display.mouseUp (mouseAt (display, mid));

    // Created after the first drag so that its events stay out of the list. The two gains are
    // watched to catch vertical movement leaking into a neighbouring band.
    GestureRecorder recorder (processor, { "lowCut", "lowGain", "midGain" });
    const auto cut = display.node (0);
    display.mouseDown (mouseAt (display, cut));
    display.mouseDrag (mouseAt (display, { display.frequencyToX (150.0), display.gainToY (9.0) }, cut));
    display.mouseUp (mouseAt (display, cut));
    EXPECT_NEAR (get ("lowCut"), 150.0f, 1.0f);
    // The press alone sets nothing; the single change comes from the single drag, although the
    // pointer also went up to 9 dB.
    const std::vector<juce::String> expected { "begin lowCut", "set lowCut", "end lowCut" };
    EXPECT_EQ (recorder.events, expected);
}

TEST_F (EQDisplay, WheelStepsTheWidthOfTheTwoMids)
{
    // One wheel turn over the node of the given band, and the value the named parameter must have
    // afterwards, starting from a width of 1.
    struct Case { const char* what; int band; float deltaY; bool shift; const char* id; float expected; };
    // Steps are not symmetrical: from 1.0 a delta of 0.1 gives 1.11 and -0.1 gives 0.9. Shift cuts
    // the step to 0.01, and a delta of 0.001 leaves the value where it was.
    const Case cases[] = {
        { "mid, one step", 2, 0.1f, false, "midQ", 1.11f },
        { "mid, fine step", 2, 0.1f, true, "midQ", 1.01f },
        { "mid, too small to move", 2, 0.001f, false, "midQ", 1.0f },
        { "mid 2, widening", 4, -0.1f, false, "presenceQ", 0.9f },
        { "low shelf does nothing", 1, 0.1f, false, "midQ", 1.0f } };
    for (auto& c : cases)
    {
        set ("midQ", 1.0f);
        set ("presenceQ", 1.0f);
        // Starting from band 2 each time shows both outcomes: a turn over band 4 moves the
        // selection there, while one over the shelf leaves it alone.
        display.selectedBand = 2;
        wheel (display.node (c.band), c.deltaY, c.shift);
        // For the shelf the parameter read is the width of the selected band, so the wheel must
        // act on the node under the pointer and not on the selection.
        EXPECT_FLOAT_EQ (get (c.id), c.expected) << c.what;
        EXPECT_EQ (display.selectedBand, c.band == 1 ? 2 : c.band) << c.what;
    }

    // each step is its own gesture, and it closes the drag of another band first
    GestureRecorder recorder (processor, { "midFreq", "midGain", "presenceQ" });
    // Deliberately no release: the wheel has to end this open drag itself, or two bands would have
    // gestures open at once.
    display.mouseDown (mouseAt (display, display.node (2)));
    wheel (display.node (4), 0.1f, false);
    const std::vector<juce::String> expected { "begin midFreq", "begin midGain", "end midFreq", "end midGain",
                                               "begin presenceQ", "end presenceQ" };
    EXPECT_EQ (recorder.gestures(), expected);
    EXPECT_FALSE (display.isGestureOpen());
}

TEST_F (EQDisplay, DoubleClickResetsEachParameterInItsOwnGesture)
{
    set ("midFreq", 2500.0f);
    set ("midGain", -6.0f);
    set ("midQ", 3.0f);
    GestureRecorder recorder (processor, { "midFreq", "midGain", "midQ" });
    display.mouseDoubleClick (mouseAt (display, display.node (2)));
    EXPECT_EQ (get ("midFreq"), 900.0f);
    EXPECT_EQ (get ("midGain"), 0.0f);
    EXPECT_EQ (get ("midQ"), 1.0f);
    // The three gestures follow one another without overlapping, and every value is set inside its
    // own begin and end.
    const std::vector<juce::String> expected { "begin midFreq", "set midFreq", "end midFreq", "begin midGain", "set midGain",
                                               "end midGain", "begin midQ", "set midQ", "end midQ" };
    EXPECT_EQ (recorder.events, expected);

    set ("airFreq", 12000.0f);
    set ("highGain", 4.0f);
    // The shelf has no width, so only its frequency and gain have defaults to return to.
    display.mouseDoubleClick (mouseAt (display, display.node (3)));
    EXPECT_EQ (get ("airFreq"), 6000.0f);
    EXPECT_EQ (get ("highGain"), 0.0f);
}

TEST_F (EQDisplay, SummedCurveIsWhatTheAudioPathApplies)
{
    // Level of a single section in dB, worked out from its magnitude at the fixture's 48 kHz, as a
    // reference that does not go through responseDB.
    auto sectionDb = [&] (int band, double f)
    {
        return 20.0 * std::log10 (display.getSection (band).magnitudeAt (f, 48000.0));
    };

    set ("eqOn", 0.0f);
    set ("notchOn", 0.0f);
    // Exactly zero, not nearly: with both switches off no section may contribute, whatever its
    // settings.
    EXPECT_EQ (display.responseDB (1000.0), 0.0);

    set ("notchOn", 1.0f);
    set ("notchFreq", 1000.0f);
    set ("lowGain", 6.0f);
    EXPECT_NEAR (display.responseDB (1000.0), -12.0, 0.01) << "only the legacy cut, at its full depth";
    // The shelf's 6 dB would show at 80 Hz if it were counted. With eqOn off, only section 5, the
    // notch, may remain.
    EXPECT_NEAR (display.responseDB (80.0), sectionDb (5, 80.0), 1e-9);

    set ("eqOn", 1.0f);
    set ("midGain", 5.0f);
    set ("presenceQ", 4.0f);
    set ("presenceGain", -7.0f);
    for (double f : { 30.0, 120.0, 900.0, 3200.0, 11000.0 })
    {
        double expected = 0.0;
        // Sections run in series, so their magnitudes multiply and their decibels add. Bands 0 to
        // 4 belong to the equalizer and 5 is the notch.
        for (int b = 0; b < 6; ++b)
            expected += sectionDb (b, f);
        EXPECT_NEAR (display.responseDB (f), expected, 1e-9) << f;
    }
    EXPECT_LT (display.magnitude (display.getSection (0), 20.0), -3.0) << "the low cut at 70 Hz";
}

TEST_F (EQDisplay, PaintsCurvesNodesAndHaloes)
{
    saveReview (render (display), "eq-default-off");

    set ("eqOn", 1.0f);
    set ("lowCut", 90.0f);
    set ("lowGain", 4.0f);
    set ("midGain", -5.0f);
    set ("midFreq", 450.0f);
    set ("presenceGain", 6.0f);
    set ("presenceFreq", 2800.0f);
    set ("highGain", -3.0f);
    // A plain field write does not redraw anything, so repaint follows it.
    display.selectedBand = 4;
    display.repaint();
    const auto image = render (display);
    saveReview (image, "eq-shaped-on");
    saveReview (render (display, 1.25f), "eq-shaped-on-125");

    // the selected node has a halo; the others are bare around their dot
    auto ring = [&] (int band)
    {
        // The sample lies 8 right and 4 up, about 8.9 pixels from the centre: outside the dot but
        // still inside a halo.
        const auto p = display.node (band);
        return pixelAt (image, p.x + 8.0f, p.y - 4.0f);
    };
    // The halo is the band's colour at 18% over the paper, so the expected tint is blended the
    // same way. Small distances are allowed for rounding and smoothed edges.
    const auto haloTint = paper.overlaidWith (juce::Colour (BrakmoorEQDisplay::bandColourValues[4]).withAlpha (0.18f));
    EXPECT_LT (colourDistance (ring (4), haloTint), 6) << ring (4).toDisplayString (true);
    EXPECT_GT (colourDistance (ring (1), haloTint), 6);
    EXPECT_LT (colourDistance (ring (1), paper), 12) << ring (1).toDisplayString (true);
    // nodes in their full colour with the paper dot in the middle
    const auto n = display.node (3);
    EXPECT_LT (colourDistance (pixelAt (image, n.x + 3.5f, n.y), juce::Colour (BrakmoorEQDisplay::bandColourValues[3])), 30);
    EXPECT_EQ (pixelAt (image, n.x, n.y), paper);

    // hovering gives a node the same halo; leaving takes it away
    display.mouseMove (mouseAt (display, display.node (1) + juce::Point<float> (3, 3)));
    // The pointer is about 4.2 pixels off the centre, so hovering works by reach and not by an
    // exact hit.
    EXPECT_EQ (display.getHoveredBand(), 1);
    const auto hoverHalo = paper.overlaidWith (juce::Colour (BrakmoorEQDisplay::bandColourValues[1]).withAlpha (0.18f));
    const auto hovered = render (display);
    const auto p1 = display.node (1);
    EXPECT_LT (colourDistance (pixelAt (hovered, p1.x + 8.0f, p1.y - 4.0f), hoverHalo), 6);
    display.mouseExit (mouseAt (display, { 1.0f, 1.0f }));
    EXPECT_EQ (display.getHoveredBand(), -1);

    set ("notchOn", 1.0f);
    set ("notchFreq", 5000.0f);
    saveReview (render (display), "eq-legacy-cut");
    set ("eqOn", 0.0f);
    saveReview (render (display), "eq-legacy-cut-only");
}

TEST_F (EQDisplay, SpectrumShowsOnlyWhileAnalysing)
{
    auto& tap = processor.getEffects().tap;
    EXPECT_FALSE (tap.isActive());
    display.analyse (true);
    EXPECT_TRUE (tap.isActive());

    // a full-scale 1 kHz sine on both channels, as the effect block would write it
    const int n = 8192;
    tap.prepareToWrite (n);
    // The loop runs to what the tap granted, which may be less than was asked for.
    for (int i = 0; i < tap.granted(); ++i)
    {
        const float v = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);
        tap.store (i, v, v);
    }
    tap.finishedWrite();
    // The first call switched the tap on; this one reads the audio written since.
    display.analyse (true);
    // Bins are 48000 / 8192 = 5.86 Hz apart. 1000 Hz falls at 170.7, the nearest bin is 171, and
    // its centre of 1001.95 Hz rounds to 1002.
    EXPECT_EQ (display.getSpectrum().peakFrequency (48000.0), 1002) << "bin 171 of 8192 at 48 kHz";
    const auto image = render (display);
    saveReview (image, "eq-spectrum");

    // the fill reaches close to the top above 1 kHz and stays low far from it
    const float x = std::round (display.frequencyToX (1000.0));
    const auto area = display.plotArea();
    EXPECT_NE (pixelAt (image, x, area.getY() + 0.1f * area.getHeight()), paper);
    EXPECT_EQ (pixelAt (image, display.frequencyToX (60.0) + 1, area.getY() + 0.1f * area.getHeight()), paper);

    // off and on again: an empty plot, even with audio left in the tap
    display.analyse (false);
    EXPECT_FALSE (tap.isActive());
    // Leaves a block in the tap while the display is off. Starting again must drop it, or old
    // audio would flash up in the new plot.
    tap.prepareToWrite (512);
    tap.finishedWrite();
    display.analyse (true);
    EXPECT_EQ (display.getSpectrum().getPeakBin(), 0);
    EXPECT_EQ (tap.getNumReady(), 0);
    // -90 dB is the floor the levels rest at. The assertion stops at the first wrong bin instead
    // of reporting thousands.
    for (auto level : display.getSpectrum().getLevels())
        ASSERT_EQ (level, -90.0f);
}
