#pragma once
// What the user interface and the processor's state read from the engine: band levels, cuts,
// peaks, clarity readings and the automatic values. One copy, written in place by the audio
// thread with relaxed stores; every field is atomic so a reader never sees a torn value.
// frameCounter is incremented (atomic read-modify-write) after all other fields of a hop,
// so a reader that sees a new count sees at least that hop's values.
#include "engine/BandLayout.h"

#include <atomic>

namespace velmor::dsp
{
struct EngineDisplay
{
    EngineDisplay() noexcept
    {
        for (int i = 0; i < kBandCount; ++i)
        {
            keyLevelDb[i].store (-150.0f);
            musicLevelDb[i].store (-150.0f);
            cutDb[0][i].store (0.0f);
            cutDb[1][i].store (0.0f);
            keyWeight[i].store (1.0f);
            longTermKeyDb[i].store (-150.0f);
        }
    }

    EngineDisplay (const EngineDisplay&) = delete;
    EngineDisplay& operator= (const EngineDisplay&) = delete;

    // Written by the audio thread (the engine); read by the message thread.
    std::atomic<float> keyLevelDb[kBandCount];    // key level per band, dB (floor -150)
    std::atomic<float> musicLevelDb[kBandCount];  // music level per band, dB (floor -150)
    std::atomic<float> cutDb[2][kBandCount];      // cut per band and channel, dB (positive = cut)
    std::atomic<float> keyWeight[kBandCount];     // share of the key that counts, 0..1
    std::atomic<float> longTermKeyDb[kBandCount]; // long-term key level per band, dB
    std::atomic<float> keyHistorySeconds { 0.0f }; // seconds behind longTermKeyDb, at most 60
    std::atomic<float> keyPeakDb { -150.0f };      // dBFS
    std::atomic<float> inputPeakDb { -150.0f };    // dBFS
    std::atomic<float> outputPeakDb { -150.0f };   // dBFS
    std::atomic<float> deepestCutDb { 0.0f };
    std::atomic<float> clarityWithout { -1.0f }; // 0..1, -1 = none
    std::atomic<float> clarityWith { -1.0f };    // 0..1, -1 = none
    std::atomic<float> targetMissed { 0.0f };    // smoothed 0..1
    std::atomic<float> limitIsMaxCut { 0.0f };   // smoothed 0..1
    std::atomic<float> autoStartShown { -50.0f }; // dB
    std::atomic<float> autoRangeShown { 24.0f };  // dB
    std::atomic<bool> autoLearned { false };
    std::atomic<float> essesActivity { 0.0f };
    std::atomic<float> keyHolds { 0.0f };   // above 0.5 while automatic timing finds the key holding
    std::atomic<float> heldAmount { 0.0f }; // learned held amount 0..1
    std::atomic<int> activeBandCount { kBandCount };
    std::atomic<int> cutChannelCount { 1 };
    std::atomic<bool> keyConnected { false };
    std::atomic<bool> linkDataPresent { false };
    std::atomic<int> frameCounter { 0 };
};
} // namespace velmor::dsp
