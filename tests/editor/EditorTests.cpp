/*
 * Drives a real editor on a real processor: a test sets parameters or works controls, lets the
 * editor refresh, then checks parameters, texts, positions and a few pixels. The fixture's tests
 * have no window and refresh by hand with tick(), while the hosting tests open one, because focus,
 * menus and the spectrum analyser need an editor that shows. Clicks, message boxes, captures and
 * menus finish through the message loop, so the loop has to run between the action and the check.
 * Some tests also save pictures to a review folder or print timings, for people to look at.
 */
#include "editor/Editor.h"
#include "editor/EditorFixture.h"
#include "editor/EditorProbe.h"
#include "processor/Processor.h"
#include "views/AcousticEQ.h"
#include "support/HostedPlugin.h"
#include "support/ViewFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace corvantis;

using namespace corvantis::test;

namespace
{
    juce::File editorReviewFolder() { return reviewFolder ("editor"); }

    // The function returns void because ASSERT_TRUE leaves by a plain return. A failure marks the
    // test as failed but ends only this helper, and the caller carries on.
    void saveEditorReview (const juce::Image& image, const juce::String& name)
    {
        auto file = editorReviewFolder().getChildFile (name + ".png");
        // A FileOutputStream starts at the end of an existing file, so without the deletion a new
        // picture would be appended to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        ASSERT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    }

    // The value comes in the parameter's own units, not as 0 to 1, so a mix of half reads 50.
    // Switches are compared with 0.5. The ID has to exist, since the pointer is used unchecked.
    float value (BrakmoorProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
}

//==============================================================================
TEST_F (EditorFixture, OpensOnGuitarWithTabColoursAndAllKnobs)
{
    // Every part's knobs are the window's 48, each attached to a parameter of its own.
    std::set<ParameterKnob*> inParts;
    // Sets drop duplicates: two knobs on one parameter would leave 47 names here and fail the
    // count of 48 below.
    std::set<juce::String> parameters;
    for (auto* part : probe->parts())
        for (auto* knob : part->knobs())
        {
            inParts.insert (knob);
            parameters.insert (knob->parameter().id());
            EXPECT_TRUE (knob->isAttached()) << knob->parameter().id();
            // The slider sits directly in its part, so the bounds checked in later tests are in
            // that part's coordinates.
            EXPECT_EQ (knob->slider.getParentComponent(), part) << knob->parameter().id();
        }
    const auto all = probe->knobs();
    // Compared as sets of pointers, so the order of the parts does not matter, only that both
    // lists hold the same knobs.
    EXPECT_EQ (inParts, std::set<ParameterKnob*> (all.begin(), all.end()));
    EXPECT_EQ (probe->knobCount(), 48);
    EXPECT_EQ (parameters.size(), 48u);
    EXPECT_EQ (probe->page(), 0);
    EXPECT_EQ (editor->getWidth(), 1040);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (probe->tab (k).findColour (juce::TextButton::buttonColourId), k == 0 ? Palette::selectedFill : Palette::panel);

    // STUDIO stands second from the left but is page 3.
    click (probe->tab (3));
    EXPECT_EQ (probe->page(), 3);
    EXPECT_EQ (probe->tab (3).getX(), 390);
    EXPECT_EQ (probe->tab (3).findColour (juce::TextButton::buttonColourId), Palette::selectedFill);
    EXPECT_EQ (probe->tab (0).findColour (juce::TextButton::buttonColourId), Palette::panel);

    // Texts the user reads.
    EXPECT_EQ (probe->tab (1).getButtonText(), "Pedals");
    EXPECT_EQ (probe->guitar().guitarBlend.label.getText(), "A / B");
    EXPECT_EQ (probe->pedals().threshold.label.getText(), "Threshold");
    EXPECT_EQ (probe->effects().midQ.label.getText(), "WIDTH  /  Q");
    EXPECT_TRUE (probe->footer().input.slider.getTooltip().startsWith ("Input"));
    // Asks the slider how it would write a value, without moving it.
    EXPECT_EQ (probe->guitar().guitarBOffset.slider.getTextFromValue (0.0), "0.000 ms");
    EXPECT_EQ (probe->arrow (3).getName(), "Next guitar B");
    EXPECT_EQ (probe->guitar().guitarBOffset.slider.getDoubleClickReturnValue(), 0.0);
    // The parameter keeps its default as 0 to 1 while the slider works in real units, so the
    // default is converted before the two are compared.
    EXPECT_EQ (probe->guitar().dryWet.slider.getDoubleClickReturnValue(),
               processor.parameters.getParameter ("blend")->convertFrom0to1 (processor.parameters.getParameter ("blend")->getDefaultValue()));
}

// Each row gives a technique, the two microphone switches and the second model, then the two lines
// the page should print.
TEST_F (EditorFixture, StudioDescriptionLines)
{
    editor->selectPage (3);
    // Technique 4 replaces both descriptions only while both microphones are on; with the first
    // one off, the second row falls back to the plain texts. The last two rows share model 2, yet
    // technique 2 words it differently from technique 1.
    const struct { int technique; bool a, b; int mic2; const char* line1; const char* line2; } cases[] {
        { 4, true, true, 0, "MID   /   centre", "SIDE   /   difference" },
        { 4, false, true, 0, "Off", "Original guitar capture" },
        { 2, true, true, 2, "Original guitar capture", "Omnidirectional" },
        { 1, true, true, 2, "Original guitar capture", "Clear and open" },
    };
    for (auto& c : cases)
    {
        // All five parameters are written in every round, so a row does not depend on the one
        // before it.
        set ("mic", 0.0f);
        set ("mic2", (float) c.mic2);
        set ("technique", (float) c.technique);
        set ("mic1On", c.a ? 1.0f : 0.0f);
        set ("mic2On", c.b ? 1.0f : 0.0f);
        probe->tick();
        EXPECT_EQ (probe->microphoneLine (0), c.line1) << c.technique;
        EXPECT_EQ (probe->microphoneLine (1), c.line2) << c.technique;
    }
}

// A hold of 0 draws no fill; a full-scale hold fills the whole track.
TEST_F (EditorFixture, MeterFill)
{
    const auto track = Palette::line;
    auto image = render (*editor);
    // The two points lie about halfway along the output meter and close to its right end, so
    // together they tell an empty track from a partly filled and a full one.
    EXPECT_LT (colourDistance (pixelAt (image, 565 + 160, 656), track), 4);
    EXPECT_LT (colourDistance (pixelAt (image, 565 + 317, 656), track), 4);
    // Stored straight into the processor's atomic, in place of a processed block; the next tick
    // picks it up.
    processor.outputPeak.store (1.0f);
    probe->tick();
    image = render (*editor);
    EXPECT_GT (colourDistance (pixelAt (image, 565 + 160, 656), track), 30);
    EXPECT_LT (colourDistance (pixelAt (image, 565 + 317, 656), Palette::accent), 24);
    // The input meter lies in the same row, further left. It stays empty because only the output
    // peak was stored.
    EXPECT_LT (colourDistance (pixelAt (image, 155 + 160, 656), track), 4);
}

// Which knobs each page shows, and where.
TEST_F (EditorFixture, PagesShowTheirWidgetsAtTheirPlaces)
{
    // Returns the probe's knob numbers in rising order, so an expected list has to be sorted too.
    auto visibleKnobs = [this] {
        std::vector<int> v;
        for (int i = 0; i < probe->knobCount(); ++i)
            if (probe->shown (probe->knob (i).slider))
                v.push_back (i);
        return v;
    };
    using V = std::vector<int>;

    // With one guitar, knob 1, the A / B mix, is hidden; the input, dry/wet and output knobs
    // remain.
    EXPECT_EQ (visibleKnobs(), (V { 0, 2, 3 }));
    EXPECT_EQ (probe->guitar().dryWet.slider.getBounds(), juce::Rectangle<int> (850, 162, 130, 99));
    // In single mode both guitar boxes have the same bounds, so only the visibility of B keeps
    // them from covering each other.
    EXPECT_EQ (probe->guitarBox (0).getBounds(), juce::Rectangle<int> (277, 454, 242, 31));
    EXPECT_EQ (probe->guitarBox (1).getBounds(), juce::Rectangle<int> (277, 454, 242, 31));
    EXPECT_FALSE (probe->shown (probe->guitarBox (1)));

    // Dual brings in the mix knob and spreads the boxes: A moves up to 278 and B down to 534.
    click (probe->dual());
    EXPECT_EQ (visibleKnobs(), (V { 0, 1, 2, 3 }));
    EXPECT_EQ (probe->guitarBox (0).getBounds(), juce::Rectangle<int> (472, 278, 242, 31));
    EXPECT_EQ (probe->guitarBox (1).getBounds(), juce::Rectangle<int> (472, 534, 242, 31));
    EXPECT_TRUE (probe->shown (probe->guitarBox (1)));
    EXPECT_EQ (probe->arrow (2).getBounds(), juce::Rectangle<int> (438, 534, 32, 31));

    editor->selectPage (1);
    EXPECT_EQ (visibleKnobs(), (V { 0, 3, 10, 11, 12, 13, 14, 21, 22, 23, 24, 25, 26, 27, 28, 29 }));
    const std::pair<int, juce::Point<int>> pedals[] { { 21, { 76, 182 } }, { 24, { 180, 282 } }, { 10, { 384, 180 } },
                                                      { 14, { 474, 274 } }, { 25, { 566, 274 } }, { 27, { 879, 182 } },
                                                      { 28, { 768, 282 } } };
    for (auto& [i, at] : pedals)
    {
        EXPECT_EQ (probe->knob (i).slider.getPosition(), at) << i;
        // A pedal's label hangs 78 pixels below the top of its slider: knob 10 at 180 has its
        // label at 258.
        EXPECT_EQ (probe->knob (i).label.getY(), at.y + 78) << i;
    }

    editor->selectPage (2);
    // Each band of the display with the knobs it shows, listed from left to right rather than by
    // number: band 1 has the low frequency (30) before the low gain (5).
    const std::pair<int, V> bands[] { { 0, { 4 } }, { 1, { 30, 5 } }, { 2, { 6, 7, 8 } }, { 3, { 31, 9 } }, { 4, { 32, 33, 34 } } };
    // The places depend only on how many knobs a band has: one stands at 406, two at 298 and 513,
    // three at 262, 406 and 549.
    const std::pair<int, V> xs[] { { 1, { 406 } }, { 2, { 298, 513 } }, { 3, { 262, 406, 549 } } };
    for (auto& [band, knobs] : bands)
    {
        // Calls the display's callback directly, which selects the band without a simulated mouse
        // click.
        probe->eqDisplay().onBandSelected (band);
        V expected { 0, 3 };
        expected.insert (expected.end(), knobs.begin(), knobs.end());
        // The reverb's five knobs stay whichever band is chosen. They are added after the band's
        // own, so the list needs sorting: band 1 ends as 0, 3, 5, 15 to 19, 30.
        expected.insert (expected.end(), { 15, 16, 17, 18, 19 });
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (visibleKnobs(), expected) << band;
        for (auto& [n, positions] : xs)
        {
            // Picks the row of places that fits this band's knob count; the other rows are passed
            // over.
            if ((int) knobs.size() == n)
            {
                for (size_t k = 0; k < knobs.size(); ++k)
                    EXPECT_EQ (probe->knob (knobs[k]).slider.getX(), positions[k]);
            }
        }
    }

    editor->selectPage (3);
    EXPECT_EQ (visibleKnobs(), (V { 0, 3, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44 }));
    EXPECT_EQ (probe->studio().pan2.slider.getBounds(), juce::Rectangle<int> (927, 468, 84, 86));
    EXPECT_FALSE (probe->shown (probe->guitarBox (0)));
}

//==============================================================================
// Review pictures of every page and mode; a few pixels and texts are checked.
TEST_F (EditorFixture, Screenshots)
{
    // The tick comes first so that the picture shows parameters set just before it. The image is
    // returned for the pixel checks.
    auto shoot = [this] (const juce::String& name) {
        probe->tick();
        auto image = render (*editor);
        saveEditorReview (image, name);
        return image;
    };

    auto single = shoot ("guitar-single");
    EXPECT_LT (colourDistance (pixelAt (single, 5, 20), Palette::background), 3);

    set ("dual", 1.0f);
    shoot ("guitar-dual");
    // The 125 % window size: the cached guitar shadows follow the pixel scale.
    saveEditorReview (render (*editor, 1.25f), "guitar-dual-125");

    set ("custom", 1.0f);
    probe->tick();
    // Answers the menu with item 7, which opens the alignment view. There the offset knob of
    // guitar B shows and the mix knob does not.
    editor->menuResult (7);
    EXPECT_TRUE (probe->shown (probe->backToMix()));
    auto aligned = shoot ("guitar-alignment");
    EXPECT_FALSE (probe->shown (probe->guitar().guitarBlend.slider));
    EXPECT_TRUE (probe->shown (probe->guitar().guitarBOffset.slider));
    EXPECT_LT (colourDistance (pixelAt (aligned, 830, 560), Palette::panel), 8);
    set ("custom", 0.0f);

    editor->selectPage (3);
    // Technique 3 here is entry 4 in the technique box, because box IDs start at 1.
    processor.applyTechnique (3);
    shoot ("studio-ortf");

    editor->selectPage (2);
    set ("notchOn", 1.0f);
    set ("eqOn", 1.0f);
    // A tone in the spectrum tap, as the effect block would leave it.
    {
        juce::AudioBuffer<float> buffer (2, 256);
        // Forty blocks of 256 samples are about 0.2 s at 48 kHz.
        for (int block = 0; block < 40; ++block)
        {
            // The block is filled anew each time because processBlock writes its output into the
            // same buffer. Counting samples across blocks keeps the phase running, so the tone has
            // no jump at a block's edge.
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (block * 256 + i) / 48000.0)));
            // The temporary MIDI buffer lives until the end of this statement, which is as long as
            // the call needs it.
            processor.processBlock (buffer, *std::make_unique<juce::MidiBuffer>());
            probe->tick();
        }
    }
    auto effects = shoot ("effects-legacy-cut");
    EXPECT_TRUE (probe->shown (probe->legacyCut()));
    EXPECT_LT (colourDistance (pixelAt (effects, 25, 600), Palette::panel), 8);

    editor->selectPage (1);
    processor.gainReduction.store (12.0f);
    // The shown reduction closes 65 % of the gap on each rising tick, so after twenty ticks what
    // remains of the 12 dB is far below the tolerance.
    probe->tick (20);
    EXPECT_NEAR (probe->grShown(), 12.0f, 0.02f);
    EXPECT_EQ (probe->gr().getText(), "12.0 dB");
    shoot ("pedals-gain-reduction");
}

