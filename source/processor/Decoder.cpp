/*
 * Takes a user's WAV into guitar slot A or B and answers questions about the slots. An import is
 * checked and decoded first, then stored under stateLock, and only then announced through the
 * counts, the parameter and the worker, so a rejected file leaves the slot as it was.
 */
#include "processor/Processor.h"
#include "processor/SizeLimits.h"

namespace corvantis
{

bool BrakmoorProcessor::importIR (const juce::File& file, juce::String& error, int slot)
{
    error.clear();

    if ((slot != guitarA && slot != guitarB) || ! file.hasFileExtension ("wav") || file.getSize() > SizeLimits::maxImpulseWavBytes)
    {
        error = "Choose a WAV smaller than 8 MB.";
        return false;
    }

    juce::MemoryBlock bytes;
    // Only proves that the bytes decode; what is kept is the WAV itself.
    Decoded check;
    if (! file.loadFileAsData (bytes) || ! decode (bytes, check, error, true))
    {
        // A message already set by decode takes precedence over the general one.
        if (error.isEmpty())
            error = "Could not open WAV.";
        return false;
    }

    {
        const juce::ScopedLock sl (stateLock);
        customWav[slot] = std::move (bytes);
        customName[slot] = file.getFileName();
    }

    // Also makes an alignment computed from the earlier impulse outdated.
    ++changeCount;
    ++worker.slot (slot).version;

    auto& parameter = (slot == guitarA ? params.customA : params.customB).parameter();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (1.0f);
    parameter.endChangeGesture();

    showSelections();
    worker.wake();
    return true;
}

bool BrakmoorProcessor::hasCustomIR (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return customWav[slot < 1 ? 0 : 1].getSize() > 0;
}

juce::MemoryBlock BrakmoorProcessor::getCustomWav (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return customWav[slot < 1 ? 0 : 1];
}

juce::String BrakmoorProcessor::getCustomName (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    return customName[slot < 1 ? 0 : 1];
}

juce::String BrakmoorProcessor::getStatus (int slot) const
{
    const juce::ScopedLock sl (stateLock);
    // Slots are clamped to four texts: -1 reads the first, 7 the last.
    return status[juce::jlimit (0, 3, slot)];
}

} // namespace corvantis
