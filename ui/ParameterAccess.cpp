/*
 * Reads parameters by id from the processor's tree, singly or as one FocusShape, and keeps no
 * state of its own.
 */
#include "ui/ParameterAccess.h"

#include "processor/Parameters.h"
#include "processor/VelmorProcessor.h"

namespace velmor::ui
{
juce::RangedAudioParameter* getParam (VelmorProcessor& processor, const juce::String& id)
{
    // Null when the tree has no parameter of that id.
    return processor.parameters.getParameter (id);
}

float getParamValue (VelmorProcessor& processor, const juce::String& id)
{
    return readRawValue (processor.parameters, id);
}

FocusShape readFocusShape (const juce::AudioProcessorValueTreeState& tree)
{
    FocusShape shape;
    shape.lo = readRawValue (tree, ids::focuslo);
    shape.hi = readRawValue (tree, ids::focushi);
    shape.edgeLo = readRawValue (tree, ids::edgelo);
    shape.edgeHi = readRawValue (tree, ids::edgehi);
    // The two softness values are scaled from percent to a fraction, 50 becoming 0.5; the other
    // four pass unchanged.
    shape.softLo = readRawValue (tree, ids::smoothlo) * 0.01f;
    shape.softHi = readRawValue (tree, ids::smoothhi) * 0.01f;
    return shape;
}
} // namespace velmor::ui
