/*
 * Shows two microphones over a picture of a guitar in a room and lets the user drag them. Position
 * and distance parameters become pixels in parameterPoint, offset spreads the pair according to
 * the technique, and mouseDrag runs the same sums backwards to write the parameters. A drag is one
 * host gesture per parameter, opened in mouseDown and closed in release. Painting reads the
 * parameters directly, and refresh asks for a repaint only when a watched value has changed.
 */
#include "views/StudioScene.h"

#include "dsp/StereoRig.h"
#include "resources/Assets.h"

#include <BinaryData.h>

#include <cmath>

namespace corvantis
{

namespace
{
    constexpr float degrees = 0.017453292f;

    juce::Font sceneFont() { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Semibold", 13.0f); }
}

StudioScene::StudioScene (const BrakmoorParameters& parameters) : params (parameters)
{
    setTooltip ("Drag a microphone left or right for position, down for distance. Distance is a virtual model. "
                "The badges give each microphone's distance and its angle to the guitar.");
}

StudioScene::~StudioScene()
{
    // A view destroyed in the middle of a drag still has to end the gestures it began with the
    // host.
    release();
}

// Bundles one microphone's parameters so the other methods need not tell them apart. Any index but
// 0 gives the second microphone, -1 included, so callers must check for "none" first.
StudioScene::Microphone StudioScene::microphone (int mic) const
{
    if (mic == 0)
        return { params.mic1On, params.mic1Model, params.pos1, params.dist1 };
    return { params.mic2On, params.mic2Model, params.pos2, params.dist2 };
}

bool StudioScene::isOn (int mic) const
{
    return microphone (mic).on.get();
}

int StudioScene::technique() const
{
    return params.technique.index();
}

void StudioScene::refresh()
{
    const auto& p = params;
    // Whatever painting reads from the parameters has to be listed here, or a change to it leaves
    // an old picture on screen. A new entry also changes the count in the loop, in the copy and in
    // watched.
    const float now[10] { p.pos1.raw(), p.pos2.raw(), p.dist1.raw(), p.dist2.raw(), p.mic1Model.raw(), p.mic2Model.raw(),
                          p.space.raw(), p.mic2On.raw(), p.technique.raw(), p.mic1On.raw() };
    bool changed = false;
    for (int i = 0; i < 10; ++i)
        // a NaN never equals anything, so it always counts as a change
        changed = changed || ! (now[i] == watched[i]);
    if (! changed)
        return;
    std::copy (now, now + 10, watched);
    repaint();
}

// Position 0 lies at x = 422 with 1.2 pixels per unit, and 10 cm lies at y = 80 with 1.25 pixels
// per cm. Position 50 at 30 cm gives (482, 105). mouseDrag holds the inverse, so the constants
// must change in both places.
juce::Point<float> StudioScene::parameterPoint (int mic) const
{
    const auto m = microphone (mic);
    return { 422.0f + 1.2f * m.position.get(), 80.0f + 1.25f * (m.distance.get() - 10.0f) };
}

// The angle comes from the technique's row in the rig's table, in degrees; callers multiply by
// degrees before any sine or cosine. The technique index must lie inside that table.
float StudioScene::angle (int mic) const
{
    const auto& row = StereoRig::setups[technique()];
    return mic == 0 ? row.angle1 : row.angle2;
}

juce::Point<float> StudioScene::offset (int mic) const
{
    const int t = (int) params.technique.raw();
    // Without a stereo technique the two microphones are simply set 20 pixels to either side.
    if (t < 1)
        return { mic == 0 ? -20.0f : 20.0f, 0.0f };

    const float a = angle (mic) * degrees;
    const float s = std::sin (a), c = std::cos (a);
    // Added to a point P, this shift keeps the upper end of the microphone's axis at 35 pixels
    // above P, so turning seems to pivot about that end. At 45 degrees it is about (-24.7, -10.3).
    // The limit takes over beyond roughly 72 degrees: at 90 the lift is 24 instead of 35.
    float y = juce::jmax (35.0f * (c - 1.0f), -24.0f);
    // In technique 4 the second microphone is dropped by 15 pixels to set it apart from the first.
    if (t == 4 && mic == 1)
        y += 15.0f;
    return { -35.0f * s, y };
}

int StudioScene::hit (juce::Point<float> p) const
{
    float best = 44.0f;
    int result = -1;
    for (int m = 0; m < 2; ++m)
    {
        if (! isOn (m))
            continue;
        const auto centre = micCentre (m);
        const float a = angle (m) * degrees;
        const float s = std::sin (a), c = std::cos (a);
        const juce::Point<float> A (centre.x + 35 * s, centre.y - 35 * c), B (centre.x - 35 * s, centre.y + 35 * c);

        const auto d = B - A;
        const double L = (double) d.x * d.x + (double) d.y * d.y;
        float distance;
        // u is where p falls along the line from A to B, 0 at A and 1 at B. Between them the
        // distance is taken to that point; outside, to the nearer end. A line without length gives
        // -1 and so uses the ends, avoiding a division by zero.
        const double u = L > 0 ? (((double) p.x - A.x) * d.x + ((double) p.y - A.y) * d.y) / L : -1.0;
        if (L > 0 && u >= 0.0 && u <= 1.0)
            distance = p.getDistanceFrom ({ (float) (A.x + u * d.x), (float) (A.y + u * d.y) });
        else
            distance = juce::jmin (p.getDistanceFrom (A), p.getDistanceFrom (B));

        if (distance < best)
        {
            best = distance;
            result = m;
        }
    }
    return result;
}

juce::String StudioScene::readout (int mic) const
{
    // Mid and Side name a pair, so with either microphone off the labels go back to their numbers.
    const bool midSide = technique() == 4 && isOn (0) && isOn (1);
    const juce::String label = midSide ? (mic == 0 ? "Mid" : "Side") : (mic == 0 ? "Mic 1" : "Mic 2");
    return label + "   " + juce::String (juce::roundToInt (microphone (mic).distance.get())) + " cm" + "   "
           + juce::String (juce::roundToInt (angle (mic))) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

// Limits the value to the parameter's range, snaps it to a legal step and passes it to the host as
// 0 to 1. With a range of 0 to 100, 130 becomes 100. It opens no gesture itself; mouseDown must
// have done so.
void StudioScene::move (const BrakmoorParameters::Float& handle, float newValue)
{
    auto& parameter = handle.parameter();
    const auto& range = parameter.getNormalisableRange();
    const float clamped = juce::jlimit (range.start, range.end, newValue);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (range.snapToLegalValue (clamped)));
}

// Does nothing when no drag is open, so mouseDown, mouseUp and the destructor can all call it
// freely.
void StudioScene::release()
{
    if (draggedMic < 0)
        return;
    // The handles are fetched before the index is cleared, since -1 would select the second
    // microphone. The index is cleared before the host is told, so a nested call finds nothing
    // left to end.
    const auto m = microphone (draggedMic);
    draggedMic = -1;
    m.position.parameter().endChangeGesture();
    m.distance.parameter().endChangeGesture();
}

void StudioScene::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hit (e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void StudioScene::mouseDown (const juce::MouseEvent& e)
{
    // Ends a drag whose mouseUp never arrived, so that a gesture is not begun twice.
    release();
    draggedMic = hit (e.position);
    if (draggedMic < 0)
        return;
    // Keeping the centre rather than the pointer means the microphone does not jump when it is
    // grabbed off centre.
    grabPoint = micCentre (draggedMic);
    const auto m = microphone (draggedMic);
    // Both gestures begin even if the drag turns out to follow one axis, because release ends
    // both.
    m.position.parameter().beginChangeGesture();
    m.distance.parameter().beginChangeGesture();
}

void StudioScene::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedMic < 0)
        return;
    // from the grab point, not accumulated: dragging past a limit and back lands under the pointer again
    const auto q = grabPoint + (e.position - e.getMouseDownPosition().toFloat());
    const auto o = offset (draggedMic);
    const auto m = microphone (draggedMic);
    // The technique's offset comes off first, then the scale is undone: 482 gives (482 - 422) /
    // 1.2 = 50, and 105 gives 25 / 1.25 + 10 = 30.
    move (m.position, (q.x - o.x - 422.0f) / 1.2f);
    move (m.distance, (q.y - o.y - 80.0f) / 1.25f + 10.0f);
    // Repaints at once if a value moved, without waiting for the next call from outside.
    refresh();
}

void StudioScene::mouseUp (const juce::MouseEvent&)
{
    release();
}

void StudioScene::paint (juce::Graphics& g)
{
    juce::Path clip;
    clip.addRoundedRectangle (getLocalBounds().toFloat(), 13.0f);
    g.reduceClipRegion (clip);

    paintRoom (g);
    paintGuitar (g);
    g.setFont (sceneFont());
    // Stands and read-outs of both first, so neither microphone hides under the other's stand.
    for (int m = 0; m < 2; ++m)
        if (isOn (m))
            paintStandAndReadout (g, m);
    for (int m = 0; m < 2; ++m)
        if (isOn (m))
            paintMicrophone (g, m);
    paintZoneTags (g);
}

void StudioScene::paintRoom (juce::Graphics& g)
{
    // Spaces 0, 1, 4 / 2, 3 / 5, 6, 7 live on the three sheets.
    static constexpr int sheetOf[8] { 0, 0, 1, 1, 0, 2, 2, 2 };
    static constexpr int rowOf[8] { 0, 1, 0, 1, 2, 0, 1, 2 };
    // The limit keeps the space number inside the two tables. Space 6, for example, is row 1 of
    // sheet 2.
    const int sp = juce::jlimit (0, 7, (int) params.space.raw());
    const int sheet = sheetOf[sp];
    // Each sheet is loaded the first time one of its spaces is painted. If loading fails, the next
    // paint tries again and meanwhile only the gradient is drawn.
    if (! spaceSheets[sheet].isValid())
    {
        const std::pair<const char*, int> sources[3] { { BinaryData::interiors_png, BinaryData::interiors_pngSize },
                                                       { BinaryData::sessions_png, BinaryData::sessions_pngSize },
                                                       { BinaryData::stages_png, BinaryData::stages_pngSize } };
        spaceSheets[sheet] = Assets::image (sources[sheet].first, sources[sheet].second);
    }
    if (const auto& room = spaceSheets[sheet]; room.isValid())
    {
        // The middle sheet holds two rooms, the others three. Three pixels are left off at the top
        // and bottom of a row so that smoothing does not pull in its neighbour: rows of 300 make
        // row 1 start at 303 and take 294.
        const int rowHeight = room.getHeight() / (sheet == 1 ? 2 : 3);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (room, 0, 0, getWidth(), getHeight(), 0, rowOf[sp] * rowHeight + 3, room.getWidth(), rowHeight - 6);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x12111519), 0, 145, juce::Colour (0xB5101114), 0, 277, false));
    g.fillRect (getLocalBounds().toFloat());
}

