// The audio thread with the editor open and in use: while a thread of its own processes music
// and a key block after block, the message thread drives the editor through a table of what a
// user does (frames, pages, drags, wheel, overlays, presets, undo, slots, scale) and paints it.
// During every row the audio thread must allocate, lock and write nothing.
#include "tests/processor/PresetTestSupport.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/EditorContent.h"
#include "ui/VelmorEditor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace velmor::testing
{
namespace
{
// Runs the processor on a worker thread while the test's own thread works through a table of
// editor actions, and charges what the worker's calls counted to the action in force. The two
// threads meet only in atomics: the test sets the row index, and the worker reads it after each
// block and adds that block's counts to the row's totals. Each row is announced before its action
// and then held until enough blocks have run. The worker is joined before the totals are checked.
constexpr int blockSize = 256;
// Size of the per-row arrays, which are indexed without a bounds check; the test asserts that its
// table fits before it runs a row.
constexpr int maxRows = 32;

/** Processes blocks until stopped, adding what each block's calls counted to the row in force. */
class CountingAudioThread
{
public:
    // The buffer gets its size before the thread starts, since run() fills it at once and must not
    // resize it while counting.
    explicit CountingAudioThread (VelmorProcessor& p) : processor (p)
    {
        const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        buffer.setSize (channels, blockSize);
        worker = std::thread ([this] { run(); });
    }

    // Joins on every way out, including a failed ASSERT: destroying a joinable std::thread would
    // end the program.
    ~CountingAudioThread() { stop(); }

    // May be called twice, as the test and then the destructor do; after the first join the thread
    // is no longer joinable.
    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    /** Switches the row counted and waits until at least `blocks` blocks ran in it. */
    void countRow (int row) { current = row; }
    // Gives up after 2000 sleeps of at least 1 ms and reports nothing, so the caller must check
    // rowBlocks itself.
    void waitForBlocks (int row, long blocks)
    {
        for (int i = 0; i < 2000 && rowBlocks[(size_t) row].load() < blocks; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // One slot per table row, written by the worker and read by the test's thread.
    std::array<std::atomic<long>, maxRows> allocations {}, locks {}, writes {}, rowBlocks {};

private:
    void run()
    {
        juce::MidiBuffer midi;
        std::int64_t sample = 0;
        fill (sample);
        processor.processBlock (buffer, midi); // the first block settles what it may set up
        // Must be made on this thread, because counting is switched on per thread; the editor's
        // own allocations on the message thread therefore stay out of the totals. It comes after
        // the first block, which is not counted.
        AllocationCounter counter;
        // The counter only grows, so each block is charged the difference from the last reading:
        // readings of 0, 3, 3 charge 3 and then 0.
        long a0 = counter.count(), l0 = counter.locks(), w0 = counter.writes();
        while (running)
        {
            // Music in the main channels, a key (a voice-like sweep) in the sidechain.
            fill (sample += blockSize);
            processor.processBlock (buffer, midi);
            // Read after the block, so a block that was running when the row changed is charged to
            // the new row.
            const auto row = (size_t) current.load();
            const long a = counter.count(), l = counter.locks(), w = counter.writes();
            allocations[row] += a - a0;
            locks[row] += l - l0;
            writes[row] += w - w0;
            a0 = a, l0 = l, w0 = w;
            // Raised last, so that a thread which sees the block counted also finds its
            // allocations, locks and writes already added.
            ++rowBlocks[row];
            std::this_thread::yield();
        }
    }

    // Runs inside the counted stretch, so it must not allocate, lock or write either. The running
    // sample index keeps the waves continuous from block to block.
    void fill (std::int64_t start)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* x = buffer.getWritePointer (c);
            for (int s = 0; s < blockSize; ++s)
            {
                const double t = static_cast<double> (start + s) / 48000.0;
                // Channels 0 and 1 get steady tones of 110 and 140 Hz; from channel 2 up the
                // factor on t swings between 200 and 1000.
                x[s] = c < 2 ? static_cast<float> (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 30.0 * c) * t))
                             : static_cast<float> (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (600.0 + 400.0 * std::sin (3.0 * t)) * t));
            }
        }
    }

    VelmorProcessor& processor;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> running { true };
    // Blocks that run before the first countRow() are charged to row 0.
    std::atomic<int> current { 0 };
    std::thread worker;
};

/** A drag on a component from one point to another, as a hand makes it. */
void dragOn (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    c.mouseDown (mouseAt (c, from, leftButton(), from));
    // Eight equal steps, the last exactly on the end point: from y 28 to y 60 the drag moves 4
    // pixels at a time.
    for (int i = 1; i <= 8; ++i)
        c.mouseDrag (mouseAt (c, from + (to - from) * (i / 8.0f), leftButton(), from, 1, true));
    c.mouseUp (mouseAt (c, to, {}, from, 1, true));
}

