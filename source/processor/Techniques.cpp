/*
 * Puts a numbered microphone setup into the plug-in's parameters. For a valid index other than 0,
 * a row of the setup table is copied value by value through setParam, and the technique index is
 * written last. Each of these writes reaches the host as a gesture of its own.
 */
#include "processor/Processor.h"

#include "dsp/StereoRig.h"

namespace corvantis
{

void BrakmoorProcessor::applyTechnique (int index)
{
    // The cast turns a negative index into a very large number, so one comparison refuses both
    // ends: -1 becomes 4294967295.
    if ((unsigned) index >= (unsigned) StereoRig::numSetups)
        return;

    if (index != 0)
    {
        const auto& row = StereoRig::setups[index];
        setParam (params.mic1Model, (float) row.mic1);
        setParam (params.pos1, row.pos1);
        setParam (params.dist1, row.dist1);
        setParam (params.level1, row.level1);
        setParam (params.pan1, row.pan1);
        setParam (params.mic2Model, (float) row.mic2);
        setParam (params.pos2, row.pos2);
        setParam (params.dist2, row.dist2);
        setParam (params.level2, row.level2);
        setParam (params.pan2, row.pan2);
        setParam (params.micFlip, 0.0f);
        setParam (params.micAlign, row.align ? 1.0f : 0.0f);
        setParam (params.studioWidth, 100.0f);
        setParam (params.mic1On, 1.0f);
        setParam (params.mic2On, 1.0f);
    }

    // Manual keeps the current placement: only the technique changes.
    setParam (params.technique, (float) index);
}

namespace
{
    // One host gesture around one write, in the parameter's own units.
    void writeForUser (juce::RangedAudioParameter& p, float value)
    {
        p.beginChangeGesture();
        // The host works with values from 0 to 1, so the value is converted before it is sent.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        p.endChangeGesture();
    }
}

void BrakmoorProcessor::setParam (const BrakmoorParameters::Handle& handle, float value)
{
    writeForUser (handle.parameter(), value);
}

} // namespace corvantis
