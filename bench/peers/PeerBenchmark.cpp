// velmor-bench-peers: the engine's cost beside two open-source peers, in one run on one core.
// Cases of the engine (the main case: 48 kHz stereo, Linked, a steady stereo key, the
// parameter defaults, blocks of 512; each other case changes one thing) and two LSP LV2
// plug-ins run on the same music and key (the engine benchmark's signals): the Sidechain
// Multiband Compressor with 8 bands, the key on its sidechain, and the 32-band Graphic
// Equalizer (IIR, static gains). Each case keeps one instance for the whole run; a round
// gives every case the same seconds of audio, one case after the other, and the rounds
// start at a different case each time, so the machine's drifts fall on all cases alike.
// Reports x real time (seconds of audio per second of the thread's CPU time) per case and
// each case's ratio to the 8-band peer, both as the median of the rounds' ratios and as the
// ratio of the best rounds. The peers are skipped, saying so, when lilv or the plug-ins are
// missing.
#include "bench/support/BenchSignals.h"
#include "engine/Engine.h"
#include "tests/support/DefaultParameters.h"
#include "tests/support/FloatMode.h"

#if VELMOR_HAVE_LILV
#include "bench/peers/Lv2Plugin.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <vector>

namespace
{
using velmor::bench::BenchSignals;
using namespace velmor::dsp;

/** One thing to measure: processes n samples of audio from position on, in place. */
struct Runner
{
    std::string name;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::function<void (int position)> processBlock; // one block at a signal position
    std::vector<double> realtime;                    // x real time of each round
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

struct EngineCase
{
    const char* name;
    double sampleRate = 48000.0;
    int stereo = kStereoLinked;
    int blockSize = 512;
};

/** An engine with the parameter defaults and one change, driven as the processor drives it. */
Runner makeEngineRunner (const EngineCase& c)
{
    struct State
    {
        std::unique_ptr<Engine> engine = std::make_unique<Engine>();
        ParameterSnapshot settings = velmor::testing::defaultParameterSnapshot();
        std::vector<float> block[2];
    };
    auto s = std::make_shared<State>();
    s->settings.stereo = c.stereo;
    s->engine->prepare (c.sampleRate, 2, 2);
    s->engine->analyseKey.store (false); // no editor open
    s->engine->setSettings (s->settings);
    s->engine->reset();
    for (auto& b : s->block)
        b.assign ((size_t) c.blockSize, 0.0f);

    Runner r;
    r.name = c.name;
    r.sampleRate = c.sampleRate;
    r.blockSize = c.blockSize;
    const BenchSignals& signals = BenchSignals::at (c.sampleRate);
    r.processBlock = [s, &signals, n = c.blockSize] (int position)
    {
        float* main[2] { s->block[0].data(), s->block[1].data() };
        const float* key[2] { signals.steadyKey[0].data() + position, signals.steadyKey[1].data() + position };
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (main[ch], signals.music[ch].data() + position, sizeof (float) * (size_t) n);
        s->engine->setSettings (s->settings);
        s->engine->process (main, 2, key, 2, n, nullptr);
    };
    return r;
}

#if VELMOR_HAVE_LILV
/** An LV2 plug-in on the music (and the key on its sidechain when it has one). */
bool addPluginRunner (std::vector<Runner>& runners, const char* label, const std::string& uri,
                      const std::map<std::string, float>& controls, bool sidechain, std::string& why)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    struct State
    {
        std::unique_ptr<velmor::bench::Lv2Plugin> plugin;
        std::vector<float> in[2], out[2], key[2];
    };
    auto s = std::make_shared<State>();
    s->plugin = velmor::bench::Lv2Plugin::load (uri, rate, blockSize, controls, why);
    if (s->plugin == nullptr)
        return false;
    for (int ch = 0; ch < 2; ++ch)
    {
        s->in[ch].assign (blockSize, 0.0f);
        s->out[ch].assign (blockSize, 0.0f);
        s->key[ch].assign (blockSize, 0.0f);
    }
    const bool connected = s->plugin->connectAudio ("in_l", s->in[0].data())
                           && s->plugin->connectAudio ("in_r", s->in[1].data())
                           && s->plugin->connectAudio ("out_l", s->out[0].data())
                           && s->plugin->connectAudio ("out_r", s->out[1].data())
                           && (! sidechain
                               || (s->plugin->connectAudio ("sc_l", s->key[0].data())
                                   && s->plugin->connectAudio ("sc_r", s->key[1].data())));
    if (! connected)
    {
        why = uri + " lacks the stereo audio ports expected";
        return false;
    }
    s->plugin->activate();

