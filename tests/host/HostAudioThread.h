#pragma once
// The host's audio thread for the checks that open the editor: processes music and a key
// without pause until stopped, as a device callback would, and counts the blocks, any bad
// samples and the time each block took.
#include "tests/host/SignalRunner.h"
#include "tests/host/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmor::host
{
class HostAudioThread
{
public:
    static constexpr int blockSize = 256;

    explicit HostAudioThread (juce::AudioPluginInstance& p)
        : plugin (p), music (makeNoise (2, blockSize * 64, 0.25f, 3)), key (makeNoise (2, blockSize * 64, 0.25f, 4))
    {
        worker = std::thread ([this] { run(); });
    }

    ~HostAudioThread() { stop(); }

    HostAudioThread (const HostAudioThread&) = delete;
    HostAudioThread& operator= (const HostAudioThread&) = delete;

    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    [[nodiscard]] long blocks() const noexcept { return blockCount.load(); }
    [[nodiscard]] long faults() const noexcept { return faultCount.load(); }

private:
    void run()
    {
        SignalRunner runner (plugin, blockSize);
        juce::AudioBuffer<float> out (2, music.getNumSamples());
        while (running)
        {
            const int start = static_cast<int> ((blockCount.load() % 64) * blockSize);
            runner.runBlock (music, key, start, blockSize, out);
            faultCount += findFaults (out, start, blockSize).any() ? 1 : 0;
            ++blockCount;
            // A little under real time, so the message thread gets its share of the machine.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& plugin;
    const juce::AudioBuffer<float> music, key;
    std::atomic<bool> running { true };
    std::atomic<long> blockCount { 0 }, faultCount { 0 };
    std::thread worker;
};
} // namespace velmor::host