//==============================================================================
TEST_F (EditorFixture, ModeAndRoomAndMicrophoneRules)
{
    // Dual sets the A/B mix to 50 % only when it is 0 and dual was off.
    set ("irMix", 0.0f);
    click (probe->dual());
    EXPECT_EQ (value (processor, "irMix"), 50.0f);
    EXPECT_TRUE (value (processor, "dual") > 0.5f);
    // The mix is 0 again but dual is already on, so this click has to leave it alone.
    set ("irMix", 0.0f);
    click (probe->dual());
    EXPECT_EQ (value (processor, "irMix"), 0.0f);
    click (probe->single());
    EXPECT_FALSE (value (processor, "dual") > 0.5f);

    editor->selectPage (3);
    // Room starts at 28 % only when it was 0.
    for (auto [early, expected] : { std::pair { 0.0f, 28.0f }, std::pair { 40.0f, 40.0f } })
    {
        set ("early", early);
        // Box entry 6 is room 5, one above the parameter's value.
        probe->roomBox().setSelectedId (6, juce::sendNotificationSync);
        EXPECT_EQ (value (processor, "space"), 5.0f);
        EXPECT_EQ (value (processor, "early"), expected);
        // A box reports only a change of its selection. Going back to entry 1 makes the next
        // choice of entry 6 count as one, and doing it without notification leaves the processor's
        // room untouched.
        probe->roomBox().setSelectedId (1, juce::dontSendNotification);
    }

    // Microphone toggles set the pans of the technique (Manual: 65).
    set ("technique", 0.0f);
    // Starts from one microphone, so the first click makes a pair and spreads it to 65 on either
    // side. The second click takes microphone 1 away, and the pans return to the centre.
    set ("mic1On", 1.0f);
    set ("mic2On", 0.0f);
    probe->tick();
    click (probe->mic (2));
    EXPECT_EQ (value (processor, "pan1"), -65.0f);
    EXPECT_EQ (value (processor, "pan2"), 65.0f);
    EXPECT_TRUE (value (processor, "mic2On") > 0.5f);
    click (probe->mic (1));
    EXPECT_EQ (value (processor, "pan1"), 0.0f);
    EXPECT_EQ (value (processor, "pan2"), 0.0f);
    EXPECT_FALSE (value (processor, "mic1On") > 0.5f);

    // Stereo pair in the Chapel.
    set ("space", 5.0f);
    // The technique and the first microphone start out different from what the button sets, so the
    // checks below show that it wrote both.
    set ("technique", 3.0f);
    set ("mic1On", 0.0f);
    click (probe->stereoPair());
    EXPECT_EQ (value (processor, "technique"), 0.0f);
    EXPECT_EQ (value (processor, "mic"), 6.0f);
    EXPECT_EQ (value (processor, "mic2"), 3.0f);
    // The early level was left at 40 by the room check above. The button sets the Chapel's 22
    // outright, unlike the room box, which keeps a level above 0.
    EXPECT_EQ (value (processor, "early"), 22.0f);
    EXPECT_TRUE (value (processor, "mic1On") > 0.5f && value (processor, "mic2On") > 0.5f);
    EXPECT_TRUE (probe->mic (1).getToggleState());

    // Mid/Side with both microphones on disables both pans.
    processor.applyTechnique (4);
    // The technique was applied in the processor, not by a click, so a refresh has to carry it to
    // the sliders.
    probe->tick();
    EXPECT_FALSE (probe->studio().pan1.slider.isEnabled());
    EXPECT_FALSE (probe->studio().pan2.slider.isEnabled());
    EXPECT_TRUE (probe->studio().stereoWidth.slider.isEnabled());
}

