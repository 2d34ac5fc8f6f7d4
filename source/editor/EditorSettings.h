#pragma once

#include <juce_core/juce_core.h>

namespace corvantis
{

// What the window remembers for the user across sessions and instances: its
// size, as a scale of the 1040 x 694 layout. One small XML file beside the
// favourites; a missing or unreadable file means the defaults.
class EditorSettings
{
public:
    explicit EditorSettings (const juce::File& settingsFile);

    // The scale last saved, or 0 when none was.
    float scale() const;
    // Writes the scale; false when the file cannot be written.
    bool saveScale (float scale) const;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};

} // namespace corvantis