TEST_F (ProcessorTest, theAudioThreadAllocatesLocksAndWritesNothingWhileTheEditorIsDriven)
{
    ScopedTemporaryHome home;
    VelmorProcessor processor;
    prepare (processor, 48000.0, blockSize);
    VelmorEditor editor (processor);
    auto& content = editor.getContent();
    CountingAudioThread audio (processor);

    // Advances the editor by n steps of simulated time, not real time, then paints it once into an
    // image that is thrown away: frames (30) is half a second and one paint.
    const auto frames = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            content.advanceSpectrum (1.0 / 60.0);
            editor.tick (1.0 / 60.0);
        }
        (void) editor.createComponentSnapshot (editor.getLocalBounds());
    };
    auto& knob = content.column.getMixKnob();
    auto& ring = content.column.getRing();

    // The rows run in order and build on each other: undo follows the row that commits an entry.
    // The checks inside the gestures matter because a drag that missed its component would leave
    // the row passing without having tested anything.
    const std::vector<std::pair<const char*, std::function<void()>>> rows {
        { "frames and paints", [&] { frames (30); } },
        { "each page opened from the tab bar", [&]
          {
              for (int page = 0; page < 5; ++page)
              {
                  content.tabs.setSelected (page, true);
                  frames (16);
              }
              content.tabs.setSelected (-1, true);
              frames (16);
          } },
        { "the ring dragged", [&]
          {
              const auto centre = ring.getLocalBounds().getCentre().toFloat();
              const float before = getParameter (processor, "target");
              dragOn (ring, centre, centre + juce::Point<float> (0.0f, 40.0f));
              EXPECT_LT (getParameter (processor, "target"), before) << "the drag did not reach the ring";
              frames (4);
          } },
        { "a knob dragged", [&]
          {
              const float before = getParameter (processor, "mix");
              dragOn (knob, { 42.0f, 28.0f }, { 42.0f, 60.0f });
              EXPECT_LT (getParameter (processor, "mix"), before) << "the drag did not reach the knob";
              frames (4);
          } },
        { "a knob's wheel", [&]
          {
              const float before = getParameter (processor, "mix");
              knob.mouseWheelMove (mouseAt (knob, { 42.0f, 28.0f }), wheelStep (0.5f));
              EXPECT_NE (getParameter (processor, "mix"), before) << "the wheel did not reach the knob";
              frames (4);
          } },
        { "the undo entry committed", [&] { editor.mouseUp (mouseAt (editor, { 5.0f, 5.0f })); editor.timerCallback(); } },
        { "undo and redo", [&] { processor.history.undo(); frames (2); processor.history.redo(); frames (2); } },
        { "a factory preset loaded", [&] { processor.presets.loadFactoryPreset (1); frames (4); } },
        { "the other slot, then a copy", [&] { processor.abSlots.select (1); frames (2); processor.abSlots.select (0); processor.abSlots.copyToOther(); frames (2); } },
        { "the save overlay open and closed", [&] { editor.showSaveOverlay(); frames (4); editor.closeSaveOverlayLater(); juce::MessageManager::getInstance()->runDispatchLoopUntil (20); } },
        { "the guide open and closed", [&] { editor.showHelp(); frames (4); editor.closeHelpLater(); juce::MessageManager::getInstance()->runDispatchLoopUntil (20); } },
        { "the window at scale 2 and back", [&] { editor.applyWindowScale (2.0f); frames (4); editor.applyWindowScale (1.0f); frames (2); } },
    };
    ASSERT_LE (rows.size(), (size_t) maxRows);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int row = static_cast<int> (i);
        // Set before the action, so that blocks running during it count towards this row as well
        // as those after it.
        audio.countRow (row);
        rows[i].second();
        audio.waitForBlocks (row, 8);
    }
    audio.stop();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i].first);
        // Without this a row in which no block ran would pass with zero counts.
        EXPECT_GE (audio.rowBlocks[i].load(), 8) << "too few blocks ran to tell";
        EXPECT_EQ (audio.allocations[i].load(), 0);
        // Locks and writes are seen only where the C functions are replaced; elsewhere their zeros
        // would prove nothing.
        if (AllocationCounter::seesEveryFunction())
        {
            EXPECT_EQ (audio.locks[i].load(), 0);
            EXPECT_EQ (audio.writes[i].load(), 0);
        }
    }
}
} // namespace
} // namespace velmor::testing