void StudioScene::paintGuitar (juce::Graphics& g)
{
    if (guitarImage.isValid())
    {
        juce::Graphics::ScopedSaveState save (g);
        // Turns y into 272 - y. The picture spans 34 to 238, which maps on to itself, so it flips
        // without moving.
        if (guitarMirrored)
            g.addTransform (juce::AffineTransform::scale (1.0f, -1.0f).translated (0.0f, 272.0f));
        const int w = guitarImage.getWidth(), h = guitarImage.getHeight();
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // The last argument paints the current colour through the picture's alpha, which gives a
        // shadow in the guitar's shape. Opacity is then set back to 1, or the guitar itself would
        // be half transparent.
        g.drawImage (guitarImage, 204, 44, 632, 204, 0, 0, w, h, true);
        g.setOpacity (1.0f);
        g.drawImage (guitarImage, 198, 34, 632, 204, 0, 0, w, h);
    }
    else
    {
        g.setColour (juce::Colours::white);
        g.drawText ("CUSTOM IR", juce::Rectangle<float> (400, 110, 220, 40), juce::Justification::centred, true);
    }
}

void StudioScene::paintStandAndReadout (juce::Graphics& g, int m)
{
    const int t = technique();
    const juce::Colour accentColour (micAccent[m]);
    const auto centre = micCentre (m);
    const float x = centre.x, y = centre.y;
    const float a = angle (m) * degrees;
    const float s = std::sin (a), c = std::cos (a);
    const int k = (int) microphone (m).model.raw();

    // Model 0 has no stand or cable; paintMicrophone draws it as a plain "IR" badge.
    if (k != 0)
    {
        // Techniques 1, 3, 6 and 7 swap the stands: the first microphone's goes to the right and
        // the second's to the left. Otherwise the first has its stand on the left.
        const bool pairSide = t == 1 || t == 3 || t == 6 || t == 7;
        const bool right = pairSide ? m == 0 : m == 1;
        const float sx = right ? x + 98 : x - 98, sy = y + 38;
        // The arm ends 23 pixels down the microphone's axis from its centre, so it follows the
        // angle.
        const juce::Point<float> e (x - 23 * s, y + 23 * c);

        // Each pole is drawn three times, wide and dark, then a narrow light line shifted by 1.5,
        // then a dark core, so it reads as a round tube. The order matters.
        g.setColour (juce::Colour (0xFF0A0909));
        g.drawLine (sx, 284, sx, sy, 8);
        g.drawLine (sx, sy, e.x, e.y, 7);
        g.setColour (juce::Colour (0xFFAAA59C));
        g.drawLine (sx - 1.5f, 284, sx - 1.5f, sy, 2);
        g.drawLine (sx, sy - 1.5f, e.x, e.y - 1.5f, 2);
        g.setColour (juce::Colour (0xFF262626));
        g.drawLine (sx, 284, sx, sy, 3);
        g.drawLine (sx, sy, e.x, e.y, 3);
        g.setColour (juce::Colour (0xFF19191A));
        g.fillEllipse (sx - 8, sy - 8, 16, 16);
        g.setColour (juce::Colour (0xFF99958C));
        g.fillEllipse (sx - 3, sy - 3, 6, 6);

        juce::Path cable;
        cable.startNewSubPath (x - 44 * s, y + 44 * c);
        cable.cubicTo (x, y + 105, sx - 12, sy + 10, sx, 290);
        g.setColour (juce::Colour (0xFF101011));
        g.strokePath (cable, juce::PathStrokeType (2.0f));
    }

    // The read-outs have fixed places at the left and right and do not follow the microphones.
    const juce::Rectangle<float> box (m == 0 ? 48.0f : 819.0f, 17, 138, 28);
    g.setColour (juce::Colour (0xE5121214));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (accentColour);
    g.drawText (readout (m), box, juce::Justification::centred, true);
}

