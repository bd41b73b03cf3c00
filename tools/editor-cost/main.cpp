// Measures what the open editor costs while music and a key play: the frames per second the
// window actually paints, the message thread's busy share (its CPU time over wall time), the
// spectrum picture's share of wall time, and the audio thread's block time with the editor
// closed and open. The audio runs in real time (256-sample blocks at 48 kHz) on a thread of its
// own; the editor sits in a top-level window on the X display that DISPLAY names
// (run-editor-cost starts a virtual one).
//
// usage: velmor-editor-cost [seconds per run, default 5] [scales..., default 1 2]
#include "processor/VelmorProcessor.h"
#include "ui/EditorContent.h"
#include "ui/VelmorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers must not see.
#include <X11/Xlib.h>

namespace
{
/** A console program gets no X error handler from the framework (only full applications do),
    and Xlib's own ends the process at the first error: report and go on. */
int reportXError (Display*, XErrorEvent* e)
{
    std::fprintf (stderr, "X error ignored (request %d)\n", static_cast<int> (e->request_code));
    return 0;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

/** The host's audio thread, paced to real time: music in the main channels, a key that comes
    and goes (a voice-like sweep, half a second on, a quarter off) in the sidechain. Keeps the
    time each processBlock took. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (velmor::VelmorProcessor& p) : processor (p)
    {
        buffer.setSize (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize);
        times.reserve (1 << 16);
    }

    void start()
    {
        times.clear();
        running = true;
        worker = std::thread ([this] { run(); });
    }

    /** Stops and returns the block times in microseconds. */
    std::vector<double> stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        return times;
    }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto next = clock::now();
        juce::MidiBuffer midi;
        while (running)
        {
            fill();
            const auto t0 = clock::now();
            processor.processBlock (buffer, midi);
            const auto t1 = clock::now();
            if (times.size() < times.capacity())
                times.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
            next += std::chrono::duration_cast<clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    void fill()
    {
        for (int s = 0; s < blockSize; ++s, ++sample)
        {
            const double t = static_cast<double> (sample) / rate;
            const double music = 0.15 * (std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                         + std::sin (2.0 * juce::MathConstants<double>::pi * 1234.5 * t)
                                         + noise.nextFloat() - 0.5);
            const bool keyOn = std::fmod (t, 0.75) < 0.5;
            const double key = keyOn ? 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (500.0 + 300.0 * std::sin (5.0 * t)) * t) : 0.0;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, s, static_cast<float> (c < 2 ? music : key));
        }
    }

    velmor::VelmorProcessor& processor;
    juce::AudioBuffer<float> buffer;
    std::vector<double> times;
    std::int64_t sample = 0;
    juce::Random noise { 7 };
    std::atomic<bool> running { false };
    std::thread worker;
};

/** A transparent child on top of the whole editor: painted in every pass that paints any part
    of the window, so its paint count is the frames the window actually painted. */
struct FrameCounter final : juce::Component
{
    FrameCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++frames; }
    long frames = 0;
};

struct Figures
{
    double fps = 0.0, messageBusy = 0.0, spectrumShare = 0.0, blockMeanUs = 0.0, blockP99Us = 0.0, blockMaxUs = 0.0;
};

void blockFigures (std::vector<double> t, Figures& f)
{
    if (t.empty())
        return;
    std::sort (t.begin(), t.end());
    double sum = 0.0;
    for (auto x : t)
        sum += x;
    f.blockMeanUs = sum / static_cast<double> (t.size());
    f.blockP99Us = t[std::min (t.size() - 1, static_cast<size_t> (0.99 * static_cast<double> (t.size())))];
    f.blockMaxUs = t.back();
}

