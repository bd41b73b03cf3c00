#pragma once
// The music and key that the engine benchmarks feed the engine (and the peer benchmark its
// peers): ten seconds at a rate, read cyclically. Music: pink-ish noise (three one-pole
// sections), different on each channel. Steady key: stereo, tones at 220 Hz, 1.1 kHz and
// 3.3 kHz plus low-passed noise; bursty key: the same twice as loud, on and off every 150 ms.
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace velmor::bench
{
struct BenchSignals
{
    static constexpr double kSeconds = 10.0;
    int length = 0;
    std::vector<float> music[2];
    std::vector<float> steadyKey[2];
    std::vector<float> burstyKey[2];

    explicit BenchSignals (double sampleRate)
    {
        constexpr double pi = 3.14159265358979323846;
        length = int (kSeconds * sampleRate);
        std::mt19937 random (7);
        std::normal_distribution<float> normal (0.0f, 1.0f);
        for (int c = 0; c < 2; ++c)
        {
            music[c].resize ((size_t) length);
            steadyKey[c].resize ((size_t) length);
            burstyKey[c].resize ((size_t) length);
            float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, lowpass = 0.0f;
            for (int j = 0; j < length; ++j)
            {
                const float w = normal (random);
                b0 = 0.99765f * b0 + w * 0.0990460f;
                b1 = 0.96300f * b1 + w * 0.2965164f;
                b2 = 0.57000f * b2 + w * 1.0526913f;
                music[c][(size_t) j] = 0.08f * (b0 + b1 + b2 + w * 0.1848f);

                lowpass += 0.3f * (normal (random) - lowpass);
                const double t = j / sampleRate;
                const double tones = 0.05 * std::sin (2 * pi * 220.0 * t) + 0.03 * std::sin (2 * pi * 1100.0 * t + c)
                                     + 0.02 * std::sin (2 * pi * 3300.0 * t);
                steadyKey[c][(size_t) j] = float (tones) + 0.03f * lowpass;
                const bool on = (j / int (0.15 * sampleRate)) % 2 == 0;
                burstyKey[c][(size_t) j] = on ? 2.0f * steadyKey[c][(size_t) j] : 0.0f;
            }
        }
    }

    /** The signals at a rate, made on first use and kept. */
    static const BenchSignals& at (double sampleRate)
    {
        static std::map<double, std::unique_ptr<BenchSignals>> cache;
        auto& s = cache[sampleRate];
        if (s == nullptr)
            s = std::make_unique<BenchSignals> (sampleRate);
        return *s;
    }
};
} // namespace velmor::bench
