// Tests of the Frequencies page on a real processor: its layout and help, "Fit to the key" from
// long-term key levels filled by hand (where the limits land, the closing over 7 bands, the
// clamps, one undo entry, nothing without a key), the button's enablement from the key
// history, and headless pictures.
#include "ui/pages/FrequenciesPage.h"

#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/views/KeyScore.h"

#include <array>
#include <cmath>

namespace velmor::testing
{
namespace
{
using Levels = std::array<float, dsp::kBandCount>;

/** -150 dB everywhere but the given bands, which get level. */
Levels levelsWith (std::initializer_list<std::pair<int, int>> ranges, float level = -40.0f)
{
    Levels levels;
    levels.fill (-150.0f);
    for (const auto& [from, to] : ranges)
        for (int i = from; i <= to; ++i)
            levels[static_cast<std::size_t> (i)] = level;
    return levels;
}

double centre (double band)
{
    return 20.0 * std::pow (2.0, band / 6.0);
}

class FrequenciesPageTest : public ProcessorFixture
{
protected:
    FrequenciesPageTest()
    {
        page.setBounds (36, 446, 840, 214);
        page.setVisible (true);
    }

    void keyLevels (const Levels& levels, float historySeconds = 5.0f)
    {
        auto& display = processor->engine.display;
        for (int i = 0; i < dsp::kBandCount; ++i)
            display.longTermKeyDb[i] = levels[static_cast<std::size_t> (i)];
        display.keyHistorySeconds = historySeconds;
    }

    /** Clicks the Fit button as the mouse does and lets the click arrive. */
    void clickFit()
    {
        juce::Component& button = page.getFitButton();
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (mouseAt (button, centre, leftButton(), centre));
        button.mouseUp (mouseAt (button, centre, {}, centre));
        runMessages (10);
    }

    ui::FrequenciesPage page { *processor };
};
} // namespace

TEST_F (FrequenciesPageTest, laysOutTwoColumnsOfKnobsTheCutWidthAndTheButton)
{
    // b = (840 - 764) / 2 = 38, a = (214 - 138) / 2 = 38
    EXPECT_EQ (page.getLowHeader(), juce::Rectangle<float> (38.0f, 38.0f, 300.0f, 16.0f));
    EXPECT_EQ (page.getHighHeader(), juce::Rectangle<float> (364.0f, 38.0f, 300.0f, 16.0f));
    int i = 0;
    for (auto* knob : { &page.getLowLimitKnob(), &page.getLowFadeKnob(), &page.getLowSoftnessKnob() })
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (38 + 100 * i++, 68, 100, 108));
    i = 0;
    for (auto* knob : { &page.getHighLimitKnob(), &page.getHighFadeKnob(), &page.getHighSoftnessKnob() })
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (364 + 100 * i++, 68, 100, 108));
    EXPECT_EQ (page.getCutWidthKnob().getBounds(), juce::Rectangle<int> (702, 68, 100, 108));
    EXPECT_EQ (page.getFitButton().getBounds(), juce::Rectangle<int> (693, 33, 118, 26));
    EXPECT_EQ (page.getFitButton().getButtonText(), "Fit to the key");
    EXPECT_FLOAT_EQ (page.getCutWidthKnob().preferredDiameter, 62.0f);
    EXPECT_EQ (page.getChildComponent (0), &page.getLowLimitKnob());
    EXPECT_EQ (page.getChildComponent (7), &page.getFitButton());
}

