/*
 * Runs the page where the microphones are placed: controls write to the parameters, and refresh,
 * called with a running tick, copies the parameters back into the controls and the scene. The
 * technique, room and microphone switches are handled by hand, since one click may set several
 * parameters; these handlers group their changes in an EditHistory::Step. The remembered
 * technique, space and guitar key hold what is on the screen, so refresh updates those parts only
 * when they differ. Changed microphone models are reported in a notice that refresh counts down.
 */
#include "editor/StudioPage.h"

#include "editor/EditorArtwork.h"
#include "processor/Choices.h"
#include "processor/ImpulseLibrary.h"
#include "processor/Processor.h"
#include "views/ArtLayout.h"
#include "views/Boutique.h"

namespace corvantis
{

using namespace Palette;

namespace
{
    // The suggested microphone pair (mic, mic2) per studio space.
    const int spacePairs[8][2] { { 5, 4 }, { 1, 3 }, { 2, 5 }, { 1, 7 }, { 6, 5 }, { 6, 3 }, { 2, 6 }, { 4, 7 } };

    // One text for each microphone model, in the order of the model index; microphoneLine limits
    // its index to these nine.
    const char* const micDescriptions[9] { "Original guitar capture", "Full and versatile", "Clear and open",
                                           "Soft and warm", "Focused midrange", "Detailed acoustic",
                                           "Natural and delicate", "Dark vintage ribbon", "Bright and airy" };

