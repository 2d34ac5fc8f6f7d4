#include "processor/Processor.h"
#include "processor/ReverbSpaces.h"

namespace corvantis
{

namespace
{
    // Input each slot keeps for priming a new engine: the longest impulse it
    // holds (custom guitars up to 500 ms, microphone colours, the longest space).
    constexpr double historySeconds[BrakmoorProcessor::numSlots] = { 0.5, 0.5, 0.1, 0.1, 3.0 };

    // The chain's own smoothers ramp every change over 50 ms.
    constexpr double rampSeconds = 0.05;
}

BrakmoorProcessor::BrakmoorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread ("Brakmoor IR loader"),
      parameters (*this, nullptr, "BRAKMOOR", layout())
{
    heard.reserve ((size_t) getParameters().size());
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            heard.push_back ({ ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getValue()) });
            parameters.addParameterListener (ranged->getParameterID(), this);
        }
}

BrakmoorProcessor::~BrakmoorProcessor()
{
    stopThread (-1);

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->getParameterID(), this);
}

const juce::String BrakmoorProcessor::getName() const { return "Corvantis"; }
bool BrakmoorProcessor::acceptsMidi() const { return false; }
bool BrakmoorProcessor::producesMidi() const { return false; }
namespace
{
    // The editor lives in the layer above the processor, which hands its maker
    // down once (installEditor), before any processor is asked for one.
    std::atomic<BrakmoorProcessor::EditorMaker> editorMaker { nullptr };
}

void BrakmoorProcessor::installEditor (EditorMaker maker) noexcept
{
    editorMaker = maker;
}

bool BrakmoorProcessor::hasEditor() const { return editorMaker.load() != nullptr; }
void BrakmoorProcessor::releaseResources() {}

double BrakmoorProcessor::getTailLengthSeconds() const
{
    // The studio room lengthens the tail by 4 s.
    const double roomTail = params.roomAmount.get() > 0.0f ? 4.0 : 0.0;
    if (params.reverbOn.get())
        return 20.0 + roomTail;

    const double base = params.mic1Model.get() == StereoRig::Microphone::originalIR ? 0.6 : 0.7;
    return base + roomTail;
}

juce::AudioProcessorParameter* BrakmoorProcessor::getBypassParameter() const
{
    return &params.bypass.parameter();
}

juce::AudioProcessorEditor* BrakmoorProcessor::createEditor()
{
    const auto maker = editorMaker.load();
    return maker != nullptr ? maker (*this) : nullptr;
}

bool BrakmoorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || in == juce::AudioChannelSet::mono();
}

void BrakmoorProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    stopThread (-1);

    sampleRate = newSampleRate;
    maxBlock = juce::jmax (1, samplesPerBlock);
    const int channels = juce::jmax (1, getTotalNumOutputChannels());

    for (auto* buffer : { &gainedInput, &rawInput, &slotOutA, &slotOutB, &mainMix, &directCopy })
        buffer->setSize (channels, maxBlock, false, false, false);

    const juce::dsp::ProcessSpec processSpec { newSampleRate, (juce::uint32) maxBlock, (juce::uint32) channels };

    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[i];
        {
            const juce::SpinLock::ScopedLockType sl (slot.lock);
            slot.hasPending = false;
            slot.pending.reset();
            slot.retired.reset();
        }

        slot.active = false;
        slot.key = selectionKey (i);
        slot.loadedVersion = slot.version.load();
        seenKey[i] = slot.key;
        seenVersion[i] = slot.loadedVersion;

        auto decoded = selectedIR (i);
        slot.convolution.prepare (processSpec, historySeconds[i], std::move (decoded.buffer), decoded.sampleRate);
    }

    micRunOut[0] = micRunOut[1] = 0;

    studio.prepare (newSampleRate, channels, maxBlock, params.studioSettings());
    irTiming.prepare (newSampleRate, channels, relativeOffset());

    // Guitar A and microphone 1 are the two convolutions in series on the main path.
    setLatencySamples (slots[guitarA].convolution.getLatency() + slots[mic1].convolution.getLatency());

    const int rampSamples = (int) std::floor (rampSeconds * newSampleRate);
    for (auto* smoother : { &inputGain, &outputGain, &wetMix, &bypassMix, &mixB, &signB })
        smoother->reset (rampSamples);

    setSmootherTargets (false);
    for (auto* smoother : { &inputGain, &outputGain, &wetMix, &bypassMix, &mixB, &signB })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    effects.prepare (newSampleRate, maxBlock, channels, params.effectSettings());
    ReverbSpaces::install (effects.getReverb());

    startThread();
}

