#include "processor/Processor.h"
#include "processor/FactoryPrograms.h"

#include <cmath>
#include <functional>
#include <memory>

namespace corvantis
{

juce::StringArray BrakmoorProcessor::factoryPresets()
{
    return FactoryPrograms::names();
}

int BrakmoorProcessor::getNumPrograms()
{
    return FactoryPrograms::names().size();
}

// The program last applied (0 on a fresh instance), whether or not the parameters
// still hold it: hosts and the VST3 wrapper take this as the program parameter's
// value and default, which must lie within the program list.
int BrakmoorProcessor::getCurrentProgram()
{
    return presets.program();
}

const juce::String BrakmoorProcessor::getProgramName (int index)
{
    return FactoryPrograms::name (index);
}

void BrakmoorProcessor::changeProgramName (int, const juce::String&)
{
}

namespace
{
    // Runs apply on JUCE's message thread and returns once it has run. Inside a
    // VST3 bundle on Linux that thread is the plug-in's own until an editor is
    // attached, while hosts call from theirs. Parameter changes made off it are
    // queued by the wrapper and sent back to the host after the next block,
    // where they overwrite whatever the host set in between; made on it, they
    // reach the host's controller at once. Waits a bounded time, then applies
    // on the calling thread rather than risk a deadlock with a host that holds
    // a lock of its own while it calls.
    void onMessageThread (const std::function<void()>& apply)
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages == nullptr || messages->isThisTheMessageThread())
        {
            apply();
            return;
        }

        struct Hand
        {
            std::atomic<int> stage { 0 };   // 0 waiting, 1 taken by the message thread, 2 given up
            juce::WaitableEvent done;
            std::function<void()> apply;
        };
        auto hand = std::make_shared<Hand>();
        hand->apply = apply;

        const bool posted = juce::MessageManager::callAsync ([hand]
        {
            int waiting = 0;
            if (hand->stage.compare_exchange_strong (waiting, 1))
            {
                hand->apply();
                hand->done.signal();
            }
        });

        int waiting = 0;
        if (posted && hand->done.wait (2000))
            return;
        if (! posted || hand->stage.compare_exchange_strong (waiting, 2))
            apply();
        else
            hand->done.wait (2000);   // under way: a host lock may hold it up, so give up in time
    }
}

void BrakmoorProcessor::setCurrentProgram (int index)
{
    onMessageThread ([this, index]
    {
        const int p = juce::jlimit (0, FactoryPrograms::numPrograms - 1, index);
        const auto targets = FactoryPrograms::targets (p);

        for (auto* parameter : getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;

            float target = ranged->getDefaultValue();
            for (const auto& t : targets)
                if (ranged->getParameterID() == t.id)
                    target = ranged->convertTo0to1 (t.value);

            if (ranged->getValue() != target)
                ranged->setValueNotifyingHost (target);
        }

        presets.becomeProgram (p);
        worker.wake();

        // Hosts re-read every parameter value after a program change: the wrapper
        // turns this into kParamValuesChanged when the host's program parameter
        // differs from the program now current.
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    });
}

juce::String BrakmoorProcessor::getPresetName() const
{
    return presets.displayName();
}

juce::String BrakmoorProcessor::getPresetId() const
{
    return presets.id();
}

void BrakmoorProcessor::updateFactoryName (juce::String& id, juce::String& name)
{
    PresetStore::updateFactoryName (id, name);
}

bool BrakmoorProcessor::savePreset (const juce::File& file, juce::String& error)
{
    return presets.save (file, error);
}

bool BrakmoorProcessor::loadPreset (const juce::File& file, juce::String& error)
{
    return presets.load (file, error);
}

} // namespace corvantis