    const char* const positionTip = "Where the microphone points along the guitar, as a share of the way from the body "
                                    "to the bridge or to the neck: 100 % to bridge, body, 100 % to neck. "
                                    "Drag the microphone on the guitar.";
}

StudioPage::StudioPage (const EditorContext& c)
    : EditorPart (c),
      scene (c.params),
      position1 (c, c.params.pos1, "POSITION", ""),
      distance1 (c, c.params.dist1, "DISTANCE", " cm"),
      level1 (c, c.params.level1, "LEVEL", " dB"),
      pan1 (c, c.params.pan1, "PAN", ""),
      stereoWidth (c, c.params.studioWidth, "WIDTH", " %"),
      room (c, c.params.roomAmount, "ROOM", " %"),
      position2 (c, c.params.pos2, "POSITION", "", tints[2]),
      distance2 (c, c.params.dist2, "DISTANCE", " cm", tints[2]),
      level2 (c, c.params.level2, "LEVEL", " dB", tints[2]),
      pan2 (c, c.params.pan2, "PAN", "", tints[2]),
      attachments (c.processor)
{
    techniqueBox.setName ("Stereo technique");
    techniqueBox.addItemList (BrakmoorChoices::techniques(), 1);
    techniqueBox.setTooltip ("Pick a starting geometry. Manual keeps the knobs and restores free placement.");
    techniqueBox.onChange = [this] {
        // An id of 0 means that nothing is selected, and there is no technique to apply.
        if (techniqueBox.getSelectedId() <= 0)
            return;
        // Read before the technique is applied, so that sayWhatChanged can tell which models it
        // replaced.
        const int before1 = params.mic1Model.index(), before2 = params.mic2Model.index();
        {
            // The inner block ends the step before the notice and the refresh follow.
            const EditHistory::Step step (processor.history(), "Technique " + techniqueBox.getText());
            processor.applyTechnique (techniqueBox.getSelectedId() - 1);
        }
        sayWhatChanged (techniqueBox.getText().replace ("   ", " "), before1, before2);
        context.host.refreshNow();
        repaint();
    };
    stereoPairButton.setName ("Mode");
    stereoPairButton.setColour (juce::TextButton::buttonColourId, panel);
    stereoPairButton.setTooltip ("Load the suggested microphone pair for this space. Replaces microphone settings.");
    stereoPairButton.onClick = [this] { applyStereoPair(); };

    mic2Toggle.setColour (juce::ToggleButton::tickColourId, tints[2]);
    int mic = 1;
    // These switches are not attached to their parameters, because a click also sets both pans.
    // Each handler copies the counter, so the first keeps 1 and the second 2.
    for (auto* toggle : { &mic1Toggle, &mic2Toggle })
    {
        toggle->setTooltip ("Use either mic alone or both together. Both off bypasses Studio.");
        toggle->onClick = [this, mic] { microphoneToggled (mic); };
        ++mic;
    }
    micBox.addItemList (BrakmoorProcessor::microphones(), 1);
    micBox.setTooltip ("Additional microphone colour. Original preserves the captured microphone.");
    attachments.attach (params.mic1Model, micBox);
    mic2Box.addItemList (BrakmoorProcessor::microphones(), 1);
    attachments.attach (params.mic2Model, mic2Box);
    position1.withTooltip (positionTip);
    position2.withTooltip (positionTip);
    // Where along the guitar, in words: "36 % to bridge", "body", "40 % to neck".
    for (auto* knob : { &position1, &position2 })
    {
        // Negative values point to the bridge and positive ones to the neck: -36 reads "36 % to
        // bridge". Rounding comes first, so 0.4 reads "body".
        knob->slider.textFromValueFunction = [] (double v)
        {
            const int r = juce::roundToInt (v);
            return r == 0 ? juce::String ("body") : juce::String (std::abs (r)) + (r < 0 ? " % to bridge" : " % to neck");
        };
        // The way back: the digits give the amount, and the word "bridge" or a leading minus gives
        // the sign. "36 % to bridge" and "-36" both become -36, a plain "40" becomes 40, and
        // "body" has no digits and becomes 0.
        knob->slider.valueFromTextFunction = [] (const juce::String& text)
        {
            const double v = std::abs (text.retainCharacters ("0123456789.").getDoubleValue());
            return text.containsIgnoreCase ("bridge") || text.trim().startsWithChar ('-') ? -v : v;
        };
        // The text on show was made before these functions were set, so it is made again.
        knob->slider.updateText();
    }

    roomBox.setName ("Studio room");
    // Ids start at 1, so space 0 has id 1; refresh adds the same 1.
    roomBox.addItemList (BrakmoorChoices::spaces(), 1);
    roomBox.setTooltip ("The studio space the microphones stand in. If Room is off it starts at 28%.");
    roomBox.onChange = [this] { roomChosen(); };
    room.withTooltip ("Blend room reflections with the microphones. At 0% only the direct sound remains. M7 is separate.");
    alignToggle.setTooltip ("Remove the relative travel time between microphones.");
    attachments.attach (params.micAlign, alignToggle);
    flipToggle.setTooltip ("Invert the polarity of microphone 2.");
    attachments.attach (params.micFlip, flipToggle);

    // The keyboard's order: the set-up, the scene, then the panels left to right.
    add (techniqueBox);
    add (stereoPairButton);
    add (scene);
    add (mic1Toggle);
    add (micBox);
    for (auto* knob : { &position1, &distance1, &level1, &pan1 })
        add (*knob);
    add (roomBox);
    add (stereoWidth);
    add (room);
    add (alignToggle);
    add (flipToggle);
    add (mic2Toggle);
    add (mic2Box);
    for (auto* knob : { &position2, &distance2, &level2, &pan2 })
        add (*knob);
    // Added last because it shares its area with the scene and must lie above it. It stays hidden
    // until sayWhatChanged has something to tell.
    addChildComponent (notice);
}

//==============================================================================
void StudioPage::roomChosen()
{
    if (roomBox.getSelectedId() < 1)
        return;
    const EditHistory::Step step (processor.history(), "Studio room");
    // Remembered here, so that refresh does not take the user's choice for a change from elsewhere
    // and set the box again.
    shownSpace = roomBox.getSelectedItemIndex();
    processor.setParam (params.space, (float) shownSpace);
    // A room chosen with the room amount at zero should be heard.
    if (params.roomAmount.get() == 0.0f)
        processor.setParam (params.roomAmount, 28.0f);
    context.host.refreshNow();
}

void StudioPage::microphoneToggled (int mic)
{
    const EditHistory::Step step (processor.history(), mic == 1 ? "Mic 1" : "Mic 2");
    // Both on: the technique's pan (Manual: 65) spreads them; one alone sits in the middle.
    const bool a = mic1Toggle.getToggleState(), b = mic2Toggle.getToggleState();
    const int t = params.technique.index();
    const float pan = t == 0 ? 65.0f : StereoRig::setups[t].pan2;
    // Both pans are written even though one switch changed: in Manual, turning the second
    // microphone on gives -65 and 65, and turning either off brings both back to 0.
    processor.setParam (params.pan1, a && b ? -pan : 0.0f);
    processor.setParam (params.pan2, a && b ? pan : 0.0f);
    auto& toggle = mic == 1 ? mic1Toggle : mic2Toggle;
    // Only the clicked microphone's switch is written; the other keeps its value.
    processor.setParam (mic == 1 ? params.mic1On : params.mic2On, toggle.getToggleState() ? 1.0f : 0.0f);
    context.host.refreshNow();
    repaint();
}

void StudioPage::applyStereoPair()
{
    // Kept for the notice, as the models are about to be replaced.
    const int before1 = params.mic1Model.index(), before2 = params.mic2Model.index();
    const EditHistory::Step step (processor.history(), "Stereo pair");
    // Manual comes first, so that nothing it sets can override the values written below.
    processor.applyTechnique (0);
    const int s = params.space.index();
    // The models depend on the space while the placement is the same for all: space 2 gets models
    // 2 and 5. Both microphones are switched on, whatever they were.
    const std::pair<const BrakmoorParameters::Handle*, float> values[] {
        { &params.mic1Model, (float) spacePairs[s][0] }, { &params.mic2Model, (float) spacePairs[s][1] },
        { &params.pos1, -36.0f }, { &params.pos2, 85.0f }, { &params.dist1, 30.0f }, { &params.dist2, 45.0f },
        { &params.level1, -4.0f }, { &params.level2, -5.0f }, { &params.pan1, -65.0f }, { &params.pan2, 65.0f },
        { &params.micAlign, 1.0f }, { &params.micFlip, 0.0f }, { &params.studioWidth, 100.0f },
        { &params.roomAmount, 22.0f }, { &params.mic1On, 1.0f }, { &params.mic2On, 1.0f } };
    for (auto& [handle, value] : values)
        processor.setParam (*handle, value);
    sayWhatChanged ("Stereo pair", before1, before2);
    context.host.refreshNow();
}

void StudioPage::sayWhatChanged (const juce::String& step, int model1Before, int model2Before)
{
    const auto names = BrakmoorProcessor::microphones();
    juce::StringArray changes;
    const int now[2] { params.mic1Model.index(), params.mic2Model.index() };
    const int before[2] { model1Before, model2Before };
    // One sentence covers both microphones only when they shared a model before and share another
    // now, say both from 1 to 5. From 1 and 3 to 1 and 7, only microphone 2 is named.
    if (now[0] != before[0] && now[0] == now[1] && before[0] == before[1])
        changes.add ("both microphones are now " + names[now[0]] + " (were " + names[before[0]] + ")");
    else
        for (int m = 0; m < 2; ++m)
            if (now[m] != before[m])
                changes.add ("microphone " + juce::String (m + 1) + " is now " + names[now[m]] + " (was " + names[before[m]] + ")");
    // A notice still on show would describe an earlier step, so it is taken away when this one
    // changed no model.
    if (changes.isEmpty())
    {
        notice.ticksLeft = 0;
        notice.setVisible (false);
        return;
    }
    notice.text = step + ": " + changes.joinIntoString (", ") + ". Undo (Ctrl+Z) brings yours back.";
    // Counted in refreshes: 240 of them, or eight seconds at 30 a second.
    notice.ticksLeft = 8 * 30;
    notice.setVisible (true);
    notice.repaint();
}

void StudioPage::Notice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xE5121214));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (background);
    g.setFont (ui (12.5f, "Semibold", 0.0f));
    // Takes up to two lines and squeezes the letters to 90 % at most before the text is cut short.
    g.drawFittedText (text, getLocalBounds().reduced (12, 4), juce::Justification::centred, 2, 0.9f);
}