TEST_F (EditorFixture, EqPresetsGuitarArrowsAndBands)
{
    editor->selectPage (2);
    // No matching curve: previous applies the last curve, next the first.
    set ("midGain", 7.3f);
    // A middle gain of 7.3 belongs to no preset curve, and match() reports that as -1.
    ASSERT_EQ (AcousticEQ::match (processor), -1);
    click (probe->eqPrev());
    EXPECT_EQ (AcousticEQ::match (processor), 11);
    // Curve 11 is the last, so next wraps round to 0; the click after it is an ordinary step to 1.
    click (probe->eqNext());
    EXPECT_EQ (AcousticEQ::match (processor), 0);
    click (probe->eqNext());
    EXPECT_EQ (AcousticEQ::match (processor), 1);

    // Box entry -> display band, and back.
    probe->bandBox().setSelectedId (5, juce::sendNotificationSync);
    // The box numbers the bands differently from the display: entry 5 is band 3, while band 4 is
    // entry 4. Neither number can be used for the other.
    EXPECT_EQ (probe->eqDisplay().selectedBand, 3);
    EXPECT_EQ (probe->currentBand(), 3);
    probe->eqDisplay().onBandSelected (4);
    EXPECT_EQ (probe->bandBox().getSelectedId(), 4);
    EXPECT_EQ (probe->currentBand(), 4);

    // Guitar arrows wrap, asynchronously.
    editor->selectPage (0);
    // Guitar 11 is the last one, so the next arrow has to wrap to 0, and the previous arrow then
    // wraps back to 11.
    set ("extraIR", 11.0f);
    probe->tick();
    click (probe->arrow (1));
    // The change arrives through the message loop, after the click has returned.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (value (processor, "extraIR"), 0.0f);
    click (probe->arrow (0));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (value (processor, "extraIR"), 11.0f);
    // Box entries start at 1, so guitar 11 is entry 12.
    EXPECT_EQ (probe->guitarBox (0).getSelectedId(), 12);
}

