#pragma once
// What a host stores for the plug-in, taken apart: the framework host's "VST3PluginState"
// chunk, the component's chunk inside it and the processor's session XML inside that.
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>

namespace velmor::host
{
/** A host state (the framework host's "VST3PluginState" chunk) taken apart: the plug-in
    component's own chunk, which holds the processor's chunk ("VC2!", a 32-bit length, the XML
    text and a zero byte) followed by the framework wrapper's trailer. */
struct SplitHostState
{
    std::unique_ptr<juce::XmlElement> xml;

    explicit SplitHostState (const juce::MemoryBlock& state)
        : xml (juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
    {
    }

    [[nodiscard]] juce::MemoryBlock component() const
    {
        juce::MemoryBlock block;
        if (xml != nullptr)
            if (auto* child = xml->getChildByName ("IComponent"))
                block.fromBase64Encoding (child->getAllSubText());
        return block;
    }

    /** The same host state with the component's chunk replaced. */
    [[nodiscard]] juce::MemoryBlock withComponent (const juce::MemoryBlock& component) const
    {
        juce::XmlElement copy (*xml);
        if (auto* child = copy.getChildByName ("IComponent"))
        {
            child->deleteAllChildElements();
            child->addTextElement (component.toBase64Encoding());
        }
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (copy, out);
        return out;
    }
};

inline juce::uint32 storedLength (const juce::MemoryBlock& component)
{
    return component.getSize() >= 8 ? juce::ByteOrder::littleEndianInt (component.begin() + 4) : 0;
}

/** The processor's XML text inside a component chunk. */
inline juce::String processorXml (const juce::MemoryBlock& component)
{
    const auto length = std::min<size_t> (storedLength (component), component.getSize() > 8 ? component.getSize() - 8 : 0);
    return juce::String::fromUTF8 (component.begin() + 8, static_cast<int> (length));
}

/** The session the host would store for this instance now; null when it cannot be read. */
inline std::unique_ptr<juce::XmlElement> storedSession (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return juce::parseXML (processorXml (SplitHostState (state).component()));
}
} // namespace velmor::host