Figures measure (velmor::VelmorProcessor& processor, float scale, double seconds)
{
    Figures f;
    RealTimeAudio audio (processor);
    auto* mm = juce::MessageManager::getInstance();

    if (scale <= 0.0f)
    {
        audio.start();
        mm->runDispatchLoopUntil (static_cast<int> (seconds * 1000.0));
        blockFigures (audio.stop(), f);
        return f;
    }

    auto editor = std::make_unique<velmor::VelmorEditor> (processor);
    editor->applyWindowScale (scale);
    FrameCounter counter;
    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The spectrum picture's time: its own smoothed cost of an update and of a paint, counted
    // once for each update and each paint it made (each changes its measured cost).
    auto& spectrum = editor->getContent().spectrum;
    double spectrumMs = 0.0, lastUpdateCost = spectrum.getUpdateCostMs(), lastPaintCost = spectrum.getPaintCostMs();
    juce::VBlankAttachment sampler (editor.get(), [&]
    {
        if (spectrum.getUpdateCostMs() != lastUpdateCost)
            spectrumMs += lastUpdateCost = spectrum.getUpdateCostMs();
        if (spectrum.getPaintCostMs() != lastPaintCost)
            spectrumMs += lastPaintCost = spectrum.getPaintCostMs();
    });

    audio.start();
    mm->runDispatchLoopUntil (500);
    // The pointer comes to rest on the spectrum picture, as a user's does (the window must see
    // it move, so two positions); without xdotool it stays where it is.
    const auto rest = (juce::Point<float> (500.0f, 200.0f) * scale).roundToInt();
    const auto move = "xdotool mousemove " + juce::String (rest.x - 1) + " " + juce::String (rest.y - 1) + " mousemove "
                      + juce::String (rest.x) + " " + juce::String (rest.y) + " >/dev/null 2>&1";
    [[maybe_unused]] const int moved = std::system (move.toRawUTF8());
    mm->runDispatchLoopUntil (500); // settles: fonts, caches, the first pictures
    const long frames0 = counter.frames;
    spectrumMs = 0.0;
    const double cpu0 = threadCpuSeconds(), wall0 = juce::Time::getMillisecondCounterHiRes();
    mm->runDispatchLoopUntil (static_cast<int> (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) * 0.001;
    f.messageBusy = (threadCpuSeconds() - cpu0) / wall;
    f.fps = static_cast<double> (counter.frames - frames0) / wall;
    f.spectrumShare = spectrumMs * 0.001 / wall;
    blockFigures (audio.stop(), f);
    editor->removeChildComponent (&counter);
    editor.reset();
    mm->runDispatchLoopUntil (100);
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 5.0;
    std::vector<float> scales;
    for (int i = 2; i < argc; ++i)
        scales.push_back (juce::jlimit (0.6f, 2.0f, static_cast<float> (std::atof (argv[i]))));
    if (scales.empty())
        scales = { 1.0f, 2.0f };

    XSetErrorHandler (reportXError);
    juce::ScopedJuceInitialiser_GUI framework;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::fprintf (stderr, "no X display: set DISPLAY (run-editor-cost starts a virtual one)\n");
        return 1;
    }

    velmor::VelmorProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! processor.setBusesLayout (layout))
        return 1;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::printf ("%.0f s per run, 256-sample blocks at 48 kHz in real time (budget %.0f us), a key coming and going\n\n",
                 seconds, 1.0e6 * blockSize / rate);
    std::printf ("| editor | frames/s painted | message thread busy | spectrum picture | block mean | block p99 | block max |\n");
    std::printf ("|---|---:|---:|---:|---:|---:|---:|\n");
    const auto row = [] (const char* name, const Figures& f, bool open)
    {
        if (open)
            std::printf ("| %s | %.1f | %.1f %% | %.1f %% | %.1f us | %.1f us | %.0f us |\n", name, f.fps, 100.0 * f.messageBusy,
                         100.0 * f.spectrumShare, f.blockMeanUs, f.blockP99Us, f.blockMaxUs);
        else
            std::printf ("| %s | - | - | - | %.1f us | %.1f us | %.0f us |\n", name, f.blockMeanUs, f.blockP99Us, f.blockMaxUs);
        std::fflush (stdout);
    };
    row ("closed", measure (processor, 0.0f, seconds), false);
    for (const float s : scales)
        row (("open, scale " + juce::String (s, 1)).toRawUTF8(), measure (processor, s, seconds), true);
    processor.releaseResources();
    return 0;
}