TEST_F (FrequenciesPageTest, everyControlCarriesItsHelp)
{
    struct Case
    {
        juce::Component* c;
        const char* title;
        const char* text;
    };
    for (const auto& c : {
             Case { &page.getFitButton(), "Fit to the key", "Puts the limits around where the key is strong, from what it played in the last seconds. Play the key first." },
             Case { &page.getLowLimitKnob(), "Low limit", "Velmor works only above this frequency. You can also drag it in the picture." },
             Case { &page.getLowFadeKnob(), "Low fade", "How far below the low limit Velmor fades out, in octaves." },
             Case { &page.getLowSoftnessKnob(), "Low softness", "The shape of the low fade: soft shoulders, or a straight ramp at 0 %." },
             Case { &page.getHighLimitKnob(), "High limit", "Velmor works only below this frequency. You can also drag it in the picture." },
             Case { &page.getHighFadeKnob(), "High fade", "How far above the high limit Velmor fades out, in octaves." },
             Case { &page.getHighSoftnessKnob(), "High softness", "The shape of the high fade: soft shoulders, or a straight ramp at 0 %." },
             Case { &page.getCutWidthKnob(), "Cut width", "How wide each cut is around the key's notes. Wider sounds smoother; narrower is more precise." } })
    {
        EXPECT_EQ (c.c->getProperties()["helpTitle"].toString(), c.title);
        EXPECT_EQ (c.c->getProperties()["help"].toString(), c.text);
    }
}

TEST_F (FrequenciesPageTest, fitPutsTheLimitsAroundTheKeyInTwoGesturesAndOneUndoEntry)
{
    keyLevels (levelsWith ({ { 18, 36 } }));
    page.refresh (1.0 / 60.0);
    {
        const auto lock = processor->lockServices();
        processor->history.reset();
    }
    ParameterRecorder recorder (*processor);
    clickFit();

    // The region 18..36, a sixth of an octave outside its end bands.
    EXPECT_NEAR (get (ids::focuslo), centre (17), 0.01);
    EXPECT_NEAR (get (ids::focuslo), 142.54, 0.01);
    EXPECT_NEAR (get (ids::focushi), centre (37), 0.05);
    EXPECT_NEAR (get (ids::focushi), 1436.75, 0.05);
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin focuslo", "set focuslo", "end focuslo",
                                                             "begin focushi", "set focushi", "end focushi" }));

    const auto lock = processor->lockServices();
    EXPECT_EQ (processor->history.getNumEntries(), 2);
    processor->history.push(); // the editor's commit after the gestures adds nothing more
    EXPECT_EQ (processor->history.getNumEntries(), 2);
    processor->history.undo();
    EXPECT_FLOAT_EQ (get (ids::focuslo), 200.0f);
    EXPECT_FLOAT_EQ (get (ids::focushi), 5000.0f);
}

TEST_F (FrequenciesPageTest, withoutAKeyFitChangesNothingAndRecordsNoUndoStep)
{
    keyLevels (levelsWith ({}));
    page.refresh (1.0 / 60.0);
    {
        const auto lock = processor->lockServices();
        processor->history.reset();
    }
    ParameterRecorder recorder (*processor);
    page.fitToKey();
    EXPECT_TRUE (recorder.events.empty());
    const auto lock = processor->lockServices();
    EXPECT_EQ (processor->history.getNumEntries(), 1);
}

struct FitCase
{
    const char* name;
    Levels levels;
    double low, high;
};

