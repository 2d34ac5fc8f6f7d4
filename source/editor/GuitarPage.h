#pragma once

#include "editor/EditorPart.h"
#include "editor/ParameterAttachments.h"
#include "editor/ParameterKnob.h"
#include "editor/StatusText.h"

#include <array>

namespace corvantis
{

// The GUITAR page: single or dual guitars, a chooser with arrows per slot, the
// artwork of each slot's guitar (or "Custom IR" and the slot's file name), the
// mixer panel with the A/B and dry/wet knobs and the bypass switch, and, in dual
// mode, the IR alignment panel in its place.
class GuitarPage : public EditorPart
{
public:
    explicit GuitarPage (const EditorContext&);

    void layout() override;
    void paintBackdrop (juce::Graphics&) override;
    void paint (juce::Graphics&) override;
    // Follows the dual mode (a change closes the alignment panel and moves the
    // choosers), closes the alignment panel when no imported impulse is in use,
    // and shows each slot's guitar or imported impulse.
    void refresh();

    bool isDual() const noexcept { return shownDual; }
    bool isAlignmentOpen() const noexcept { return alignView; }
    // The menu's "Imported IR alignment...": the window then shows this page.
    void openAlignment() { alignView = true; }
    // The automatic alignment of two factory guitars on or off (off clears what it set), one undo step.
    void setAutomaticAlignment (bool on);
    // The guitar slot whose area holds (x, y), or -1.
    int slotAt (int x, int y) const;

    juce::TextButton singleButton { "Single" }, dualButton { "Dual" };
    juce::ComboBox guitarBoxA, guitarBoxB;
    // An imported impulse is the list's last item, after the twelve guitars.
    static constexpr int importedId = 100;
    // Previous A, next A, previous B, next B.
    std::array<juce::TextButton, 4> guitarArrows;
    // The file name (or error) of an imported impulse, under "Custom IR".
    StatusText slotNameA, slotNameB;
    ParameterKnob guitarBlend, dryWet;
    juce::ToggleButton guitarBypassToggle { "Guitar bypass" };
    // Opens the alignment panel whenever two guitars play.
    juce::TextButton alignmentButton { "A / B alignment" };

    // The alignment panel.
    juce::ToggleButton autoPairToggle { "Automatic" };
    ParameterKnob guitarBOffset;
    juce::TextButton autoAlignButton { "Auto align" }, resetAlignButton { "Reset" };
    juce::ToggleButton timingToggle { "Timing" }, invertToggle { "Invert B" };
    juce::Label alignStatusLabel;
    // A result of low similarity waits for one of these.
    juce::TextButton applyAlignmentButton { "Apply" }, keepAlignmentButton { "Keep B" };
    juce::TextButton backToMixButton { "Back to mix" };

private:
    // What the page shows of one guitar slot.
    struct Slot
    {
        Slot (juce::ComboBox& b, StatusText& n, const BrakmoorParameters::Choice<int>& g, const BrakmoorParameters::Bool& c)
            : box (b), name (n), guitar (g), custom (c) {}

        juce::ComboBox& box;
        StatusText& name;
        const BrakmoorParameters::Choice<int>& guitar;
        const BrakmoorParameters::Bool& custom;
        juce::Image sheet;
        int sheetKey = -2;   // the picture index of the sheet: guitar + 3, or -1 for an imported impulse
        int shownKey = -2;   // what the box last showed; none at first, so the first refresh sets it
        // The imported impulse: its name in the list, its envelope and what it is, drawn in the guitar's place.
        juce::String importedName;
        juce::Path envelope;
        juce::String details;
        int envelopeVersion = -1;
        // The seven shadow copies under the guitar, composed once per guitar and
        // pixel scale: drawing them one by one costs most of a full paint.
        juce::Image shadow;
        int shadowKey = -3;
        float shadowScale = 0.0f;
    };

    void guitarChosen (int slot);
    void stepGuitar (int arrow);
    void chooseDual (bool dual);
    void showSlot (int slot);
    void showName (int slot);
    void showImported (int slot);
    float slotTop (int slot) const noexcept;
    void paintSlot (juce::Graphics&, int slot);
    void paintMixer (juce::Graphics&);
    void showAlignmentControls();

    std::array<Slot, 2> slots;
    bool shownDual = false;
    bool alignView = false;
    juce::Image sunsetImage, analogImage, feltImage;
    ParameterAttachments attachments;
};

} // namespace corvantis
