// The audio processor (see VelmorProcessor.h).
#include "processor/VelmorProcessor.h"

#include "processor/BlockSettings.h"
#include "processor/Parameters.h"
#include "processor/StartFile.h"
#include "ui/VelmorEditor.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velmor
{
namespace
{
constexpr int timerIntervalMs = 66;

[[nodiscard]] bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

VelmorProcessor::VelmorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VelmorState", createParameterLayout()),
      presets (parameters),
      abSlots (presets),
      history (presets),
      parameterPointers (parameters)
{
    bridge.claimSlot(); // -1 when all slots are taken: the instance then works without Link

    if (wrapperType != wrapperType_Undefined)
    {
        presets.restoreStartSound();

        if (const float scale = loadWindowScale(); scale > 0.0f)
            windowScale = scale;
    }

    presets.loadedSound = presets.captureSound();
    history.reset();
    updateLinkCensus();
    startTimer (timerIntervalMs);
}

VelmorProcessor::~VelmorProcessor()
{
    stopTimer();
    bridge.releaseSlot();
}

//==============================================================================
void VelmorProcessor::prepareToPlay (double sampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    // The timer only tries this lock, so a host that answers the latency change with calls
    // of its own never waits on it.
    const std::lock_guard<std::recursive_mutex> lock (setupMutex);

    const auto* mainBus = getBus (true, 0);
    const int mainChannels = mainBus != nullptr && mainBus->getNumberOfChannels() >= 1
                                 ? std::min (mainBus->getNumberOfChannels(), 2)
                                 : 1;
    const auto* keyBus = getBus (true, 1);
    const int keyChannels = keyBus != nullptr && keyBus->isEnabled()
                                ? std::clamp (keyBus->getNumberOfChannels(), 0, 2)
                                : 0;

    engine.prepare (sampleRate, mainChannels, keyChannels);
    applyRestoredKeyLevels();

    const float ms = lookaheadToApply (parameterPointers);
    lookaheadMs = ms;

    if (const int latency = engine.lookaheadSamples (ms); latency != getLatencySamples())
        setLatencySamples (latency);

    fillParameterSnapshot (parameterPointers, snapshot);
    snapshot.lookahead = ms;
    engine.setSettings (snapshot);
    engine.reset();
}

double VelmorProcessor::getTailLengthSeconds() const
{
    return static_cast<double> (lookaheadMs.load()) * 0.001 + 0.3;
}

juce::AudioProcessorParameter* VelmorProcessor::getBypassParameter() const
{
    return parameters.getParameter (ids::bypass);
}

juce::AudioProcessorEditor* VelmorProcessor::createEditor()
{
    return new VelmorEditor (*this);
}

bool VelmorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();

    if (mainIn != layouts.getMainOutputChannelSet() || ! isMonoOrStereo (mainIn))
        return false;

    if (layouts.inputBuses.size() < 2)
        return true;

    const auto key = layouts.getChannelSet (true, 1);
    return key.isDisabled() || isMonoOrStereo (key);
}

//==============================================================================
int VelmorProcessor::inputBusChannels (juce::AudioBuffer<float>& buffer, int busIndex,
                                       float* channels[2]) const noexcept
{
    channels[0] = channels[1] = nullptr;

    if (busIndex >= getBusCount (true))
        return 0;

    // A host that hands over fewer channels than the layout names gets only those it has.
    const int offset = getChannelIndexInProcessBlockBuffer (true, busIndex, 0);
    const int count = std::clamp (std::min (getChannelCountOfBus (true, busIndex),
                                            buffer.getNumChannels() - offset),
                                  0, 2);

    for (int c = 0; c < count; ++c)
        channels[c] = buffer.getWritePointer (offset + c);

    return count;
}

void VelmorProcessor::clearUnusedOutputs (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int last = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int c = getTotalNumInputChannels(); c < last; ++c)
        buffer.clear (c, 0, numSamples);
}

