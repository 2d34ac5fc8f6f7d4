#pragma once

#include "dsp/Alignment.h"
#include "dsp/DryDelay.h"
#include "processor/DryAlignment.h"
#include "dsp/Effects.h"
#include "dsp/IRTiming.h"
#include "dsp/Studio.h"
#include "processor/AlignmentController.h"
#include "processor/EditHistory.h"
#include "processor/ImpulseDecoder.h"
#include "processor/ImpulseWorker.h"
#include "processor/Parameters.h"
#include "processor/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace corvantis
{

class StateDocument;
class StateSchema;

class BrakmoorProcessor : public juce::AudioProcessor,
                          private juce::AudioProcessorValueTreeState::Listener
{
public:
    using Decoded = DecodedImpulse;

    using Slot = ImpulseWorker::Slot;

    // The five convolution slots, in the worker's order.
    enum SlotIndex : int { guitarA, guitarB, mic1, mic2, room };
    static constexpr int numSlots = ImpulseWorker::numSlots;
    static constexpr int numPrograms = 64;

    BrakmoorProcessor();
    ~BrakmoorProcessor() override;

    // Host-facing overrides.
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // How the layer above makes an editor for a processor; until one is installed,
    // processors have none (headless tools and tests).
    using EditorMaker = juce::AudioProcessorEditor* (*) (BrakmoorProcessor&);
    static void installEditor (EditorMaker maker) noexcept;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Parameters.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();
    static juce::StringArray microphones();

    // Impulse selection.
    int selectionKey (int slot) const;
    Decoded selectedIR (int slot);
    // The name a guitar or microphone slot's selection shows (its status), known
    // without decoding: the user's file name, the guitar or the microphone model.
    // Called under stateLock.
    juce::String selectionName (int slot) const;
    // Sets slots 0 to 3's statuses to their selections' names (takes stateLock).
    void showSelections();
    bool factoryPair() const;
    float relativeSign() const;
    float relativeOffset() const;

    // Decoding and custom import.
    static bool decode (const juce::MemoryBlock& wav, Decoded& out, juce::String& error, bool normalise)
    {
        return ImpulseDecoder::decode (wav, out, error, normalise);
    }
    bool importIR (const juce::File& file, juce::String& error, int slot);
    bool hasCustomIR (int slot) const;
    // The imported WAV of guitar slot A (0) or B (1) and its file name; empty for none.
    juce::MemoryBlock getCustomWav (int slot) const;
    juce::String getCustomName (int slot) const;
    juce::String getStatus (int slot) const;

    // Techniques and parameter writes made for the user.
    void applyTechnique (int index);
    // One write made for the user, in the parameter's own units, as one gesture.
    void setParam (const BrakmoorParameters::Handle& handle, float value);

    // A/B alignment: asked for here, analysed by the worker, applied by the
    // controller on the message thread once finished.
    void requestAlignment() { alignment.request(); }
    void applyAlignmentResult() { alignment.applyResult(); }
    // The user's answer to a result of low similarity (state 3: it waits for one).
    void confirmAlignment() { alignment.confirm(); }
    void dismissAlignment() { alignment.dismiss(); }
    juce::String getAlignmentStatus() const { return alignment.status(); }

    // State and presets. A state holds two settings to compare, A and B, one of
    // them live; restore replaces both (a host's state, an undo step), while
    // restoreSetting (a preset, a favourite) replaces the live one only.
    bool restore (const void* data, int sizeInBytes, juce::String& error);
    bool restoreSetting (const void* data, int sizeInBytes, juce::String& error);
    // The live setting alone, as a preset file holds it.
    void getSettingInformation (juce::MemoryBlock& destData);
    // A/B compare: which setting is live (0 A, 1 B); switching keeps the other as it was.
    int getCompareSlot() const;
    void selectCompareSlot (int slot);
    // B becomes a copy of A (whichever is live).
    void copyAToB();
    bool compareSettingsDiffer();
    bool savePreset (const juce::File& file, juce::String& error);
    bool loadPreset (const juce::File& file, juce::String& error);
    juce::String getPresetName() const;
    static juce::StringArray factoryPresets();
    static void updateFactoryName (juce::String& presetId, juce::String& presetName);

    // Read-only views used by the editor and the tests.
    juce::String getPresetId() const;
    bool isModified() const noexcept { return presets.isModified(); }
    int getChangeCount() const noexcept { return changeCount.load(); }
    int getMaxBlock() const noexcept { return maxBlock; }
    const Slot& getSlot (int index) const noexcept { return worker.slot (index); }
    BrakmoorStudio& getStudio() noexcept { return studio; }
    BrakmoorEffects& getEffects() noexcept { return effects; }
    int getAlignState() const noexcept { return (int) alignment.state(); }
    const BrakmoorParameters& typedParameters() const noexcept { return params; }
    // The window's size the state keeps, as a scale of its layout; 0 while none is known.
    float getEditorScale() const noexcept { return editorScale.load(); }
    void setEditorScale (float scale) noexcept { editorScale = scale; }
    // The undo and redo of the user's actions in the window.
    EditHistory& history() noexcept { return edits; }
    // Waits (message thread, tests and tools) until the worker has handed every
    // changed selection to the audio thread; false on time-out.
    bool waitForImpulses (int timeoutMs) { return worker.waitForImpulses (timeoutMs); }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };
    std::atomic<float> gainReduction { 0.0f };

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The process chain, stage by stage, for one chunk of at most maxBlock samples.
    struct Chunk
    {
        int start;      // in the host buffer
        int length;
        int channels;
        bool offline;
    };
    struct MicrophonesLive
    {
        bool mic1, mic2;
    };
    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void setSmootherTargets (bool bypassed) noexcept;
    void inputStage (const juce::AudioBuffer<float>& host, const Chunk& chunk) noexcept;
    void guitarSlotStage (const Chunk& chunk, bool runA, bool runB) noexcept;
    void abMixStage (const Chunk& chunk, bool runA, bool runB) noexcept;
    MicrophonesLive microphoneStage (const Chunk& chunk) noexcept;
    void roomStage (const Chunk& chunk, MicrophonesLive live) noexcept;
    void directAndBlendStage (const Chunk& chunk) noexcept;
    void dryStage (const Chunk& chunk) noexcept;
    float outputStage (juce::AudioBuffer<float>& host, const Chunk& chunk) noexcept;
    void setParameterValuesWithoutGestures (const StateSchema& schema, const std::vector<double>& values);
    void applyState (StateDocument&& document, const StateSchema& schema);
    // restore, also saying whether the block carried a preset key (preset files of old versions do not).
    bool restore (const void* data, int sizeInBytes, juce::String& error, bool& carriesPresetKey, bool wholeState);
    std::unique_ptr<juce::XmlElement> settingXml();

    BrakmoorParameters params { parameters };
    BrakmoorEffects effects;
    BrakmoorIRTiming irTiming;
    std::atomic<int> changeCount { 0 };

    AlignmentController alignment;

    juce::AudioBuffer<float> gainedInput, rawInput, mainMix, directCopy;
    // The main mix is the A/B mix, then microphone 1's signal, then the
    // studio's mix to the output. Two working buffers beside it hold guitar A's
    // and B's outputs until the A/B mix; then (B mixed in) microphone 2's
    // signal and the studio's room send. Each stage names what they hold for it.
    juce::AudioBuffer<float> workA, workB;
    juce::AudioBuffer<float>& microphone1Signal() noexcept { return mainMix; }
    juce::AudioBuffer<float>& guitarAOut() noexcept { return workA; }
    juce::AudioBuffer<float>& guitarBOut() noexcept { return workB; }
    juce::AudioBuffer<float>& microphone2Signal() noexcept { return workB; }
    juce::AudioBuffer<float>& roomSend() noexcept { return workA; }
    Ramp inputGain, outputGain, wetMix, bypassMix, mixB, signB;

    juce::CriticalSection stateLock;
    juce::MemoryBlock customWav[2];
    juce::String customName[2];
    juce::String status[4];
    // The compared setting that is not live (as a state document of one setting), and which is live.
    std::unique_ptr<juce::XmlElement> compareOther;
    int compareSlot = 0;
    PresetStore presets;
    EditHistory edits;

    // Each parameter's value as parameterChanged last heard it.
    struct Heard
    {
        Heard (const juce::String& parameterID, float initial, bool choosesImpulse)
            : id (parameterID), value (initial), selects (choosesImpulse) {}
        Heard (Heard&& other) noexcept : id (other.id), value (other.value.load()), selects (other.selects) {}
        juce::String id;
        std::atomic<float> value;
        bool selects;   // a change may choose another impulse for a slot: the worker is woken
    };
    std::vector<Heard> heard;
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<float> editorScale { 0.0f };
    // The output channels the slots were prepared for: the worker reads this, never
    // the bus layout, which a host may change from another thread.
    std::atomic<int> preparedChannels { 2 };

    BrakmoorStudio studio;
    // The studio's and the effect block's parameters, read once per block.
    BrakmoorStudio::Settings studioSettings;
    BrakmoorEffects::Settings effectSettings;
    int maxBlock = 512;
    int micRunOut[2] {};

    // The dry of the blend aligned to the wet: the audio thread notices a
    // change of what the wet's timing depends on and asks; the worker analyses
    // (prepareToPlay at once) and leaves per channel the delay, polarity and
    // allpasses, packed in one int.
    DryAlignment::Setting drySetting() const noexcept;
    void analyseDryAlignment();
    void followDryAlignment (bool offline) noexcept;
    void alignDryStage (const Chunk& chunk) noexcept;
    DryDelay dryDelay;
    juce::AudioBuffer<float> alignedDry;
    DryAlignment::Setting dryHeard;                           // audio thread
    std::atomic<int> dryRequested { 0 }, dryAnalysed { 0 };
    std::atomic<int> dryFound[2] {};
    juce::WaitableEvent dryProgress;
    DecodedImpulse dryImpulses[5];                            // the worker's copies of the impulses it analysed
    int dryImpulseKeys[5] { -9, -9, -9, -9, -9 }, dryImpulseVersions[5] {};
    double dryImpulseRate = 0.0;
    int dryCoefficientCorner = -1;                            // audio thread
    double dryCoefficient = 0.0;

    // Keeps the five slots current; declared last, so that it stops first.
    ImpulseWorker worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakmoorProcessor)
};

} // namespace corvantis
