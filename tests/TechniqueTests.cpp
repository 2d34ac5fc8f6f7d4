/*
 * Checks how choosing a microphone technique writes its table row into the parameters, and that
 * each write reaches listeners as one complete begin, set, end gesture. A test brings a processor
 * into a known state, then attaches a GestureRecorder just before the call under test, so events
 * from the set-up stay out of the list. The recorded list is compared whole with the one
 * gestures() builds, which checks order as well as content. Values are read back separately,
 * because the events carry only parameter IDs.
 */
#include "dsp/StereoRig.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

using namespace corvantis;

namespace
{
    // Records every host-visible parameter event as "begin id", "set id" or "end id".
    class GestureRecorder : private juce::AudioProcessorParameter::Listener
    {
    public:
        // Listens to every parameter, so an unexpected write shows up as an extra event. The
        // processor must outlive the recorder, whose destructor walks the same parameters to
        // unregister; the tests get this by declaring the recorder after the processor.
        explicit GestureRecorder (BrakmoorProcessor& p) : processor (p)
        {
            for (auto* param : processor.getParameters())
                param->addListener (this);
        }

        ~GestureRecorder() override
        {
            for (auto* param : processor.getParameters())
                param->removeListener (this);
        }

        std::vector<juce::String> events;

    private:
        juce::String idOf (int index) const
        {
            // A parameter without a string ID is recorded under its index, so its events are not
            // lost.
            auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
            return param != nullptr ? param->paramID : juce::String (index);
        }

        void parameterValueChanged (int index, float) override { events.push_back ("set " + idOf (index)); }
        void parameterGestureChanged (int index, bool starting) override
        {
            events.push_back ((starting ? "begin " : "end ") + idOf (index));
        }

        BrakmoorProcessor& processor;
    };

    // Gestures must not overlap: for { "mic", "pos1" } the list is begin, set, end for mic and
    // only then begin, set, end for pos1.
    std::vector<juce::String> gestures (std::initializer_list<const char*> ids)
    {
        std::vector<juce::String> e;
        for (auto* id : ids)
        {
            e.push_back (juce::String ("begin ") + id);
            e.push_back (juce::String ("set ") + id);
            e.push_back (juce::String ("end ") + id);
        }
        return e;
    }

    // Every parameter's value in its own units.
    std::map<juce::String, float> snapshot (BrakmoorProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
        return values;
    }

    float valueOf (BrakmoorProcessor& p, const char* id)
    {
        auto* param = p.parameters.getParameter (id);
        // The fallback lies far from the expected values, so an unknown ID fails the comparison
        // instead of dereferencing null.
        return param != nullptr ? param->convertFrom0to1 (param->getValue()) : -12345.0f;
    }
}

TEST (Technique, ChoosingATechniqueSetsItsRowOneGestureEach)
{
    BrakmoorProcessor p;
    // Starts at 1 because index 0 writes no row, as the next test checks.
    for (int t = 1; t < StereoRig::numSetups; ++t)
    {
        const auto& row = StereoRig::setups[t];
        SCOPED_TRACE (row.name);

        // Leave the switches the technique must reset in the other state.
        p.setParam (p.typedParameters().micFlip, 1.0f);
        p.setParam (p.typedParameters().micAlign, row.align ? 0.0f : 1.0f);
        p.setParam (p.typedParameters().studioWidth, 40.0f);
        p.setParam (p.typedParameters().mic1On, 0.0f);
        p.setParam (p.typedParameters().mic2On, 0.0f);

        GestureRecorder recorder (p);
        p.applyTechnique (t);

        // The order is part of the check, with technique last. A parameter that already holds its
        // value still gets its gesture, so 16 IDs give 48 events for every row.
        EXPECT_EQ (recorder.events, gestures ({ "mic", "pos1", "dist1", "level1", "pan1", "mic2", "pos2", "dist2",
                                                "level2", "pan2", "micFlip", "micAlign", "studioWidth", "mic1On",
                                                "mic2On", "technique" }));

        const std::pair<const char*, float> want[] = {
            { "mic", (float) row.mic1 }, { "pos1", row.pos1 }, { "dist1", row.dist1 }, { "level1", row.level1 },
            { "pan1", row.pan1 }, { "mic2", (float) row.mic2 }, { "pos2", row.pos2 }, { "dist2", row.dist2 },
            { "level2", row.level2 }, { "pan2", row.pan2 }, { "micFlip", 0.0f }, { "micAlign", row.align ? 1.0f : 0.0f },
            { "studioWidth", 100.0f }, { "mic1On", 1.0f }, { "mic2On", 1.0f }, { "technique", (float) t },
        };
        for (const auto& [id, value] : want)
        {
            EXPECT_NEAR (valueOf (p, id), value, 1e-3) << id;
            // The raw value is a separate atomic kept by the parameter tree, so both copies have
            // to agree. The tolerance absorbs rounding on the way through the 0 to 1 range.
            EXPECT_NEAR (p.parameters.getRawParameterValue (id)->load(), value, 1e-3) << id;
        }
    }
}

TEST (Technique, ManualChangesOnlyTheTechnique)
{
    BrakmoorProcessor p;
    p.applyTechnique (3);
    // These edits move away from row 3, so writing any row back would show in the comparison.
    p.setParam (p.typedParameters().dist1, 80.0f);
    p.setParam (p.typedParameters().pan2, -20.0f);
    p.setParam (p.typedParameters().micFlip, 1.0f);

    auto before = snapshot (p);
    GestureRecorder recorder (p);
    p.applyTechnique (0);

    EXPECT_EQ (recorder.events, gestures ({ "technique" }));
    auto after = snapshot (p);
    EXPECT_EQ (after["technique"], 0.0f);
    // The technique went from 3 to 0 and is the one entry allowed to differ; the rest must match
    // exactly.
    before.erase ("technique");
    after.erase ("technique");
    EXPECT_EQ (after, before);
}

TEST (Technique, IndexOutsideTheTableChangesNothing)
{
    BrakmoorProcessor p;
    p.applyTechnique (5);
    const auto before = snapshot (p);

    GestureRecorder recorder (p);
    // Covers indices at and beyond the upper end, a negative one and both integer extremes. The
    // technique itself must also stay at 5, so clamping the index would fail.
    for (int index : { 8, 9, -1, INT_MIN, INT_MAX })
        p.applyTechnique (index);

    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (snapshot (p), before);
}

TEST (Technique, SetParamTakesParameterUnitsInOneGesture)
{
    BrakmoorProcessor p;
    const auto& t = p.typedParameters();
    struct Case { const BrakmoorParameters::Handle& handle; float value; float expected; };
    const Case cases[] = {
        { t.dist1, 50.0f, 50.0f },             // float
        { t.level2, -12.5f, -12.5f },          // float with a negative range
        { t.studioWidth, 160.0f, 160.0f },     // top of the range
        { t.notchFreq, 1000.0f, 1000.0f },     // skewed range
        { t.mic2Model, 6.0f, 6.0f },           // choice index
        { t.technique, 4.0f, 4.0f },           // not automatable, still a host gesture
        { t.micFlip, 1.0f, 1.0f },             // switch
        { t.pan1, 500.0f, 100.0f },            // out of range: clamped by the parameter
    };
    for (const auto& c : cases)
    {
        const auto id = c.handle.id().toRawUTF8();
        // Made anew for each case, so the list starts empty and holds one gesture.
        GestureRecorder recorder (p);
        p.setParam (c.handle, c.value);
        EXPECT_EQ (recorder.events, gestures ({ id })) << id;
        EXPECT_NEAR (c.handle.raw(), c.expected, 1e-3) << id;
    }
}