bool VelmorProcessor::keyOnlyMirrorsInput (const float* const* main, int mainChannels,
                                           const float* const* key, int keyChannels,
                                           int numSamples) noexcept
{
    double energy = 0.0;
    double difference = 0.0;

    for (int j = 0; j < keyChannels; ++j)
    {
        const float* in = main[std::min (j, mainChannels - 1)];
        const float* k = key[j];

        for (int s = 0; s < numSamples; ++s)
        {
            const auto x = static_cast<double> (in[s]);
            const auto d = static_cast<double> (k[s]) - x;
            energy += x * x;
            difference += d * d;
        }
    }

    // Near-silent input says nothing either way: the hold stays.
    if (energy > 1e-12)
        mirrorHold = difference <= 1e-10 * energy ? 8 : std::max (mirrorHold - 2, 0);

    return mirrorHold > 0;
}

void VelmorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (n <= 0)
        return;

    applyRestoredKeyLevels();

    // The lookahead in force is the one the latency reports: a switch to the Send role drops
    // it only when the timer tells the host.
    const LinkRole role = fillBlockSnapshot (parameterPointers, lookaheadMs.load(), snapshot);

    if (snapshot.bypass)
    {
        processBypassed (buffer, midi, n);
        return;
    }

    float* main[2] {};
    const int mainChannels = inputBusChannels (buffer, 0, main);
    clearUnusedOutputs (buffer, n);

    if (mainChannels == 0)
        return;

    // The key, unless the sidechain only carries the music itself.
    float* key[2] {};
    int keyChannels = 0;
    const auto* keyBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;

    if (keyBus != nullptr && keyBus->isEnabled())
        keyChannels = inputBusChannels (buffer, 1, key);

    if (keyChannels >= 1)
    {
        const bool mirrors = keyOnlyMirrorsInput (main, mainChannels, key, keyChannels, n);
        keyMirrorsInput = mirrors;

        if (mirrors)
            keyChannels = 0;
    }
    else
    {
        keyMirrorsInput = false;
        mirrorHold = 0;
    }

    engine.analyseKey = openEditors.load() > 0 || role.sender;
    engine.setSettings (snapshot);
    midi.clear();

    // The Link timeline: the host's while it plays, else the instance's own running count.
    std::int64_t position = positionCounter;
    bool hasTimeline = false;

    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition())
            if (info->getIsPlaying() || info->getIsRecording())
                if (const auto samples = info->getTimeInSamples())
                {
                    position = *samples;
                    hasTimeline = true;
                }

    positionCounter += n;

    sendersHeard = bridge.beginBlock (role.group, role.sender, role.receiver, n, position, hasTimeline,
                                      engine.bands.sampleRate);

    engine.process (main, mainChannels, keyChannels > 0 ? key : nullptr, keyChannels, n,
                    role.sender || role.receiver ? &bridge : nullptr);
}

void VelmorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    fillBlockSnapshot (parameterPointers, lookaheadMs.load(), snapshot);
    processBypassed (buffer, midi, buffer.getNumSamples());
}

void VelmorProcessor::processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                       int numSamples) noexcept
{
    snapshot.bypass = true;
    engine.setSettings (snapshot);

    float* main[2] {};
    const int mainChannels = inputBusChannels (buffer, 0, main);

    if (numSamples > 0)
        clearUnusedOutputs (buffer, numSamples);

    midi.clear();

    if (mainChannels == 0 || numSamples <= 0)
        return;

    // The engine keeps running so that it ramps to the delayed dry signal; a bypassed sender
    // leaves its group at once.
    engine.process (main, mainChannels, nullptr, 0, numSamples, nullptr);
    bridge.stopSending();
    sendersHeard = 0;
    positionCounter += numSamples;
}

//==============================================================================
void VelmorProcessor::timerCallback()
{
    updateLatency();
    updateLinkCensus();
}

