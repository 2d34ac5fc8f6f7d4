#include "processor/Processor.h"
#include "processor/ReverbSpaces.h"

namespace corvantis
{

namespace
{
    // The chain's own smoothers ramp every change over 50 ms.
    constexpr double rampSeconds = 0.05;

    // The reported tail: the rings added up, a tenth more and 20 ms for the
    // filters and delays on the way (the studio's, the dry path's).
    constexpr double tailMargin = 1.1, tailSpare = 0.02;

    // The dry waits at most as long as the alignment searches.
    constexpr double longestDryDelaySeconds = 0.021;
    // The packed alignment of a channel: ((corner * 4 + allpasses) * 2 + inverted) * range + delay.
    constexpr int dryDelayRange = 1 << 14;
}

BrakmoorProcessor::BrakmoorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "BRAKMOOR", layout()),
      alignment ({ [this] { return changeCount.load(); },
                   [this] (int slot) { return selectedIR (slot == 0 ? guitarA : guitarB); },
                   [this] (float shiftMs, bool inverted)
                   {
                       const EditHistory::Step step (edits, "Auto align");
                       setParam (params.guitarBOffset, shiftMs);
                       setParam (params.invertB, inverted ? 1.0f : 0.0f);
                       setParam (params.alignOn, 1.0f);
                   },
                   [this]
                   {
                       worker.start();
                       worker.wake();
                   } }),
      presets ({ [this]
                 {
                     juce::MemoryBlock block;
                     getSettingInformation (block);
                     return block;
                 },
                 [this] (const void* data, int size, juce::String& error, bool& carriesKey)
                 { return restore (data, size, error, carriesKey, false); } }),
      edits (*this, { [this]
                      {
                          EditHistory::Captured c;
                          getStateInformation (c.state);
                          c.modified = presets.isModified();
                          return c;
                      },
                      [this] (const EditHistory::Captured& c)
                      {
                          juce::String error;
                          if (restore (c.state.getData(), (int) c.state.getSize(), error))
                              presets.setModified (c.modified);
                      } }),
      worker ({ [this] (int slot) { return selectionKey (slot); },
                [this] (int slot) { return selectedIR (slot); },
                [this]
                {
                    if (alignment.takeRequest())
                        alignment.analyse();
                    if (dryAnalysed.load() != dryRequested.load())
                        analyseDryAlignment();
                } })
{
    // What the slots' selection keys read (selectionKey).
    const juce::StringArray selectionParameters { params.customA.id(), params.customB.id(), params.guitarA.id(),
                                                  params.guitarB.id(), params.mic1Model.id(), params.mic2Model.id(),
                                                  params.technique.id(), params.space.id() };
    heard.reserve ((size_t) getParameters().size());
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            heard.push_back ({ ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getValue()),
                               selectionParameters.contains (ranged->getParameterID()) });
            parameters.addParameterListener (ranged->getParameterID(), this);
        }
}

BrakmoorProcessor::~BrakmoorProcessor()
{
    worker.stop();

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
    // The convolutions in series ring one after the other: the guitar, its
    // microphone and the room; the effect block's delays and the reverb follow.
    const auto tailOf = [this] (int slot) { return worker.slot (slot).tailSeconds.load(); };
    double wet = 0.0;
    if (params.blend.get() > 0.0f)
    {
        const bool on1 = params.mic1On.get(), on2 = params.mic2On.get();
        const double guitar = juce::jmax (tailOf (guitarA), params.dualGuitars.get() ? tailOf (guitarB) : 0.0);
        const double microphone = juce::jmax (on1 ? tailOf (mic1) : 0.0, on2 ? tailOf (mic2) : 0.0);
        const double roomTail = (on1 || on2) && params.roomAmount.get() > 0.0f ? tailOf (room) : 0.0;
        wet = guitar + microphone + roomTail;
    }

    return tailMargin * (wet + effects.tailSeconds (params.effectSettings())) + tailSpare;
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

    // Mono in with stereo out is accepted, but stereo in with mono out is refused.
    return in == out || in == juce::AudioChannelSet::mono();
}

void BrakmoorProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    worker.stop();

    sampleRate = newSampleRate;
    maxBlock = juce::jmax (1, samplesPerBlock);
    const int channels = juce::jmax (1, getTotalNumOutputChannels());
    preparedChannels = channels;

    for (auto* buffer : { &gainedInput, &rawInput, &workA, &workB, &mainMix, &directCopy })
        buffer->setSize (channels, maxBlock, false, false, false);

    worker.prepare ({ newSampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });

    micRunOut[0] = micRunOut[1] = 0;

    studio.prepare (newSampleRate, channels, maxBlock, params.studioSettings());
    irTiming.prepare (newSampleRate, channels, relativeOffset());

    // Guitar A and microphone 1 are the two convolutions in series on the main path.
    setLatencySamples (worker.slot (guitarA).convolution.getLatency() + worker.slot (mic1).convolution.getLatency());

    const int rampSamples = (int) std::floor (rampSeconds * newSampleRate);
    for (auto* smoother : { &inputGain, &outputGain, &wetMix, &bypassMix, &mixB, &signB })
        smoother->reset (rampSamples);

    setSmootherTargets (false);
    for (auto* smoother : { &inputGain, &outputGain, &wetMix, &bypassMix, &mixB, &signB })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    effects.prepare (newSampleRate, maxBlock, channels, params.effectSettings());
    ReverbSpaces::install (effects.getReverb());

    // The dry starts aligned to the wet it is blended with.
    alignedDry.setSize (channels, maxBlock, false, false, false);
    dryDelay.prepare (newSampleRate, channels, maxBlock, longestDryDelaySeconds);
    dryHeard = drySetting();
    dryRequested = dryAnalysed.load() + 1;
    analyseDryAlignment();
    followDryAlignment (false);
    dryDelay.reset();

    worker.start();
}

DryAlignment::Setting BrakmoorProcessor::drySetting() const noexcept
{
    DryAlignment::Setting s;
    s.studio = params.studioSettings();
    s.mixB = params.dualGuitars.get() ? params.guitarBlend.get() * 0.01f : 0.0f;
    s.signB = relativeSign();
    s.offsetMs = relativeOffset();
    for (int i = 0; i < numSlots; ++i)
    {
        s.keys[i] = selectionKey (i);
        s.versions[i] = worker.slot (i).version.load();
    }
    return s;
}

// The worker (or prepareToPlay, with the worker stopped).
void BrakmoorProcessor::analyseDryAlignment()
{
    const int asked = dryRequested.load();
    const auto setting = drySetting();
    const double rate = sampleRate.load();

    // Impulses are decoded again only when their selection or the rate changed.
    for (int i = 0; i < numSlots; ++i)
        if (setting.keys[i] != dryImpulseKeys[i] || setting.versions[i] != dryImpulseVersions[i] || rate != dryImpulseRate)
        {
            dryImpulses[i] = selectedIR (i);
            dryImpulseKeys[i] = setting.keys[i];
            dryImpulseVersions[i] = setting.versions[i];
        }
    dryImpulseRate = rate;

    const auto found = DryAlignment::analyse (dryImpulses, setting, rate, preparedChannels.load());
    for (int c = 0; c < 2; ++c)
        dryFound[c] = ((found.allpassCorner[c] * (DryAlignment::maxAllpassStages + 1) + found.allpassStages[c]) * 2
                       + (found.sign[c] < 0.0f ? 1 : 0)) * dryDelayRange + found.delay[c];
    dryAnalysed = asked;
    dryProgress.signal();
}

// Audio thread, once per block: asks for an analysis when the wet path's timing
// may have changed (offline it waits for it, so bounces repeat) and points the
// dry delay at what was found, or at no delay while the alignment is off.
void BrakmoorProcessor::followDryAlignment (bool offline) noexcept
{
    const auto setting = drySetting();
    if (setting != dryHeard)
    {
        dryHeard = setting;
        ++dryRequested;
        worker.wake();
    }

    if (offline && worker.isRunning())
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (dryAnalysed.load() != dryRequested.load() && juce::Time::getMillisecondCounter() < deadline)
        {
            worker.wake();
            dryProgress.wait (5);
        }
    }

    const bool aligned = params.alignDry.get();
    for (int c = 0; c < 2; ++c)
    {
        if (! aligned)
        {
            dryDelay.setTarget (c, 0, 1.0f, 0, 0.0);
            continue;
        }
        const int found = dryFound[c].load();
        const int rest = found / dryDelayRange;
        const int stages = (rest / 2) % (DryAlignment::maxAllpassStages + 1);
        const int corner = rest / 2 / (DryAlignment::maxAllpassStages + 1);
        if (corner != dryCoefficientCorner)
        {
            dryCoefficientCorner = corner;   // a tan only when the corner changes
            dryCoefficient = DryAlignment::allpassCoefficient (corner, sampleRate.load());
        }
        dryDelay.setTarget (c, found % dryDelayRange, (rest & 1) != 0 ? -1.0f : 1.0f, stages, dryCoefficient);
    }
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
        if (last.selects)
            worker.wake();
        break;
    }
    presets.markModified();
    ++changeCount;
}

} // namespace corvantis