TEST_F (EditorFixture, MetersClipAndGainReduction)
{
    // Just over full scale is enough to light CLIP. The peak goes back to 0 right after the tick,
    // so from there on only the hold keeps the light on.
    processor.outputPeak.store (1.01f);
    probe->tick();
    processor.outputPeak.store (0.0f);
    // Counts the tick that lit it as the first. The limit of 100 ends the loop should the light
    // never go out.
    int lit = 1;
    while (probe->clip().getText() == "CLIP" && lit < 100)
    {
        probe->tick();
        lit += probe->clip().getText() == "CLIP" ? 1 : 0;
    }
    // Thirty ticks are one second of the editor's timer.
    EXPECT_EQ (lit, 30);

    // Exactly full scale is not clipping.
    processor.outputPeak.store (1.0f);
    probe->tick();
    EXPECT_EQ (probe->clip().getText(), "");
    // Silence: the hold falls by 0.86 per tick.
    processor.outputPeak.store (0.0f);
    probe->tick (30);
    // The tick at full scale left the hold at 1, so thirty silent ticks bring it to 0.86 to the
    // power of 30, about 0.011.
    EXPECT_NEAR (probe->outputHold(), std::pow (0.86f, 30.0f), 1e-6f);

    editor->selectPage (1);
    processor.gainReduction.store (10.0f);
    probe->tick();
    // Rising covers 65 % of the gap per tick: from 0 towards 10 gives 6.5. Falling covers only 28
    // %: 6.5 times 0.72 gives the 4.68 below. Reduction therefore shows quickly and fades more
    // slowly.
    EXPECT_NEAR (probe->grShown(), 6.5f, 1e-5f);
    processor.gainReduction.store (0.0f);
    probe->tick();
    EXPECT_NEAR (probe->grShown(), 4.68f, 1e-5f);
}

TEST_F (EditorFixture, DualOffClosesTheAlignmentView)
{
    set ("dual", 1.0f);
    set ("custom", 1.0f);
    probe->tick();
    editor->menuResult (7);
    ASSERT_TRUE (probe->alignView());
    // Dual is switched off through its parameter, as a host might do it, with no button pressed.
    // The next tick has to notice, close the view and bring the mix knobs back.
    set ("dual", 0.0f);
    probe->tick();
    EXPECT_FALSE (probe->alignView());
    EXPECT_FALSE (probe->shown (probe->backToMix()));
    EXPECT_TRUE (probe->shown (probe->guitar().dryWet.slider));

    set ("dual", 1.0f);
    probe->tick();
    editor->menuResult (7);
    ASSERT_TRUE (probe->alignView());
    // Two factory guitars keep the panel: it is reachable whenever two guitars play.
    set ("custom", 0.0f);
    probe->tick();
    EXPECT_TRUE (probe->alignView());
    EXPECT_TRUE (probe->shown (probe->backToMix()));
}

TEST_F (EditorFixture, MonoOutputDisablesStudioPansAndDoublerWidth)
{
    // Channel layouts are changed while the processor is released, then it is prepared again. The
    // editor is reopened last, so that it is built on the mono output.
    processor.releaseResources();
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (48000.0, 256);
    open();
    // With both microphones on the pans would normally be usable, which leaves the mono output as
    // the reason they are disabled.
    set ("mic1On", 1.0f);
    set ("mic2On", 1.0f);
    editor->selectPage (3);
    for (auto* knob : { &probe->studio().pan1, &probe->studio().pan2, &probe->studio().stereoWidth })
        EXPECT_FALSE (knob->slider.isEnabled()) << knob->parameter().id();
    EXPECT_TRUE (probe->studio().level1.slider.isEnabled());
    editor->selectPage (1);
    EXPECT_EQ (probe->pedals().doubleWidth.label.getText(), "Mono");
    EXPECT_FALSE (probe->pedals().doubleWidth.slider.isEnabled());
}

//==============================================================================
TEST_F (EditorFixture, PresetStepsWrapAndStartFromTheEnds)
{
    // A factory preset's ID is "factory:" and its name, so the expected IDs follow from this list.
    const auto factory = BrakmoorProcessor::factoryPresets();
    // "user:Init" is not in the list: next goes to the first item, previous to the last.
    ASSERT_EQ (processor.getPresetId(), "user:Init");
    click (probe->nextPreset());
    EXPECT_EQ (processor.getPresetId(), "factory:" + factory[0]);
    click (probe->prevPreset());
    EXPECT_EQ (processor.getPresetId(), "factory:" + factory[factory.size() - 1]);
    click (probe->nextPreset());
    EXPECT_EQ (processor.getPresetId(), "factory:" + factory[0]);
}