TEST_F (FrequenciesPageTest, fitRulesForRegionsDipsAndEnds)
{
    const FitCase cases[] = {
        // A dip of six bands between two strong regions is closed: one region 10..25.
        { "dip of six closed", levelsWith ({ { 10, 14 }, { 21, 25 } }), centre (9), centre (26) },
        // A dip of seven is not: only the stronger (higher, by the tilt) region 22..26.
        { "dip of seven kept", levelsWith ({ { 10, 14 }, { 22, 26 } }), centre (21), centre (27) },
        // A single band keeps its own score: high limit raised to 1.26 times the low.
        { "single band", levelsWith ({ { 30, 30 } }), centre (29), centre (29) * 1.26 },
        // Low end below 25 Hz becomes 20 Hz; high end above 18 kHz becomes 20480 Hz.
        { "low end", levelsWith ({ { 0, 8 } }), 20.0, centre (9) },
        { "high end", levelsWith ({ { 50, 59 } }), centre (49), 20480.0 },
        // Bands at or beyond the active count (60 at 48 kHz) are never looked at.
        { "inactive band", levelsWith ({ { 60, 60 } }, -10.0f), 200.0, 5000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (ids::focuslo, 200.0f);
        set (ids::focushi, 5000.0f);
        keyLevels (c.levels);
        page.fitToKey();
        EXPECT_NEAR (get (ids::focuslo), c.low, c.low * 1e-4);
        EXPECT_NEAR (get (ids::focushi), c.high, c.high * 1e-4);
    }
}

TEST_F (FrequenciesPageTest, twoPeaksOfTheSameClosedScoreFitTheLowerOne)
{
    // Bands 10 and 40 score exactly alike (their levels undo the tilt); everything between
    // is far below, so the fit shows which one was taken as the peak.
    Levels levels = levelsWith ({});
    levels[10] = -30.0f - (ui::tiltedKeyScore (0.0f, 10));
    float level40 = -30.0f - ui::tiltedKeyScore (0.0f, 40);
    while (ui::tiltedKeyScore (level40, 40) != ui::tiltedKeyScore (levels[10], 10))
        level40 = std::nextafter (level40, ui::tiltedKeyScore (level40, 40) < ui::tiltedKeyScore (levels[10], 10) ? 0.0f : -200.0f);
    levels[40] = level40;
    keyLevels (levels);
    page.fitToKey();
    EXPECT_NEAR (get (ids::focuslo), centre (9), 0.01);
    EXPECT_NEAR (get (ids::focuslo) * 1.26, get (ids::focushi), 0.05);
}

TEST_F (FrequenciesPageTest, theButtonIsEnabledOnlyWithASecondOfKeyHistory)
{
    struct Case
    {
        float history;
        bool enabled;
    };
    for (const auto& c : { Case { 0.0f, false }, Case { 0.99f, false }, Case { 1.0f, true }, Case { 30.0f, true }, Case { 0.5f, false } })
    {
        processor->engine.display.keyHistorySeconds = c.history;
        page.refresh (1.0 / 60.0);
        EXPECT_EQ (page.getFitButton().isEnabled(), c.enabled) << c.history;
        EXPECT_EQ (juce::roundToInt (page.getFitButton().getAlpha() * 255.0f), c.enabled ? 255 : 89) << c.history; // 0.35 as a byte
    }

    // Disabled, a click changes nothing.
    keyLevels (levelsWith ({ { 18, 36 } }), 0.5f);
    page.refresh (1.0 / 60.0);
    clickFit();
    EXPECT_FLOAT_EQ (get (ids::focuslo), 200.0f);

    // Between changes of the history the page leaves the button alone.
    page.getFitButton().setAlpha (0.5f);
    const float alpha = page.getFitButton().getAlpha();
    page.refresh (1.0 / 60.0);
    EXPECT_EQ (page.getFitButton().getAlpha(), alpha);
}

TEST_F (FrequenciesPageTest, theFirstTickDisablesTheButtonWithoutHistory)
{
    ui::FrequenciesPage fresh (*processor);
    EXPECT_TRUE (fresh.getFitButton().isEnabled()); // as built
    fresh.refresh (1.0 / 60.0);
    EXPECT_FALSE (fresh.getFitButton().isEnabled());
}

TEST_F (FrequenciesPageTest, pictures)
{
    keyLevels (levelsWith ({ { 18, 36 } }));
    page.refresh (1.0 / 60.0);
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto name = "frequencies_page_x" + juce::String (static_cast<int> (scale));
        const auto image = takePicture (page, name, scale);
        ASSERT_EQ (image.getWidth(), static_cast<int> (840 * scale));
        // The section headers' hairlines: 1 px at the header's middle row (y 46), starting
        // 14 px inside the header (x 52), brighter than the card just above them.
        const auto line = brightness (image, juce::roundToInt (60 * scale), juce::roundToInt (46.5f * scale));
        const auto card = brightness (image, juce::roundToInt (60 * scale), juce::roundToInt (42.5f * scale));
        EXPECT_GT (line, card + 3.0f) << name;
    }
}
} // namespace velmor::testing
