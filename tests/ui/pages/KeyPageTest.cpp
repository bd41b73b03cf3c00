// Tests of the Key page on a real processor whose engine display is filled by hand: layout and
// help, the band bars (levels and the lit share from the key weights, "No key signal" for a
// silent key), the Esses knob's activity, what a tick repaints while the page shows, and
// headless pictures.
#include "ui/pages/KeyPage.h"

#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/Colours.h"
#include "ui/DrawingKit.h"

#include <limits>

namespace velmor::testing
{
namespace
{
class KeyPageTest : public ProcessorFixture
{
protected:
    KeyPageTest()
    {
        page.setBounds (0, 0, 840, 214);
        page.setVisible (true);
        silence();
    }

    dsp::EngineDisplay& display() { return processor->engine.display; }

    void silence()
    {
        for (int i = 0; i < dsp::kBandCount; ++i)
        {
            display().keyLevelDb[i] = -150.0f;
            display().keyWeight[i] = 1.0f;
        }
        display().activeBandCount = 60;
    }

    ui::KeyPage page { *processor };
};

/** Band i's bar: its left pixel column and the band area's bottom, from the page's geometry
    (band area (28, 48, 320, 140), 61 columns). */
int barColumn (int band)
{
    const float e = 320.0f / 61.0f;
    return static_cast<int> (std::ceil (28.0f + static_cast<float> (band) * e + 1.0f));
}
} // namespace

TEST_F (KeyPageTest, laysOutTheBandPanelAndTheKnobs)
{
    // a = (214 - 138) / 2 = 38, b = (840 - 838) / 2 = 1
    EXPECT_EQ (page.getBandPanel(), juce::Rectangle<float> (12.0f, 12.0f, 352.0f, 190.0f));
    EXPECT_EQ (page.getBandCaption(), juce::Rectangle<float> (28.0f, 22.0f, 320.0f, 16.0f));
    EXPECT_EQ (page.getBandArea(), juce::Rectangle<float> (28.0f, 48.0f, 320.0f, 140.0f));
    EXPECT_EQ (page.getLeaveOutHeader(), juce::Rectangle<float> (381.0f, 38.0f, 312.0f, 16.0f));
    int i = 0;
    for (auto* knob : { &page.getNoiseKnob(), &page.getEssesKnob(), &page.getTailsKnob() })
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (381 + 104 * i++, 68, 104, 108));
    EXPECT_EQ (page.getTiltKnob().getBounds(), juce::Rectangle<int> (723, 68, 104, 108));
    EXPECT_FLOAT_EQ (page.getTiltKnob().preferredDiameter, 62.0f);
    EXPECT_EQ (page.barsRepaintArea(), juce::Rectangle<int> (26, 46, 324, 144));
}

TEST_F (KeyPageTest, everyKnobCarriesItsHelp)
{
    struct Case
    {
        juce::Component* c;
        const char* title;
        juce::String text;
    };
    for (const auto& c : {
             Case { &page.getNoiseKnob(), "Noise", "Leaves noise in the key out, such as breaths, hiss and bleed. Only its notes and tones ask for room." },
             Case { &page.getEssesKnob(), "Esses", "Leaves 's' and 't' sounds out, so they don't punch holes in the music's highs." },
             Case { &page.getTailsKnob(), "Tails", "Leaves the key's fading tails out, such as reverb and ringing notes." },
             Case { &page.getTiltKnob(), "Tilt", juce::String::fromUTF8 ("Makes the key count more in the highs (+) or in the lows (\xe2\x88\x92).") } })
    {
        EXPECT_EQ (c.c->getProperties()["helpTitle"].toString(), c.title);
        EXPECT_EQ (c.c->getProperties()["help"].toString(), c.text);
    }
}