TEST_F (EditorFixture, FavouriteFromAnotherInstanceShowsWithinASecond)
{
    BrakmoorFavourites other (favouritesFile.getFile());
    // The second store reads the file before it changes it, as another open instance would have
    // done.
    other.reload();
    juce::String error;
    ASSERT_TRUE (other.toggle ({ "user:feedfacefeedfacefeedfacefeedface", "From elsewhere", {} }, error)) << error;
    const auto before = probe->presetIds().size();
    // No click or reopening: the editor finds the changed file during its own refreshes, within
    // thirty ticks.
    probe->tick (30);
    EXPECT_EQ (probe->presetIds().size(), before + 1);
    // The new favourite stands at the end of the preset list.
    EXPECT_EQ (probe->presetIds().back(), "user:feedfacefeedfacefeedfacefeedface");
}

TEST_F (EditorFixture, StarTogglesTheCurrentPreset)
{
    // Factory program 2 becomes the current preset, and the tick lets the header follow before the
    // star is clicked.
    processor.setCurrentProgram (2);
    probe->tick();
    click (probe->favourite());
    ASSERT_EQ (probe->favourites().entries.size(), 1u);
    EXPECT_EQ (probe->favourites().entries[0].id, "factory:" + BrakmoorProcessor::factoryPresets()[2]);
    // Only the ID is kept for a factory preset; the stored state stays empty.
    EXPECT_EQ (probe->favourites().entries[0].state.getSize(), 0u);
    click (probe->favourite());
    EXPECT_TRUE (probe->favourites().entries.empty());
    // The star is outside ASCII, so its bytes have to be marked as UTF-8 to compare correctly.
    EXPECT_EQ (probe->favourite().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86")));
}

//==============================================================================
namespace
{
    // Message boxes open through the message loop, so the loop has to run before this can find
    // one. It returns the first it meets, or null when none is open.
    juce::AlertWindow* findAlert()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* a = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return a;
        return nullptr;
    }

    // Writes 10 ms at 48 kHz: a full-scale click and a weaker, inverted one 40 samples later,
    // enough for a valid impulse response.
    void writeImpulse (const juce::File& file)
    {
        juce::AudioBuffer<float> b (1, 480);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (0, 40, -0.4f);
        // Removed first because the stream below would append to a file that is already there.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the stream. Both are closed when the function returns, so the file
        // is complete before a test imports it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
}

// The first argument is the action the file was chosen for: 0 and 1 import into guitar A and B, 2
// loads a preset and 3 saves one.
TEST_F (EditorFixture, ChooserResultsImportLoadSaveCancelAndFail)
{
    juce::TemporaryFile wav (".wav"), preset (".brakmoor"), junk (".wav");
    writeImpulse (wav.getFile());
    junk.getFile().replaceWithText ("not a wave file");

    // Cancel changes nothing.
    const int changes = processor.getChangeCount();
    // A cancelled file chooser gives an empty File. The change counter shows that nothing at all
    // was touched.
    editor->chooserResult (0, juce::File());
    EXPECT_EQ (processor.getChangeCount(), changes);

    editor->chooserResult (1, wav.getFile());
    EXPECT_TRUE (processor.hasCustomIR (1));
    EXPECT_TRUE (value (processor, "customB") > 0.5f);

    set ("drive", 9.0f);
    editor->chooserResult (3, preset.getFile());
    ASSERT_TRUE (preset.getFile().existsAsFile());
    // A preset saved to a file of the user's own choice is not an entry of the box, so nothing is
    // selected there.
    EXPECT_EQ (probe->presetBox().getSelectedId(), 0);
    // Changed between saving and loading, so that the 9 read back can only have come from the
    // file.
    set ("drive", 1.0f);
    editor->chooserResult (2, preset.getFile());
    EXPECT_NEAR (value (processor, "drive"), 9.0f, 1e-4f);

    // Failures show the operation's own message in a box titled "pelmarch." and change nothing.
    const bool hadA = processor.hasCustomIR (0);
    editor->chooserResult (0, junk.getFile());
    EXPECT_FALSE (probe->lastError().isEmpty());
    EXPECT_TRUE (probe->lastError().endsWith ("."));
    EXPECT_EQ (processor.hasCustomIR (0), hadA);
    // The message is set at once, but its box appears only when the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    auto* alert = findAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "pelmarch.");
    // Closed by hand, since no user will do it; a box left open could be found by a later search.
    alert->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto loadError = probe->lastError();
    editor->chooserResult (2, junk.getFile());
    // The same junk file fails as a preset with another message than it did as a WAV, so the text
    // shown belongs to the operation that failed.
    EXPECT_NE (probe->lastError(), loadError);
    EXPECT_NEAR (value (processor, "drive"), 9.0f, 1e-4f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    if (auto* a = findAlert())
        a->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (EditorFixture, MenuResults)
{
    // Automatic alignment: switching off also resets offset and polarity; switching on changes nothing else.
    set ("bOffset", 2.5f);
    set ("invertB", 1.0f);
    set ("autoPair", 0.0f);
    editor->menuResult (8);
    EXPECT_TRUE (value (processor, "autoPair") > 0.5f);
    EXPECT_NEAR (value (processor, "bOffset"), 2.5f, 1e-4f);
    editor->menuResult (8);
    EXPECT_FALSE (value (processor, "autoPair") > 0.5f);
    EXPECT_EQ (value (processor, "bOffset"), 0.0f);
    EXPECT_EQ (value (processor, "invertB"), 0.0f);

    // Item 5 switches between the factory guitar A and the imported one, so two answers bring it
    // back to where it was.
    editor->menuResult (5);
    EXPECT_TRUE (value (processor, "custom") > 0.5f);
    editor->menuResult (5);
    EXPECT_FALSE (value (processor, "custom") > 0.5f);

    // The dry's alignment to the wet, on by default, switches off and on again.
    EXPECT_TRUE (value (processor, "alignDry") > 0.5f);
    editor->menuResult (11);
    EXPECT_FALSE (value (processor, "alignDry") > 0.5f);
    editor->menuResult (11);
    EXPECT_TRUE (value (processor, "alignDry") > 0.5f);

    // Sizes are answered by their own percentage: 125 gives 1040 times 1.25, which is 1300 pixels.
    editor->menuResult (125);
    EXPECT_EQ (editor->getWidth(), 1300);
    EXPECT_NEAR (editor->getUserScale(), 1.25f, 1e-6f);
    editor->menuResult (100);
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_NEAR (editor->getUserScale(), 1.0f, 1e-6f);
    // A menu closed without a choice answers 0, which has to pass without effect.
    editor->menuResult (0);
}

//==============================================================================
// Figures for the report: one refresh tick and one full paint per page.
TEST_F (EditorFixture, PrintsTickAndPaintTimes)
{
    using clock = std::chrono::steady_clock;
    // As large as the editor at 100 % and transparent at first, so an opaque corner at the end
    // proves that painting reached it.
    juce::Image image (juce::Image::ARGB, 1040, 694, true);
    {
        const auto start = clock::now();
        open();
        std::printf ("[ figures  ] editor construction %.1f ms\n",
                     std::chrono::duration<double, std::milli> (clock::now() - start).count());
    }
    for (int p = 0; p < 4; ++p)
    {
        editor->selectPage (p);
        // Twenty ticks and twenty strip repaints, but only five full paints. The times are divided
        // by these counts and printed; no check depends on them, so a slow machine does not fail
        // the test.
        constexpr int runs = 20;
        auto t0 = clock::now();
        probe->tick (runs);
        auto t1 = clock::now();
        for (int i = 0; i < runs / 4; ++i)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
        auto t2 = clock::now();
        // What every tick asks to repaint: the footer strip with the meters.
        for (int i = 0; i < runs; ++i)
        {
            juce::Graphics g (image);
            // The strip spans both meters. Clipping to it measures what a tick costs in
            // repainting, as opposed to the whole window above.
            g.reduceClipRegion (150, 644, 740, 18);
            editor->paintEntireComponent (g, false);
        }
        auto t3 = clock::now();
        const auto us = [] (auto d, int n) { return std::chrono::duration<double, std::micro> (d).count() / n; };
        std::printf ("[ figures  ] page %d: tick %.1f us, full paint %.1f us, meter strip repaint %.1f us\n", p,
                     us (t1 - t0, runs), us (t2 - t1, runs / 4), us (t3 - t2, runs));
        // The page was painted opaque, header to footer.
        EXPECT_EQ (image.getPixelAt (1039, 693).getAlpha(), 255);
    }
}

//==============================================================================
namespace
{
    // Plays blocks of a tone from its own thread, as a host's audio thread would.
    struct AudioThread : juce::Thread
    {
        // The thread starts in the constructor's body, when the reference and the counter are
        // already set up, because run() uses both straight away.
        explicit AudioThread (juce::AudioProcessor& p) : juce::Thread ("test audio"), processor (p) { startThread(); }
        // Waits up to two seconds for run() to end, so the members are not destroyed under a block
        // still being processed. The processor has to outlive this object.
        ~AudioThread() override { stopThread (2000); }

        void run() override
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int block = 0; ! threadShouldExit(); ++block)
            {
                // Filled again for each block, since processing overwrites the buffer. The running
                // sample count keeps the tone continuous.
                for (int i = 0; i < 512; ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, 0.4f * (float) std::sin (0.06 * (block * 512 + i)));
                processor.processBlock (buffer, midi);
                ++blocks;
                // Unlike a plain sleep, this wait ends as soon as the thread is asked to stop.
                wait (5);
            }
        }

        juce::AudioProcessor& processor;
        // Atomic because the test reads it while the audio thread is still counting.
        std::atomic<int> blocks { 0 };
    };

}

// The hosted bundle's editor opens and closes repeatedly while audio runs and
// the host changes programs and state underneath it.
TEST (EditorHosting, SurvivesStateChangesWhileOpenRepeatedly)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::String error;
    auto plugin = loadBundle (error, 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << error;
    juce::MemoryBlock initial;
    // Taken before the audio starts. The odd steps below restore this same state again and again.
    plugin->getStateInformation (initial);
    // Declared after the plugin, so it is destroyed first and the audio stops before the plugin
    // goes.
    AudioThread audio (*plugin);
    for (int round = 0; round < 4; ++round)
    {
        // The caller owns the editor. It is declared before the window, so the window lets go of
        // it before it is deleted.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
        ASSERT_NE (editor, nullptr);
        Window window (*editor);
        ASSERT_TRUE (waitUntilShowing (*editor));
        for (int step = 0; step < 6; ++step)
        {
            // Even steps change the program and odd ones restore the state. The sum moves to other
            // programs from round to round, and the remainder keeps it within the plugin's range.
            if (step % 2 == 0)
                plugin->setCurrentProgram ((round * 7 + step * 5) % plugin->getNumPrograms());
            else
                plugin->setStateInformation (initial.getData(), (int) initial.getSize());
            // Long enough for the open editor to refresh on the changed state before the next
            // change comes.
            run (60);
        }
        EXPECT_TRUE (editor->isShowing());
    }
    EXPECT_GT (audio.blocks.load(), 10);
}

// Closing the editor while its menu is open: the menu's answer arrives at nothing.
TEST (EditorHosting, MenuOutlivesTheEditor)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile favourites (".xml");
    BrakmoorProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto editor = std::make_unique<BrakmoorEditor> (processor, favourites.getFile());
    auto window = std::make_unique<Window> (*editor);
    ASSERT_TRUE (waitUntilShowing (*editor));
    auto& desktop = juce::Desktop::getInstance();
    // Includes the test's own window but not the menu.
    const int before = desktop.getNumComponents();
    // The menu window opens at once; the editor goes while it is still up.
    editor->showMenu();
    ASSERT_GT (desktop.getNumComponents(), before);
    // The menu is on the desktop but is not a TopLevelWindow, which tells it apart from the test's
    // window.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = desktop.getComponent (i); dynamic_cast<juce::TopLevelWindow*> (menu) == nullptr)
            saveEditorReview (menu->createComponentSnapshot (menu->getLocalBounds()), "menu");
    // The window goes first because it still refers to the editor as its content.
    window.reset();
    editor.reset();
    // Dismissing makes the menu give its answer, now that the editor is gone. The loop below
    // delivers it, and the test passes if that does no harm.
    juce::PopupMenu::dismissAllActiveMenus();
    run (200);
    // Fewer than before, not equal: the test's window has gone as well as the menu.
    EXPECT_LT (desktop.getNumComponents(), before);
}