void VelmorProcessor::updateLatency()
{
    const float ms = lookaheadToApply (parameterPointers);

    if (std::abs (ms - lookaheadMs.load()) <= 0.001f)
        return;

    // prepareToPlay is preparing the engine and deriving the latency right now; the next tick
    // looks again.
    const std::unique_lock<std::recursive_mutex> lock (setupMutex, std::try_to_lock);

    if (! lock.owns_lock())
        return;

    lookaheadMs = ms;
    const int latency = engine.lookaheadSamples (ms);

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void VelmorProcessor::updateLinkCensus()
{
    const LinkRole role = readLinkRole (parameterPointers);
    receiversFed = velmor::updateLinkCensus (getLinkRegistry(), bridge.getSlotIndex(), role.group,
                                             role.sender ? 1 : 0);
}

//==============================================================================
void VelmorProcessor::applyRestoredKeyLevels() noexcept
{
    const std::uint64_t pair = pendingAutoLevels.load();

    if (pair == 0)
        return;

    const float held = pendingHeld.load();
    float start = 0.0f;
    float range = 0.0f;
    unpackKeyLevels (pair, start, range);

    if (std::isfinite (start) && std::isfinite (range))
        engine.restoreAutoSensitivity (start, range);

    if (held >= 0.0f)
        engine.restoreHeld (held);

    // Cleared only now that the engine shows the levels, so that a state saved in between
    // still holds them; a newer restore that arrived meanwhile stays queued.
    float expectedHeld = held;
    pendingHeld.compare_exchange_strong (expectedHeld, -1.0f);
    std::uint64_t expectedPair = pair;
    pendingAutoLevels.compare_exchange_strong (expectedPair, 0);
}

std::optional<KeyLevels> VelmorProcessor::keyLevelsToStore() const
{
    const auto& display = engine.display;

    if (const std::uint64_t pair = pendingAutoLevels.load(); pair != 0)
    {
        // Restored but not yet applied (no audio since): nothing newer has been learned.
        KeyLevels levels;
        unpackKeyLevels (pair, levels.start, levels.range);
        const float held = pendingHeld.load();
        levels.held = held >= 0.0f ? held : display.heldAmount.load();
        return levels;
    }

    if (! display.autoLearned.load())
        return {};

    return KeyLevels { display.autoStartShown.load(), display.autoRangeShown.load(),
                       display.heldAmount.load() };
}

void VelmorProcessor::queueRestoredKeyLevels (const std::optional<KeyLevels>& key) noexcept
{
    if (! key.has_value())
    {
        pendingAutoLevels = 0;
        pendingHeld = -1.0f;
        return;
    }

    // The held amount first: the audio thread reads it once it sees the pair.
    pendingHeld = key->held >= 0.0f ? key->held : -1.0f;
    pendingAutoLevels = packKeyLevels (key->start, key->range);
}

void VelmorProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto lock = lockServices(); // the preset, A/B and undo services are the editor's too

    SessionState state;
    state.parameters = copyParameterState (parameters);
    state.preset = presets.writeToState();
    state.ab = abSlots.writeToState();
    state.windowScale = windowScale.load();
    state.page = page.load();
    state.key = keyLevelsToStore();
    state.writeChunk (destination);
}

void VelmorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A chunk that is refused changes nothing at all.
    const auto restored = SessionState::readChunk (data, sizeInBytes, parameters);

    if (! restored.has_value())
        return;

    const auto lock = lockServices();

    if (restored->parameters.isValid())
        parameters.replaceState (restored->parameters);

    presets.readFromState (restored->preset);
    abSlots.readFromState (restored->ab);

    if (restored->windowScale.has_value())
        windowScale = *restored->windowScale;

    if (restored->page.has_value())
        page = *restored->page;

    if (restored->key.has_value() || ! restored->hasKey)
        queueRestoredKeyLevels (restored->key);
    updateLinkCensus();
    history.reset();
}
} // namespace velmor

//==============================================================================
/** The framework's entry point: one processor per instance, allocated with the class's
    32-byte alignment (the aligned operator new; the wrapper's delete matches it). Null when
    the allocation or the construction fails. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    static_assert (alignof (velmor::VelmorProcessor) >= 32);

    try
    {
        return new (std::nothrow) velmor::VelmorProcessor();
    }
    catch (...)
    {
        return nullptr;
    }
}
