/*
 * Turns finished parameter gestures and whole-state operations into transactions of a JUCE undo
 * manager, and plays them back. A gesture's begin stores the old value in open, its end moves the
 * change to pending, and commitPending hands pending to the manager once no gesture or Step is
 * open. A Snapshot goes another way: it captures the state when created and again when destroyed,
 * and recording() turns gestures away in between. Playback writes through the same processor that
 * is being listened to, so the applying flag keeps it from being recorded again.
 */
#include "processor/EditHistory.h"

namespace corvantis
{

namespace
{
    // Quick writes of one knob this close together are one step.
    constexpr double mergeWithinMs = 1000.0;
    // A gesture shorter than this was one write (a wheel step, a key, a typed value).
    constexpr double instantMs = 60.0;

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    bool onMessageThread()
    {
        // Asking without creating means a process that has no message manager yet gets false here
        // rather than a new one.
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        return messages != nullptr && messages->isThisTheMessageThread();
    }
}

//==============================================================================
// Parameter values before and after a step, normalised. The first perform is the
// change the user has already made.
class EditHistory::ParameterStep : public juce::UndoableAction
{
public:
    ParameterStep (EditHistory& h, std::vector<Change> c) : history (h), changes (std::move (c)) {}

    bool perform() override
    {
        if (done)
            history.setValues (changes, true);
        done = true;
        return true;
    }

    bool undo() override
    {
        history.setValues (changes, false);
        return true;
    }

    int getSizeInUnits() override { return 1; }

    // The next quick write of the same single parameter continues this step.
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        // The manager offers the next action here only when no new transaction was begun, which
        // commitPending arranges for quick writes. The merged step spans both: 0.50 to 0.51
        // followed by 0.51 to 0.52 becomes 0.50 to 0.52. Returning null keeps the two as separate
        // actions.
        auto* step = dynamic_cast<ParameterStep*> (next);
        if (step == nullptr || changes.size() != 1 || step->changes.size() != 1
            || step->changes[0].index != changes[0].index)
            return nullptr;
        auto* merged = new ParameterStep (history, { { changes[0].index, changes[0].before, step->changes[0].after } });
        // The manager stores a merged action without performing it, so it must already count as
        // done or its first redo would write nothing.
        merged->done = true;
        return merged;
    }

private:
    EditHistory& history;
    std::vector<Change> changes;
    bool done = false;
};

// The whole state before and after an operation.
class EditHistory::StateStep : public juce::UndoableAction
{
public:
    StateStep (EditHistory& h, Captured b, Captured a) : history (h), before (std::move (b)), after (std::move (a)) {}

    bool perform() override
    {
        if (done)
            apply (after);
        done = true;
        return true;
    }

    bool undo() override
    {
        apply (before);
        return true;
    }

    // One unit per KB of both states, matching the manager's limit of 1 << 15 units. Two states of
    // 100 KB each count 1 + 200 = 201 units.
    int getSizeInUnits() override { return 1 + (int) ((before.state.getSize() + after.state.getSize()) / 1024); }

private:
    void apply (const Captured& c)
    {
        const juce::ScopedValueSetter<bool> applying (history.applying, true);
        history.links.apply (c);
    }

    EditHistory& history;
    Captured before, after;
    bool done = false;
};

//==============================================================================
EditHistory::EditHistory (juce::AudioProcessor& p, Links l) : processor (p), links (std::move (l))
{
    processor.addListener (this);
}

EditHistory::~EditHistory()
{
    processor.removeListener (this);
}

bool EditHistory::recording() const
{
    return ! applying && snapshotDepth == 0 && ! manager.isPerformingUndoRedo() && onMessageThread();
}

void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (! recording())
        return;
    auto& o = open[index];
    // Only the outermost begin of nested gestures takes the old value and the start time.
    if (o.depth++ == 0)
    {
        if (auto* parameter = processor.getParameters()[index])
            o.before = parameter->getValue();
        o.since = now();
    }
}

