#pragma once
// A parameter tree built from the effect's layout on a minimal processor, for tests that need
// the parameters as a host sees them without the whole effect.
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace velmor::testing
{
/** A processor that does nothing but own the parameters. */
class ParameterOnlyProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "ParameterOnly"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** The effect's parameter layout in a value tree state, as the processor builds it. */
struct ParameterTree
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // the tree's timer needs a message manager
    ParameterOnlyProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "VelmorState", createParameterLayout() };

    [[nodiscard]] juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = state.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    /** Sets a parameter in real units, as a host or the editor would. */
    void set (const char* id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }
};
} // namespace velmor::testing