//==============================================================================
void StudioPage::refresh (int tick)
{
    // A hidden page does nothing, so its notice also stops counting until the page is shown again.
    if (! isVisible())
        return;

    const int t = params.technique.index();
    if (t != shownTechnique)
    {
        shownTechnique = t;
        techniqueBox.setSelectedId (t + 1, juce::dontSendNotification);
        // The technique decides whether the lines under the panels read MID and SIDE, so the page
        // is drawn again.
        repaint();
    }
    const int s = params.space.index();
    if (s != shownSpace)
    {
        shownSpace = s;
        roomBox.setSelectedId (s + 1, juce::dontSendNotification);
    }
    // Set without notification: a reported change would count as a click, run microphoneToggled
    // and overwrite the pans.
    mic1Toggle.setToggleState (params.mic1On.get(), juce::dontSendNotification);
    mic2Toggle.setToggleState (params.mic2On.get(), juce::dontSendNotification);
    enableControls();

    showGuitar();
    scene.refresh();
    // Hides the notice once, on the step from 1 to 0; at 0 the counter rests.
    if (notice.ticksLeft > 0 && --notice.ticksLeft == 0)
        notice.setVisible (false);
    // The description lines under the panels.
    if (tick % 5 == 0)
        repaint (18, 565, 1004, 26);
}

void StudioPage::enableControls()
{
    const bool a = params.mic1On.get(), b = params.mic2On.get();
    // Mid/Side with both microphones on pans by itself; pans and width need a stereo output.
    const bool panned = ! (a && b && params.technique.get() == StereoRig::Technique::midSide);
    const bool stereo = processor.getTotalNumOutputChannels() == 2;
    for (auto* c : std::initializer_list<juce::Component*> { &micBox, &position1.slider, &distance1.slider, &level1.slider })
        c->setEnabled (a);
    for (auto* c : std::initializer_list<juce::Component*> { &mic2Box, &flipToggle, &position2.slider, &distance2.slider,
                                                             &level2.slider })
        c->setEnabled (b);
    // Travel time is relative between two microphones, so aligning needs both.
    alignToggle.setEnabled (a && b);
    pan1.slider.setEnabled (a && stereo && panned);
    pan2.slider.setEnabled (b && stereo && panned);
    // Either microphone is enough for the width, but the output must have exactly two channels; on
    // mono the pans and the width are greyed out.
    stereoWidth.slider.setEnabled ((a || b) && stereo);
    room.slider.setEnabled (a || b);
    roomBox.setEnabled (a || b);
}