void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    const auto found = open.find (index);
    if (found == open.end())
        return;
    if (--found->second.depth > 0)
        return;
    // Copied because erasing invalidates the iterator. The entry goes even when recording is off,
    // so that no stale gesture blocks undo.
    const auto o = found->second;
    open.erase (found);
    if (! recording())
        return;

    auto* parameter = processor.getParameters()[index];
    if (parameter == nullptr)
        return;
    const float after = parameter->getValue();
    if (after == o.before)
        return;
    // One slow gesture, or one on a parameter that is not a float, makes the whole pending step
    // not quick, so switches and choices never merge.
    pendingQuick = pendingQuick && now() - o.since < instantMs && dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
    pending.push_back ({ index, o.before, after });

    // Overlapping gestures wait for the last one to end and become one step, named after that
    // parameter.
    if (open.empty() && groupDepth == 0)
        commitPending (parameter->getName (64));
}

void EditHistory::commitPending (const juce::String& name)
{
    if (pending.empty())
    {
        pendingQuick = true;
        return;
    }
    // Both are read before pending is moved into the step below.
    const bool quick = pendingQuick && pending.size() == 1;
    const int index = pending.front().index;
    const double t = now();
    // The time is measured from the latest write, not the first, so writes at 0, 900 and 1800 ms
    // all join one step. Without a new transaction, perform offers the step to the previous one
    // for merging.
    const bool merge = quick && index == lastQuickIndex && t - lastQuickTime < mergeWithinMs && canUndo();
    if (! merge)
        manager.beginNewTransaction (name);
    manager.perform (new ParameterStep (*this, std::move (pending)));
    pending.clear();
    pendingQuick = true;
    lastQuickIndex = quick ? index : -1;
    lastQuickTime = t;
}

void EditHistory::commitState (const juce::String& name, const Captured& before, Captured&& after)
{
    if (before.state == after.state)
        return;
    manager.beginNewTransaction (name);
    manager.perform (new StateStep (*this, before, std::move (after)));
    // Keeps the next quick write from joining this state's transaction.
    lastQuickIndex = -1;
}

void EditHistory::setValues (const std::vector<Change>& changes, bool after)
{
    const juce::ScopedValueSetter<bool> applyingValues (applying, true);
    const auto& parameters = processor.getParameters();
    for (const auto& c : changes)
        if (auto* parameter = parameters[c.index])
        {
            // With gestures, so that a host recording automation hears the change.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (after ? c.after : c.before);
            parameter->endChangeGesture();
        }
}

bool EditHistory::undo()
{
    // Refused while a gesture, Step or Snapshot is open, since the old value or state it holds
    // would no longer fit what playback leaves behind.
    if (! open.empty() || groupDepth > 0 || snapshotDepth > 0)
        return false;
    lastQuickIndex = -1;
    return manager.undo();
}

bool EditHistory::redo()
{
    if (! open.empty() || groupDepth > 0 || snapshotDepth > 0)
        return false;
    lastQuickIndex = -1;
    return manager.redo();
}

void EditHistory::clear()
{
    manager.clearUndoHistory();
    pending.clear();
    pendingQuick = true;
    lastQuickIndex = -1;
}

//==============================================================================
EditHistory::Step::Step (EditHistory& h, const juce::String& name) : history (h)
{
    if (history.groupDepth++ == 0)
        history.groupName = name;
}

EditHistory::Step::~Step()
{
    // If a gesture is still open here, its end commits the step instead, under the parameter's
    // name.
    if (--history.groupDepth == 0 && history.open.empty())
        history.commitPending (history.groupName);
}

// The depth is raised first, whatever the flag says, so the destructor can always lower it. Nested
// snapshots and those made during playback capture nothing.
EditHistory::Snapshot::Snapshot (EditHistory& h, const juce::String& stepName)
    : history (h), name (stepName), outermost (history.snapshotDepth++ == 0 && ! history.applying)
{
    if (outermost)
        before = history.links.capture();
}

EditHistory::Snapshot::~Snapshot()
{
    --history.snapshotDepth;
    if (outermost && onMessageThread())
        history.commitState (name, before, history.links.capture());
}

} // namespace corvantis
