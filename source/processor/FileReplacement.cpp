#include "processor/FileReplacement.h"

namespace corvantis
{

bool replaceFileContents (const juce::File& target, const void* data, size_t size)
{
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report short writes, so check the size that landed.
    if (temp.getFile().getSize() != (juce::int64) size)
        return false;
    return temp.overwriteTargetFileWithTemporary();
}

} // namespace corvantis