// The tree also calls once for each parameter's first write, changed or not (the
// LV2 wrapper writes the bypass before every block): only a new value is a change.
void BrakmoorProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    for (auto& last : heard)
    {
        if (last.id != parameterID)
            continue;
        if (last.value.exchange (newValue) == newValue)
            return;
        break;
    }
    modified = true;
    ++changeCount;
}

void BrakmoorProcessor::run()
{
    while (! threadShouldExit())
    {
        for (int i = 0; i < numSlots && ! threadShouldExit(); ++i)
        {
            auto& slot = slots[i];
            const int key = selectionKey (i);
            const int version = slot.version.load();
            if (key == seenKey[i] && version == seenVersion[i])
                continue;

            auto decoded = selectedIR (i);
            auto engine = slot.convolution.build (std::move (decoded.buffer), decoded.sampleRate);

            // A selection that moved on while decoding is tried again next cycle.
            if (key != selectionKey (i) || version != slot.version.load())
                continue;

            {
                const juce::SpinLock::ScopedLockType sl (slot.lock);
                std::swap (slot.pending, engine);   // an engine never taken is destroyed below
                slot.pendingKey = key;
                slot.pendingVersion = version;
                slot.hasPending = true;
            }
            engine.reset();

            seenKey[i] = key;
            seenVersion[i] = version;
            workerProgress.signal();
        }

        collectRetired();

        if (alignRequested.exchange (false))
            analyseAlignment();

        ++workerPasses;
        workerProgress.signal();
        wait (20);
    }
}

void BrakmoorProcessor::collectRetired()
{
    for (auto& slot : slots)
    {
        std::unique_ptr<SwitchingConvolution::Engine> retired;
        {
            const juce::SpinLock::ScopedLockType sl (slot.lock);
            retired = std::move (slot.retired);
        }
        if (retired != nullptr)
        {
            retired.reset();
            workerProgress.signal();
        }
    }
}

void BrakmoorProcessor::handOver (Slot& slot, bool offline) noexcept
{
    for (;;)
    {
        {
            const juce::SpinLock::ScopedTryLockType tryLock (slot.lock);
            if (! tryLock.isLocked())
            {
                if (! offline)
                    return;
                continue;   // offline the worker holds it only to move an engine
            }

            if (slot.retired == nullptr)
                slot.retired = slot.convolution.takeRetired();

            if (slot.hasPending && slot.convolution.canAccept())
            {
                slot.convolution.accept (std::move (slot.pending), offline);
                slot.key = slot.pendingKey;
                slot.loadedVersion = slot.pendingVersion;
                slot.hasPending = false;
            }

            // Offline a pending engine may wait for a fade to finish (that depends on
            // the audio only), but not for the worker to collect the last engine:
            // wait for that here.
            if (! offline || ! slot.hasPending || slot.convolution.isSwitching() || ! slot.convolution.hasRetired())
                return;
        }

        notify();
        workerProgress.wait (5);
    }
}

void BrakmoorProcessor::awaitImpulses() noexcept
{
    if (! isThreadRunning())
        return;

    // Offline a changed impulse is installed before the block that asks for
    // it, so every bounce of the same automation is the same.
    for (int i = 0; i < numSlots; ++i)
    {
        auto& slot = slots[i];
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        for (;;)
        {
            const int key = selectionKey (i);
            const int version = slot.version.load();
            bool current;
            {
                const juce::SpinLock::ScopedLockType sl (slot.lock);
                current = slot.hasPending ? (slot.pendingKey == key && slot.pendingVersion == version)
                                          : (slot.key == key && slot.loadedVersion == version);
            }
            if (current || juce::Time::getMillisecondCounter() > deadline)
                break;

            notify();
            workerProgress.wait (5);
        }
    }
}

bool BrakmoorProcessor::waitForImpulses (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    auto allCurrent = [this]
    {
        for (int i = 0; i < numSlots; ++i)
            if (selectionKey (i) != seenKey[i] || slots[i].version.load() != seenVersion[i])
                return false;
        return true;
    };

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Two full passes after the selections match: the pass that saw a
        // change may still have been running when it was made.
        const int start = workerPasses.load();
        notify();
        while (workerPasses.load() < start + 2 && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);

        if (allCurrent())
            return true;
    }
    return false;
}

} // namespace corvantis