void StudioScene::paintMicrophone (juce::Graphics& g, int m)
{
    const juce::Colour accentColour (micAccent[m]);
    const auto centre = micCentre (m);
    const int k = (int) microphone (m).model.raw();

    juce::Graphics::ScopedSaveState save (g);
    // From here on (0, 0) is the microphone's centre and up is along its axis. The saved state
    // undoes this before the next one is drawn.
    g.addTransform (juce::AffineTransform::rotation (angle (m) * degrees).translated (centre.x, centre.y));

    if (k >= 1)
    {
        if (! capsuleSheet.isValid())
            capsuleSheet = Assets::image (BinaryData::capsules_png, BinaryData::capsules_pngSize);
        const int cellW = capsuleSheet.getWidth() / 4, cellH = capsuleSheet.getHeight() / 2;
        // Models count from 1 across a sheet of four columns and two rows: model 6 is column 1,
        // row 1. A few pixels are trimmed from each cell's edges.
        const int col = (k - 1) % 4, row = (k - 1) / 4;
        const int sx = col * cellW + 3, sy = row * cellH + 4, sw = cellW - 6, sh = cellH - 8;
        const float E = (k >= 5 && k <= 7) ? 96.0f : 116.0f, half = E / 2;
        const int size = (int) E;

        if (capsuleSheet.isValid())
        {
            g.setColour (juce::Colour (0x39000000));
            // Four faint silhouettes, each shifted further, add up to a soft shadow; the opacity
            // is restored before the real picture.
            for (int i = 1; i <= 4; ++i)
                g.drawImage (capsuleSheet, (int) ((float) i - half), (int) (2.0f * (float) i - half), size, size, sx, sy, sw, sh, true);
            g.setOpacity (1.0f);
            g.drawImage (capsuleSheet, (int) -half, (int) -half, size, size, sx, sy, sw, sh);
        }

        // Half the width of the band across the body, chosen by model: 19 makes a band of 38. Its
        // stripe has the same accent as the read-out, which ties the two together, and it is drawn
        // even if the sheet did not load.
        const float w = (k == 1 || k == 2) ? 17.0f : k == 8 ? 19.0f : 10.0f;
        g.setColour (juce::Colour (0xFF171619));
        g.fillRoundedRectangle (-w, 19, 2 * w, 9, 2.0f);
        g.setColour (accentColour);
        g.fillRect (-w, 21.0f, 2 * w, 2.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xCC101316));
        g.fillEllipse (-16, -16, 32, 32);
        g.setColour (accentColour);
        g.drawEllipse (-16, -16, 32, 32, 1.5f);
        g.drawText ("IR", juce::Rectangle<float> (-16, -16, 32, 32), juce::Justification::centred, true);
    }
}

void StudioScene::paintZoneTags (juce::Graphics& g)
{
    const std::pair<const char*, float> zones[3] { { "BRIDGE", 265.0f }, { "BODY", 385.0f }, { "NECK", 505.0f } };
    for (auto& [word, x] : zones)
    {
        g.setColour (juce::Colour (0xAA161517));
        g.fillRoundedRectangle (x, 239, 74, 20, 6.0f);
        g.setColour (juce::Colour (0xFFE6DCCA));
        // The text box is 11 pixels wider than the plate on each side, so both share the centre x
        // + 37 while the word has room to spare.
        g.drawText (word, juce::Rectangle<float> (x - 11, 240, 96, 18), juce::Justification::centred, true);
    }
}

} // namespace corvantis