    Runner r;
    r.name = label;
    r.sampleRate = rate;
    r.blockSize = blockSize;
    const BenchSignals& signals = BenchSignals::at (rate);
    r.processBlock = [s, &signals] (int position)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            std::memcpy (s->in[ch].data(), signals.music[ch].data() + position, sizeof (float) * blockSize);
            std::memcpy (s->key[ch].data(), signals.steadyKey[ch].data() + position, sizeof (float) * blockSize);
        }
        s->plugin->run (blockSize);
    };
    runners.push_back (std::move (r));
    return true;
}

/** The 8-band compressor: seven splits on, every band compressing from the external
    sidechain (ratio 4 from -30 dB), the analysers for its display off. */
std::map<std::string, float> multibandControls()
{
    std::map<std::string, float> c;
    const float splits[] = { 60.0f, 150.0f, 350.0f, 800.0f, 1800.0f, 4000.0f, 9000.0f };
    for (int i = 1; i <= 7; ++i)
    {
        c["cbe_" + std::to_string (i)] = 1.0f;
        c["sf_" + std::to_string (i)] = splits[i - 1];
    }
    for (int i = 0; i < 8; ++i)
    {
        c["sce_" + std::to_string (i)] = 1.0f;
        c["cr_" + std::to_string (i)] = 4.0f;
        c["al_" + std::to_string (i)] = 0.0316f;
    }
    for (const char* graph : { "ife_l", "ofe_l", "ife_r", "ofe_r" })
        c[graph] = 0.0f;
    return c;
}

/** The 32-band graphic equalizer: IIR, its analyser off, gains alternating between -3 and
    +3 dB with every fourth band at 0 dB, never changed. */
std::map<std::string, float> equalizerControls()
{
    std::map<std::string, float> c;
    c["mode"] = 0.0f; // IIR
    c["fft"] = 0.0f;  // analyser off
    for (int i = 0; i < 32; ++i)
        c["g_" + std::to_string (i)] = i % 4 == 3 ? 1.0f : (i % 2 == 0 ? 0.70795f : 1.41254f);
    return c;
}
#endif

std::string cpuName()
{
    std::ifstream info ("/proc/cpuinfo");
    std::string line, model, family, number;
    while (std::getline (info, line) && (model.empty() || family.empty() || number.empty()))
    {
        const auto value = [&line] { return line.substr (line.find (':') + 2); };
        if (line.rfind ("model name", 0) == 0 && model.empty())
            model = value();
        else if (line.rfind ("cpu family", 0) == 0 && family.empty())
            family = value();
        else if (line.rfind ("model", 0) == 0 && line.find ("name") == std::string::npos && number.empty())
            number = value();
    }
    return model + " (family " + family + " model " + number + ")";
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

struct Options
{
    int rounds = 10;
    double seconds = 10.0; // of audio per case and round
    int cpu = -1;          // -1: the last CPU this process may run on
};

bool readOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const auto value = [&a] { return a.substr (a.find ('=') + 1); };
        if (a.rfind ("--rounds=", 0) == 0)
            o.rounds = std::max (1, std::atoi (value().c_str()));
        else if (a.rfind ("--seconds=", 0) == 0)
            o.seconds = std::max (0.1, std::atof (value().c_str()));
        else if (a.rfind ("--cpu=", 0) == 0)
            o.cpu = std::atoi (value().c_str());
        else
        {
            std::fprintf (stderr,
                          "usage: velmor-bench-peers [--rounds=N] [--seconds=S] [--cpu=C]\n"
                          "  N rounds (10), S seconds of audio per case and round (10), pinned to CPU C\n"
                          "  (the last one this process may use)\n");
            return false;
        }
    }
    return true;
}