// The EFFECTS page with the live spectrum needs a showing editor: the analyser runs only then.
TEST (EditorHosting, SpectrumScreenshotInAWindow)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile favourites (".xml");
    BrakmoorProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setParam (processor.typedParameters().eqOn, 1.0f);
    processor.setParam (processor.typedParameters().notchOn, 1.0f);
    BrakmoorEditor editor (processor, favourites.getFile());
    BrakmoorEditorProbe probe { editor };
    Window window (editor);
    ASSERT_TRUE (waitUntilShowing (editor));
    editor.selectPage (2);
    {
        // The block ends the audio thread before the checks. The 800 ms give the analyser a steady
        // tone to draw.
        AudioThread audio (processor);
        run (800);
    }
    // The audio has stopped by now, but the analyser stays on for as long as the page shows.
    EXPECT_TRUE (probe.eqDisplay().isAnalysing());
    // The window manager may have made the window larger than the editor's own area.
    saveEditorReview (render (editor).getClippedImage ({ 0, 0, 1040, 694 }), "effects-spectrum-window");

    // Leaving EFFECTS switches the analyser off.
    editor.selectPage (1);
    EXPECT_FALSE (probe.eqDisplay().isAnalysing());
}

//==============================================================================
TEST_F (EditorFixture, DroppedWavImportsIntoTheSlotUnderIt)
{
    juce::TemporaryFile wav (".wav"), junk (".wav");
    writeImpulse (wav.getFile());
    // The text begins like a WAV header but has no valid content, so it passes by its name and
    // fails only on import.
    junk.getFile().replaceWithText ("RIFF but not really");
    const juce::StringArray one { wav.getFile().getFullPathName() };

    // Only a single WAV, only on the GUITAR page.
    EXPECT_TRUE (editor->isInterestedInFileDrag (one));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/tmp/take.aif" }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/tmp/sound.brakmoor" }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ wav.getFile().getFullPathName(), wav.getFile().getFullPathName() }));

    // Single mode: the whole guitar area is A; the right column takes nothing.
    EXPECT_EQ (editor->dropSlot (300, 500), 0);
    // dropSlot answers 0 for guitar A, 1 for guitar B and -1 where nothing can be dropped.
    EXPECT_EQ (editor->dropSlot (900, 300), -1);
    set ("dual", 1.0f);
    probe->tick();
    // With two guitars the height decides: 200 falls in A's half and 450 in B's.
    EXPECT_EQ (editor->dropSlot (300, 200), 0);
    EXPECT_EQ (editor->dropSlot (300, 450), 1);

    // Dropped at the height found above for B, so slot A has to stay empty.
    editor->filesDropped (one, 300, 450);
    EXPECT_TRUE (processor.hasCustomIR (1));
    EXPECT_FALSE (processor.hasCustomIR (0));
    EXPECT_TRUE (value (processor, "customB") > 0.5f);

    // A broken WAV gets the import's own message and changes nothing.
    editor->filesDropped ({ junk.getFile().getFullPathName() }, 300, 200);
    // The broken file goes to A, which was still empty, so a failed import that left anything
    // behind would show here.
    EXPECT_FALSE (processor.hasCustomIR (0));
    EXPECT_FALSE (probe->lastError().isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    if (auto* a = findAlert())
        a->exitModalState (0);

    editor->selectPage (3);
    // The page alone makes the difference: the same file was welcome on the guitar page.
    EXPECT_FALSE (editor->isInterestedInFileDrag (one));
    EXPECT_EQ (editor->dropSlot (300, 200), -1);
}

