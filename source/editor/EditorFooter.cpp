/*
 * Draws two decaying level meters and a timed CLIP light between the input and output knobs. Each
 * refresh takes the processor's peaks into the holds and invalidates the strip around the meters;
 * paint then draws from the holds alone.
 */
#include "editor/EditorFooter.h"

#include "editor/EditorArtwork.h"
#include "processor/Processor.h"

namespace corvantis
{

using namespace Palette;

EditorFooter::EditorFooter (const EditorContext& c)
    : EditorPart (c),
      input (c, c.params.input, "INPUT", " dB"),
      output (c, c.params.output, "OUTPUT", " dB")
{
    for (auto* knob : { &input, &output })
    {
        knob->label.setFont (ui (13.0f, "Bold", 0.07f));
        knob->label.setColour (juce::Label::textColourId, ink);
    }
    clipLabel.setColour (juce::Label::textColourId, accent);

    add (input);
    add (clipLabel);
    add (output);
}

void EditorFooter::layout()
{
    input.place (inWindow (82, 640, 66, 32), inWindow (12, 627, 70, 66));
    output.place (inWindow (894, 640, 66, 32), inWindow (961, 627, 70, 66));
    clipLabel.setBounds (inWindow (490, 645, 60, 24));
}

void EditorFooter::paint (juce::Graphics& g)
{
    g.setOrigin ({ 0, -top });
    g.setColour (line);
    g.fillRect (20, top, 1000, 1);
    EditorArtwork::meter (g, 155, inputHold);
    EditorArtwork::meter (g, 565, outputHold);
}

void EditorFooter::refresh()
{
    const float peak = processor.outputPeak.load();
    outputHold = juce::jmax (outputHold * 0.86f, peak);
    if (peak > 1.0f)
    {
        clipHold = 30;
        clipLabel.setText ("CLIP", juce::dontSendNotification);
    }
    else
    {
        // A peak above 1.0 lights CLIP and sets the count to 30. The next 29 refreshes without
        // such a peak see 30 down to 2 and keep it lit; the one that sees 1 clears the text, and
        // the count then rests at 0.
        const int h = clipHold;
        clipLabel.setText (h >= 2 ? "CLIP" : "", juce::dontSendNotification);
        clipHold = juce::jmax (h, 1) - 1;
    }

    inputHold = juce::jmax (inputHold * 0.86f, processor.inputPeak.load());
    // The strip with both meters and the CLIP light.
    repaint (inWindow (150, 644, 740, 18));
}

} // namespace corvantis