TEST_F (KeyPageTest, barsFollowTheKeyLevelsAndLightTheShareThatCounts)
{
    display().keyLevelDb[10] = -6.0f;  // a full bar, 140 px
    display().keyWeight[10] = 0.5f;    // its lower half counts
    display().keyLevelDb[20] = -45.0f; // half a bar, 70 px, all of it counts
    display().keyLevelDb[30] = -83.5f; // under a pixel: nothing
    display().keyLevelDb[59] = -6.0f;  // the last active band
    display().keyLevelDb[60] = -6.0f;  // beyond the active bands: never drawn
    display().keyWeight[20] = 1.0f;
    display().keyLevelDb[45] = std::numeric_limits<float>::quiet_NaN(); // not a number: no bar
    const auto image = takePicture (page, "key_page_bars_test");

    const int empty = barColumn (40); // a band without a bar: the panel as it is
    const auto panelAt = [&] (int y) { return image.getPixelAt (empty, y); };
    const auto bar = [&] (int band, int y) { return image.getPixelAt (barColumn (band), y); };
    const auto lit = [] (juce::Colour under, float weight) { return over (under, ui::Palette::textBright.withAlpha (juce::jlimit (0.0f, 1.0f, 0.6f * weight + 0.25f))); };

    // Band 10: the bar from y 48 to 188, lit from 118 down.
    EXPECT_LE (colourDistance (bar (10, 60), over (panelAt (60), ui::Palette::line)), 3);
    EXPECT_LE (colourDistance (bar (10, 150), lit (over (panelAt (150), ui::Palette::line), 0.5f)), 3);
    EXPECT_LE (colourDistance (bar (10, 45), panelAt (45)), 3) << "nothing above the bar";
    // Band 20: 70 px, all lit.
    EXPECT_LE (colourDistance (bar (20, 150), lit (over (panelAt (150), ui::Palette::line), 1.0f)), 3);
    EXPECT_LE (colourDistance (bar (20, 110), panelAt (110)), 3);
    // Band 30 under a pixel, band 60 inactive.
    EXPECT_LE (colourDistance (bar (30, 187), panelAt (187)), 3);
    EXPECT_LE (colourDistance (bar (60, 100), panelAt (100)), 3);
    EXPECT_LE (colourDistance (bar (45, 187), panelAt (187)), 3);
    EXPECT_GT (colourDistance (bar (59, 100), panelAt (100)), 3);

    // The bars as laid out: band 10 whole from y 48, lit over its lower half; no bar for the
    // level that is not a number (which the renderer would drop without a trace), nor under a
    // pixel, nor beyond the active bands.
    const auto full = page.bandBar (10);
    ASSERT_TRUE (full.has_value());
    EXPECT_FLOAT_EQ (full->whole.getY(), 48.0f);
    EXPECT_FLOAT_EQ (full->whole.getBottom(), 188.0f);
    EXPECT_FLOAT_EQ (full->counted.getY(), 118.0f);
    for (const int none : { 45, 30, 60 })
        EXPECT_FALSE (page.bandBar (none).has_value()) << none;
}

TEST_F (KeyPageTest, aSilentKeyShowsNoKeySignalInsteadOfBars)
{
    display().keyLevelDb[20] = -84.5f; // the loudest band under -84 dB
    const auto silent = takePicture (page, "key_page_no_key");
    display().keyLevelDb[20] = -84.0f; // at -84 dB the bars show (all under a pixel here)
    const auto quiet = takePicture (page, "key_page_quiet_key");
    display().activeBandCount = 0; // no active bands: no key either
    display().keyLevelDb[20] = -6.0f;
    const auto none = takePicture (page, "key_page_no_bands");

    // The text's ink lies in the middle of the band area (centre (188, 118)).
    const auto inkIn = [] (const juce::Image& image)
    {
        float most = 0.0f;
        for (int x = 140; x < 236; ++x)
            for (int y = 110; y < 126; ++y)
                most = std::max (most, brightness (image, x, y));
        return most;
    };
    EXPECT_GT (inkIn (silent), inkIn (quiet) + 20.0f);
    EXPECT_GT (inkIn (none), inkIn (quiet) + 20.0f);
}

TEST_F (KeyPageTest, theEssesGlowFollowsTheEngineOnlyWhileEssesIsOn)
{
    auto& esses = page.getEssesKnob();
    set (ids::sibilance, 50.0f);
    display().essesActivity = 0.7f;
    page.refresh (1.0 / 60.0);
    EXPECT_FLOAT_EQ (esses.activity, 0.7f);

    display().essesActivity = 0.705f; // within 0.01: left alone
    page.refresh (1.0 / 60.0);
    EXPECT_FLOAT_EQ (esses.activity, 0.7f);

    set (ids::sibilance, 0.0f);
    page.refresh (1.0 / 60.0);
    EXPECT_FLOAT_EQ (esses.activity, 0.0f) << "whatever the engine reports";
}

TEST_F (KeyPageTest, whileShowingEveryTickRepaintsTheBandAreaAndNothingElse)
{
    auto& repaints = watchRepaints (page);
    page.refresh (1.0 / 60.0);
    EXPECT_TRUE (repaints.areas.empty()) << "not on screen";

    StandInWindow window (page);
    ASSERT_TRUE (page.isShowing());
    repaints.areas.clear();
    for (int i = 0; i < 5; ++i)
        page.refresh (1.0 / 60.0);
    EXPECT_EQ (repaints.areas, std::vector<juce::Rectangle<int>> (5, page.barsRepaintArea()));
}

TEST_F (KeyPageTest, pictures)
{
    set (ids::sibilance, 60.0f);
    set (ids::tilt, -2.0f);
    display().essesActivity = 0.8f;
    for (int i = 0; i < 60; ++i)
    {
        const float f = 20.0f * std::exp2 (static_cast<float> (i) / 6.0f);
        display().keyLevelDb[i] = -30.0f - 20.0f * std::abs (std::log2 (f / 700.0f)) / 3.0f;
        display().keyWeight[i] = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (static_cast<float> (i - 33)) / 20.0f);
    }
    page.refresh (1.0 / 60.0);
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto name = "key_page_x" + juce::String (static_cast<int> (scale));
        const auto image = takePicture (page, name, scale);
        ASSERT_EQ (image.getWidth(), static_cast<int> (840 * scale));
        // Band 33 (about 911 Hz), fully weighted: lit near the bottom of the band area.
        const auto at = juce::Point<float> (static_cast<float> (barColumn (33)) + 0.5f, 180.0f) * scale;
        EXPECT_GT (brightness (image, static_cast<int> (at.x), static_cast<int> (at.y)), 150.0f) << name;
    }
}
} // namespace velmor::testing