namespace
{
    // A take of decaying noise plucks on the pickup; the microphone hears them
    // through a resonant body, 37 samples later, with a little noise.
    void writeTake (const juce::File& file, int channels, double seconds)
    {
        const int n = (int) (seconds * 48000.0);
        juce::AudioBuffer<float> take (channels, n);
        // A fixed seed gives the same take on every run.
        juce::Random random (7);
        float envelope = 0.0f;
        double y1 = 0, y2 = 0;
        std::vector<float> pickup ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // A new pluck every 9000 samples, or 187.5 ms, starts between 0.3 and 0.45. Multiplied
            // by 0.9997 per sample, it has fallen to about 7 % when the next one comes.
            if (i % 9000 == 0)
                envelope = 0.3f + 0.15f * random.nextFloat();
            envelope *= 0.9997f;
            pickup[(size_t) i] = envelope * (random.nextFloat() * 2.0f - 1.0f);
        }
        for (int i = 0; i < n; ++i)
        {
            // The microphone hears the pickup 37 samples late; before that there is nothing to
            // hear.
            const double x = i >= 37 ? pickup[(size_t) (i - 37)] : 0.0;
            // The output feeds back its last two values, so the body rings on after each input.
            // The last factor is 0.98 squared, which makes the ringing die away.
            const double y = 0.3 * x + 1.96 * std::cos (2 * juce::MathConstants<double>::pi * 220.0 / 48000.0) * 0.98 * y1 - 0.9604 * y2;
            y2 = y1;
            y1 = y;
            // Channel 0 is the pickup and channel 1 the microphone. A mono take has only the
            // pickup, which is the case the capture must refuse.
            take.setSample (0, i, pickup[(size_t) i]);
            if (channels > 1)
                take.setSample (1, i, (float) (0.05 * y + 0.5 * x) + 0.001f * (random.nextFloat() - 0.5f));
        }
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned) channels, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (take, 0, n);
    }

    // Waits at most a minute and returns early when the capture is done. The loop has to run
    // meanwhile, because the result arrives through it; false means that it was still busy.
    bool waitForCapture (BrakmoorEditor& editor)
    {
        for (int i = 0; i < 1200 && editor.isCapturing(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return ! editor.isCapturing();
    }
}

// "Capture IR from recording...": estimated off the message thread, imported like a WAV.
TEST_F (EditorFixture, CaptureFromATakeImportsTheBody)
{
    juce::TemporaryFile take ("take.wav"), mono ("mono.wav");
    writeTake (take.getFile(), 2, 10.5);
    writeTake (mono.getFile(), 1, 10.5);

    // Answers 4 and 5 start a capture into guitar A and B. The mono take aims at B, so the good
    // one into A below cannot hide a wrong import.
    editor->chooserResult (5, mono.getFile());
    ASSERT_TRUE (waitForCapture (*editor));
    EXPECT_TRUE (probe->lastError().startsWith ("The take must be stereo")) << probe->lastError();
    EXPECT_FALSE (processor.hasCustomIR (1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    if (auto* a = findAlert())
        a->exitModalState (0);

    EXPECT_EQ (editor->getJobPanel().getText(), probe->lastError());   // in the job's panel, not a box of its own

    // The panel shows the progress while it runs, then the delay and the coherence by band.
    editor->chooserResult (4, take.getFile());
    // The call returns while the estimate is still running, so the progress panel can be checked
    // before the wait.
    EXPECT_TRUE (editor->isCapturing());
    EXPECT_TRUE (editor->getJobPanel().isVisible() && editor->getJobPanel().isRunning());
    ASSERT_TRUE (waitForCapture (*editor));
    EXPECT_TRUE (processor.hasCustomIR (0)) << probe->lastError();
    EXPECT_TRUE (editor->getJobPanel().getTitle().startsWith ("Captured guitar A from ")) << editor->getJobPanel().getTitle();
    const auto report = editor->getJobPanel().getText();
    EXPECT_TRUE (report.startsWith ("Imported into guitar A as ")) << report;
    EXPECT_TRUE (report.contains ("Delay: the microphone's response starts ")) << report;
    EXPECT_TRUE (report.contains ("Coherence per octave band")) << report;
    EXPECT_TRUE (report.contains ("1 kHz  ")) << report;
    EXPECT_TRUE (value (processor, "custom") > 0.5f);
    EXPECT_TRUE (processor.getStatus (0).contains ("body")) << processor.getStatus (0);

    // Closing the editor mid-capture cancels it and nothing arrives afterwards.
    editor->chooserResult (5, take.getFile());
    // The editor goes while its capture runs. The probe still refers to it, so it is dropped next
    // without being used.
    editor.reset();
    probe.reset();
    // Gives a late result the time to arrive, if one were still on its way.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_FALSE (processor.hasCustomIR (1));
}

// A favourites file that cannot be written: the store's message in the box, the star unchanged.
TEST_F (EditorFixture, FavouriteThatCannotBeSavedShowsWhy)
{
    // A plain file stands where the folder would have to be, so the favourites file cannot be
    // created whatever rights the user has.
    juce::TemporaryFile blocker (".txt");
    blocker.getFile().replaceWithText ("a file where the folder should be");
    BrakmoorEditor stuck (processor, blocker.getFile().getChildFile ("favourites.xml"));
    BrakmoorEditorProbe p { stuck };
    processor.setCurrentProgram (1);
    p.tick();
    click (p.favourite());
    EXPECT_EQ (p.lastError(), "Could not save favourites.");
    // The failed save is undone in memory too, so the list and the star agree with what is on
    // disk.
    EXPECT_TRUE (p.favourites().entries.empty());
    EXPECT_EQ (p.favourite().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86")));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    auto* alert = findAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "pelmarch.");
    alert->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (EditorFixture, SwitchedOffSectionsAreDimmed)
{
    // One knob stands for each section. The last column says whether its label dims as well: it
    // does on the effects page and not on the pedals page.
    const struct { const char* id; ParameterKnob& knob; bool labelDims; } sections[] {
        { "eqOn", probe->effects().lowCut, true }, { "reverbOn", probe->effects().reverbHighCut, true },
        { "preampOn", probe->pedals().tone, false }, { "doublerOn", probe->pedals().doubleDetune, false } };
    for (auto& s : sections)
    {
        set (s.id, 0.0f);
        probe->tick();
        // Components keep their alpha in eight bits.
        EXPECT_NEAR (s.knob.slider.getAlpha(), 0.96f, 0.5f / 255) << s.id;
        // Half a step of the eight-bit alpha is allowed: 0.96 is kept as 245 of 255, which reads
        // back as 0.9608.
        EXPECT_NEAR (s.knob.label.getAlpha(), s.labelDims ? 0.85f : 1.0f, 0.5f / 255) << s.id;
        // Back on before the next section, which also shows that the dimming is undone completely.
        set (s.id, 1.0f);
        probe->tick();
        EXPECT_FLOAT_EQ (s.knob.slider.getAlpha(), 1.0f) << s.id;
        EXPECT_FLOAT_EQ (s.knob.label.getAlpha(), 1.0f) << s.id;
    }
    // Neither the compressor nor the second mid band dims.
    set ("compOn", 0.0f);
    // The first loop showed this same switch dimming the low cut, so the second mid band is left
    // out on purpose of the rule, not because the switch does nothing.
    set ("eqOn", 0.0f);
    probe->tick();
    EXPECT_FLOAT_EQ (probe->pedals().ratio.slider.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (probe->effects().mid2Gain.slider.getAlpha(), 1.0f);
}

// A pedal knob shows its label at rest and its value while it has the focus.
TEST (EditorHosting, PedalKnobShowsItsValueWhileTouched)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile favourites (".xml");
    BrakmoorProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    BrakmoorEditor editor (processor, favourites.getFile());
    BrakmoorEditorProbe probe { editor };
    Window window (editor);
    ASSERT_TRUE (waitUntilShowing (editor));
    editor.selectPage (1);
    auto& drive = probe.pedals().drive;
    EXPECT_TRUE (drive.label.isVisible());
    // At rest the value is still there but drawn transparent, leaving the place to the label.
    EXPECT_EQ (drive.slider.findColour (juce::Slider::textBoxTextColourId), juce::Colours::transparentBlack);

    drive.slider.grabKeyboardFocus();
    // The window system may grant the focus late, so this waits up to two seconds. Passing true
    // also counts the slider's child components, such as its value box.
    for (int i = 0; i < 40 && ! drive.slider.hasKeyboardFocus (true); ++i)
        run (50);
    ASSERT_TRUE (drive.slider.hasKeyboardFocus (true));
    // The tick is what swaps the label for the value once the focus is there.
    probe.tick();
    EXPECT_FALSE (drive.label.isVisible());
    EXPECT_EQ (drive.slider.findColour (juce::Slider::textBoxTextColourId), Palette::ink);

    auto& tone = probe.pedals().tone;
    // Moving the focus to a second knob shows both halves at once: drive gets its label back and
    // tone gives its own up.
    tone.slider.grabKeyboardFocus();
    for (int i = 0; i < 40 && ! tone.slider.hasKeyboardFocus (true); ++i)
        run (50);
    ASSERT_TRUE (tone.slider.hasKeyboardFocus (true));
    probe.tick();
    EXPECT_TRUE (drive.label.isVisible());
    EXPECT_FALSE (tone.label.isVisible());
}