/** Pins the process to one CPU; the CPU, or -1 when that failed. */
int pinToCpu (int wanted)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return -1;
    int cpu = wanted;
    if (cpu < 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET (c, &allowed))
                cpu = c;
    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (cpu, &one);
    return sched_setaffinity (0, sizeof (one), &one) == 0 ? cpu : -1;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! readOptions (argc, argv, options))
        return 1;
    velmor::testing::enableFlushToZero();
    const int cpu = pinToCpu (options.cpu);

    const EngineCase engineCases[] = {
        { "engine main: 48 kHz, Linked, b512" },
        { "engine Left / Right", 48000.0, kStereoLeftRight },
        { "engine Mid / Side", 48000.0, kStereoMidSide },
        { "engine 96 kHz", 96000.0 },
        { "engine 44.1 kHz", 44100.0 },
        { "engine blocks of 64", 48000.0, kStereoLinked, 64 },
        { "engine blocks of 2048", 48000.0, kStereoLinked, 2048 },
    };
    std::vector<Runner> runners;
    for (const EngineCase& c : engineCases)
        runners.push_back (makeEngineRunner (c));

    int peerIndex = -1;
#if VELMOR_HAVE_LILV
    std::string why;
    const size_t before = runners.size();
    if (addPluginRunner (runners, "LSP Sidechain Multiband Compressor x8",
                         "http://lsp-plug.in/plugins/lv2/sc_mb_compressor_stereo", multibandControls(), true, why))
        peerIndex = int (before);
    else
        std::printf ("peer skipped: %s (Debian: lsp-plugins-lv2)\n", why.c_str());
    if (! addPluginRunner (runners, "LSP Graphic Equalizer x32 (IIR)",
                           "http://lsp-plug.in/plugins/lv2/graph_equalizer_x32_stereo", equalizerControls(), false, why))
        std::printf ("peer skipped: %s (Debian: lsp-plugins-lv2)\n", why.c_str());
#else
    std::printf ("peers skipped: built without lilv (Debian: liblilv-dev, lv2-dev and lsp-plugins-lv2)\n");
#endif

    // Each case's own position in the signals, and two seconds to settle.
    std::vector<int> positions (runners.size(), 0);
    const auto runSamples = [&runners, &positions] (size_t i, double seconds)
    {
        Runner& r = runners[i];
        const int length = BenchSignals::at (r.sampleRate).length;
        const long blocks = std::max (1L, long (seconds * r.sampleRate) / r.blockSize);
        for (long b = 0; b < blocks; ++b)
        {
            if (positions[i] + r.blockSize > length)
                positions[i] = 0;
            r.processBlock (positions[i]);
            positions[i] += r.blockSize;
        }
        return double (blocks * r.blockSize) / r.sampleRate;
    };
    for (size_t i = 0; i < runners.size(); ++i)
        runSamples (i, 2.0);

    std::printf ("%s, pinned to CPU %d; %d rounds of %.3g s of audio per case, alternating\n", cpuName().c_str(),
                 cpu, options.rounds, options.seconds);
    for (int round = 0; round < options.rounds; ++round)
        for (size_t k = 0; k < runners.size(); ++k)
        {
            const size_t i = (k + size_t (round)) % runners.size();
            const double start = threadSeconds();
            const double audio = runSamples (i, options.seconds);
            runners[i].realtime.push_back (audio / std::max (1e-9, threadSeconds() - start));
        }

    std::printf ("\nx real time (audio seconds per CPU second)       best  median   worst");
    if (peerIndex >= 0)
        std::printf ("   vs MB x8: median  of bests");
    std::printf ("\n");
    for (size_t i = 0; i < runners.size(); ++i)
    {
        const Runner& r = runners[i];
        const auto [worst, best] = std::minmax_element (r.realtime.begin(), r.realtime.end());
        std::printf ("%-46s %7.1f %7.1f %7.1f", r.name.c_str(), *best, median (r.realtime), *worst);
        if (peerIndex >= 0)
        {
            const auto& peer = runners[(size_t) peerIndex].realtime;
            std::vector<double> ratios;
            for (size_t k = 0; k < r.realtime.size(); ++k)
                ratios.push_back (r.realtime[k] / peer[k]);
            std::printf ("   %15.2f %9.2f", median (ratios),
                         *best / *std::max_element (peer.begin(), peer.end()));
        }
        std::printf ("\n");
    }
    return 0;
}