// The scene shows guitar A, or none for an imported impulse.
void StudioPage::showGuitar()
{
    // Limited so that the key belongs to one of the library's guitars.
    const int i = juce::jlimit (0, BrakmoorLibrary::numGuitars - 1, (int) params.guitarA.raw());
    // Guitar 0 has key 3 and the others follow; -1 stands for an imported impulse.
    const int key = params.customA.get() ? -1 : i + 3;
    // refresh comes here on each pass, so the picture is fetched and the page drawn again only
    // when the key changes.
    if (key == guitarKey)
        return;
    guitarKey = key;
    scene.guitarImage = Boutique::guitar (key);
    scene.guitarMirrored = ArtLayout::pictureMirrored (key);
    scene.repaint();
    repaint();
}

//==============================================================================
void StudioPage::layout()
{
    techniqueBox.setBounds (18, 58, 212, 32);
    stereoPairButton.setBounds (864, 58, 152, 32);
    scene.setBounds (18, 103, 1004, 273);
    notice.setBounds (212, 116, 616, 44);
    mic1Toggle.setBounds (30, 401, 89, 32);
    micBox.setBounds (122, 402, 241, 30);
    roomBox.setBounds (474, 401, 165, 32);
    alignToggle.setBounds (412, 565, 106, 29);
    flipToggle.setBounds (531, 565, 106, 29);
    mic2Toggle.setBounds (676, 401, 92, 32);
    mic2Box.setBounds (768, 402, 241, 30);

    ParameterKnob* const first[4] { &position1, &distance1, &level1, &pan1 };
    ParameterKnob* const second[4] { &position2, &distance2, &level2, &pan2 };
    // The knobs stand 84 pixels apart, the same in both panels: the third ones start at x 197 and
    // 843.
    for (int i = 0; i < 4; ++i)
    {
        first[i]->place ({ 29 + 84 * i, 450, 84, 18 }, { 29 + 84 * i, 468, 84, 86 });
        second[i]->place ({ 675 + 84 * i, 450, 84, 18 }, { 675 + 84 * i, 468, 84, 86 });
    }
    stereoWidth.place ({ 405, 448, 108, 18 }, { 405, 466, 108, 90 });
    room.place ({ 527, 448, 108, 18 }, { 527, 466, 108, 90 });
}

void StudioPage::paint (juce::Graphics& g)
{
    EditorArtwork::panel (g, { 18, 389, 358, 221 });
    EditorArtwork::panel (g, { 386, 389, 268, 221 });
    EditorArtwork::panel (g, { 664, 389, 358, 221 });
    g.setColour (ink);
    g.setFont (ui (14.0f, "Semibold", 0.0f));
    g.drawText ("SPACE", juce::Rectangle<float> (403, 402, 104, 29), juce::Justification::centredLeft, false);

    g.setColour (muted);
    g.setFont (ui (13.0f, "Semibold", 0.0f));
    // Both lines must stay inside the strip that refresh repaints, y 565 to 591, or they would
    // show old text.
    g.drawText (microphoneLine (0), juce::Rectangle<float> (25, 566, 345, 24), juce::Justification::centred, false);
    g.drawText (microphoneLine (1), juce::Rectangle<float> (670, 566, 340, 24), juce::Justification::centred, false);
}

juce::String StudioPage::microphoneLine (int mic) const
{
    using StereoRig::Microphone;
    const auto t = params.technique.get();
    const bool a = mic1Toggle.getToggleState(), b = mic2Toggle.getToggleState();
    // The cases go from the strongest: a microphone that is off says so whatever the technique or
    // model.
    if (! (mic == 0 ? a : b))
        return "Off";
    // The roles exist only while both microphones are on; one alone falls through to its own
    // description.
    if (t == StereoRig::Technique::midSide && a && b)
        return mic == 0 ? "MID   /   centre" : "SIDE   /   difference";
    auto& box = mic == 0 ? micBox : mic2Box;
    // Asks which model the technique plays, as it may not be the one chosen in the box.
    if (StereoRig::playedModel (t, (Microphone) box.getSelectedItemIndex()) == Microphone::c414Omni)
        return "Omnidirectional";
    // With nothing selected the index is -1, which the limit turns into the first description.
    return micDescriptions[juce::jlimit (0, 8, box.getSelectedItemIndex())];
}

} // namespace corvantis
