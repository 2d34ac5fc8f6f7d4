/*
 * Keeps the window scale as one attribute of a small XML file, where 0 stands for no usable value.
 */
#include "editor/EditorSettings.h"

#include "processor/FileReplacement.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace corvantis
{

EditorSettings::EditorSettings (const juce::File& f) : file (f) {}

float EditorSettings::scale() const
{
    // A settings file is a few bytes; anything large is not ours.
    if (! file.existsAsFile() || file.getSize() > 4096)
        return 0.0f;
    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->hasTagName ("CORVANTIS_EDITOR"))
        return 0.0f;
    const double s = xml->getDoubleAttribute ("scale", 0.0);
    // NaN and infinity count as unset. A finite value is returned as stored, so the caller decides
    // which range it accepts.
    return std::isfinite (s) ? (float) s : 0.0f;
}

bool EditorSettings::saveScale (float s) const
{
    juce::XmlElement xml ("CORVANTIS_EDITOR");
    xml.setAttribute ("scale", juce::String (s, 4));
    const auto text = xml.toString();
    // createDirectory also succeeds for an existing folder; if it fails, the file is not touched.
    return file.getParentDirectory().createDirectory() && replaceFileContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace corvantis
