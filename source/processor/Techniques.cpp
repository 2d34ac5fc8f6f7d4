#include "processor/Processor.h"

#include "dsp/StereoRig.h"

void BrakmoorProcessor::applyTechnique (int index)
{
    if ((unsigned) index >= (unsigned) StereoRig::numSetups)
        return;

    if (index != 0)
    {
        const auto& row = StereoRig::setups[index];
        setParam ("mic", (float) row.mic1);
        setParam ("pos1", row.pos1);
        setParam ("dist1", row.dist1);
        setParam ("level1", row.level1);
        setParam ("pan1", row.pan1);
        setParam ("mic2", (float) row.mic2);
        setParam ("pos2", row.pos2);
        setParam ("dist2", row.dist2);
        setParam ("level2", row.level2);
        setParam ("pan2", row.pan2);
        setParam ("micFlip", 0.0f);
        setParam ("micAlign", row.align ? 1.0f : 0.0f);
        setParam ("studioWidth", 100.0f);
        setParam ("mic1On", 1.0f);
        setParam ("mic2On", 1.0f);
    }

    // Manual keeps the current placement: only the technique changes.
    setParam ("technique", (float) index);
}

void BrakmoorProcessor::setParam (const juce::String& id, float value)
{
    if (auto* p = parameters.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
}
