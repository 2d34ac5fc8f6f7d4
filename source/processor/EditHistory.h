#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <vector>

namespace corvantis
{

// The undo and redo of what the user does in the window. Every parameter change
// the user makes arrives between a begin and an end gesture (a drag, a click, a
// typed value, a wheel step), so the history listens to the gestures: one drag is
// one step, a change of several parameters at once (an equalizer node, a
// technique) is one step, and host automation, which makes no gestures, is none.
// Operations that change more than parameters (a program, a preset, an import, a
// match, A/B) are recorded as the whole state before and after. Steps made of
// quick single writes of one knob (wheel steps, arrow keys) within a second merge
// into one. The history belongs to the processor, so it outlives the window.
// Message thread only.
class EditHistory : private juce::AudioProcessorListener
{
public:
    // The whole state and the modified mark, as an undo step keeps it.
    struct Captured
    {
        juce::MemoryBlock state;
        bool modified = false;
    };

    struct Links
    {
        std::function<Captured()> capture;
        std::function<void (const Captured&)> apply;   // restores a capture, changing no history
    };

    EditHistory (juce::AudioProcessor&, Links);
    ~EditHistory() override;

    // Groups every parameter gesture made while it lives into one step.
    class Step
    {
    public:
        Step (EditHistory&, const juce::String& name);
        ~Step();

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (Step)
    };

    // Records an operation as the whole state before it and after it (nothing
    // when the state did not change); parameter gestures made meanwhile are part of it.
    class Snapshot
    {
    public:
        Snapshot (EditHistory&, const juce::String& name);
        ~Snapshot();

    private:
        EditHistory& history;
        juce::String name;
        bool outermost;
        Captured before;
        JUCE_DECLARE_NON_COPYABLE (Snapshot)
    };

    bool canUndo() const { return manager.canUndo(); }
    bool canRedo() const { return manager.canRedo(); }
    // False while a gesture is open (a knob being dragged) or with nothing to undo.
    bool undo();
    bool redo();
    juce::String undoName() const { return manager.getUndoDescription(); }
    juce::String redoName() const { return manager.getRedoDescription(); }
    // A state the host restored replaces everything the steps refer to.
    void clear();

private:
    struct Change
    {
        int index;
        float before, after;   // normalised
    };
    class ParameterStep;
    class StateStep;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    bool recording() const;
    void commitPending (const juce::String& name);
    void commitState (const juce::String& name, const Captured& before, Captured&& after);
    void setValues (const std::vector<Change>& changes, bool after);

    juce::AudioProcessor& processor;
    Links links;
    juce::UndoManager manager { 1 << 15, 30 };   // about 32 MB of snapshots, at least 30 steps kept

    struct Open
    {
        int depth = 0;
        float before = 0.0f;
        double since = 0.0;   // ms
    };
    std::map<int, Open> open;
    std::vector<Change> pending;
    bool pendingQuick = true;   // every gesture of the pending step was an instant write
    int groupDepth = 0, snapshotDepth = 0;
    juce::String groupName;
    bool applying = false;

    // The last step, if it may take the next quick write of the same parameter.
    int lastQuickIndex = -1;
    double lastQuickTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};

} // namespace corvantis
