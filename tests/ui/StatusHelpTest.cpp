// Every help text and notice the editor puts into its status strip, read whole there: on one
// line, smaller if it must be, or on two lines that fill the strip, never cut.
#include "processor/Parameters.h"
#include "processor/StartFile.h"
#include "tests/processor/PresetTestSupport.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/views/SpectrumProbe.h"
#include "tests/ui/TestPictures.h"
#include "ui/DrawingKit.h"
#include "ui/HostProfile.h"
#include "ui/PresetMenu.h"
#include "ui/Segmented.h"

#include <vector>

namespace velmor::testing
{
namespace
{
using ui::SpectrumView;
struct HelpPair
{
    juce::String title, text;
};

/** The help of c and all its children: their properties, and each segment's of a segmented control. */
void collectHelp (juce::Component& c, std::vector<HelpPair>& out)
{
    const auto& properties = c.getProperties();
    if (properties.contains ("helpTitle") || properties.contains ("help"))
        out.push_back ({ properties["helpTitle"].toString(), properties["help"].toString() });
    if (auto* segmented = dynamic_cast<ui::Segmented*> (&c))
        for (int i = 0; i < segmented->getSegmentHelpTitles().size(); ++i)
            out.push_back ({ segmented->getSegmentHelpTitles()[i], segmented->getSegmentHelpTexts()[i] });
    for (auto* child : c.getChildren())
        collectHelp (*child, out);
}

class StatusHelp : public EditorTest
{
protected:
    /** What the strip shows now. */
    void takeStrip (std::vector<HelpPair>& out) { out.push_back ({ content().statusTitle, content().statusText }); }

    /** The editor's hover help for c, as the pointer over it at p would give it. */
    void hover (juce::Component& c, juce::Point<float> p, std::vector<HelpPair>& out)
    {
        c.mouseMove (mouseEventOn (c, p));
        editor->updateHoverHelp (&c);
        takeStrip (out);
    }

    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Everything the editor sets: hover help of every part in every state the texts depend
        on (the host's words, Auto on and off), the pictures' handles, the tabs, the notices. */
    std::vector<HelpPair> everyHelpText()
    {
        std::vector<HelpPair> all;
        auto& c = content();
        takeStrip (all); // the default text

        for (int i = 0; i < 13; ++i)
        {
            const auto profile = ui::buildHostProfile (i);
            ui::SpectrumProbe::hostProfile (c.spectrum) = &profile;
            c.spectrum.updateGuidance();
            collectHelp (c, all);
        }
        ui::SpectrumProbe::hostProfile (c.spectrum) = &ui::getHostProfile();
        for (const float on : { 1.0f, 0.0f })
        {
            set (ids::autosens, on);
            c.sensitivityPage.refresh (0.02);
            collectHelp (c.sensitivityPage, all);
        }

        for (int side = 0; side <= 2; ++side)
            for (int grip = 0; grip <= 4; ++grip)
            {
                ui::SpectrumProbe::hoverSide (c.spectrum) = (SpectrumView::Side) side;
                ui::SpectrumProbe::hoverPart (c.spectrum) = (SpectrumView::Grip) grip;
                const auto [title, text] = c.spectrum.getHelpUnderMouse();
                all.push_back ({ title, text });
            }
        ui::SpectrumProbe::hoverSide (c.spectrum) = SpectrumView::noSide;
        ui::SpectrumProbe::hoverPart (c.spectrum) = SpectrumView::fadeRegion;

        auto& response = c.sensitivityPage.getView();
        for (int handle = 0; handle <= 3; ++handle)
            hover (response, handle == 0 ? juce::Point<float> (1.0f, 1.0f) : response.handlePosition (handle), all);
        auto& motion = c.timingPage.getView();
        for (const float autoTiming : { 0.0f, 1.0f })
        {
            set (ids::autotime, autoTiming);
            for (int y = 0; y < motion.getHeight(); y += 2)
                for (int x = 0; x < motion.getWidth(); x += 2)
                    hover (motion, { (float) x, (float) y }, all);
        }

        auto& tabs = c.tabs;
        for (const int open : { -1, 0 })
        {
            tabs.setSelected (open, false);
            for (int i = 0; i <= ui::pageNames().size(); ++i)
                hover (tabs, tabs.getTabBounds (i).getCentre(), all);
        }
        return all;
    }
};

TEST_F (StatusHelp, everyHelpTextAndNoticeOfTheEditorReadsWholeInTheStrip)
{
    ScopedTemporaryHome home;
    openEditor();
    auto all = everyHelpText();

    // The header's notices, with a long preset name in the first, and the one for a settings
    // file that cannot be written (its folder's place taken by a file).
    auto& c = content();
    processor.presets.currentName = "Dialogue over a dense music bed late at night in the rain";
    const auto menu = ui::buildPresetMenu ({}, processor.presets.currentName, true);
    for (const int item : { ui::startLikeThisItem, ui::startWithDefaultItem })
    {
        c.header.presetMenuResult (menu, item);
        takeStrip (all);
    }
    const auto folder = startFilePath().getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    c.header.presetMenuResult (menu, ui::startLikeThisItem);
    takeStrip (all);
    EXPECT_TRUE (c.statusText.startsWith ("couldn't be changed")) << c.statusText;

    const auto area = c.helpArea();
    ASSERT_GT (area.getWidth(), 700.0f);
    const HelpPair* longest = nullptr;
    int twoLines = 0;
    for (const auto& pair : all)
    {
        SCOPED_TRACE (pair.title + " | " + pair.text);
        const auto fitted = ui::layoutHelpLine (pair.title, pair.text, area, 13.925781f, ui::Palette::text, ui::Palette::textMuted);
        const auto& layout = fitted.layout;
        EXPECT_FALSE (fitted.cut);
        EXPECT_GE (fitted.fontHeight, ui::helpLineSmallest);
        EXPECT_LE (layout.getNumLines(), 2);
        EXPECT_LE (layout.getHeight(), area.getHeight() + 0.01f);
        // Every character laid out: the last line ends where the text does.
        const auto shown = pair.title.isEmpty() || pair.text.isEmpty() ? pair.title + pair.text : pair.title + "   " + pair.text;
        ASSERT_GT (layout.getNumLines(), 0);
        EXPECT_EQ (layout.getLine (layout.getNumLines() - 1).stringRange.getEnd(), shown.length());
        if (layout.getNumLines() == 2)
        {
            ++twoLines;
            if (longest == nullptr || shown.length() > longest->title.length() + longest->text.length() + 3)
                longest = &pair;
        }
    }
    EXPECT_GT (all.size(), 100u) << "the collection reached the whole editor";
    ASSERT_NE (longest, nullptr) << "some help needs two lines";

    // The longest on the strip at scale 1 and 2: two rows of text, inside the strip, none below.
    c.statusTitle = longest->title;
    c.statusText = longest->text;
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto strip = c.createComponentSnapshot ({ 0, 690, 1120, 30 }, true, scale); // under the tab bar
        writeTestPicture (strip, "status-strip-two-lines-x" + juce::String ((int) scale));
        int top = strip.getHeight(), bottom = -1;
        for (int y = 0; y < strip.getHeight(); ++y)
            for (int x = (int) (area.getX() * scale); x < (int) (area.getRight() * scale); ++x)
                if (strip.getPixelAt (x, y).getBrightness() > 0.3f)
                    top = std::min (top, y), bottom = std::max (bottom, y);
        EXPECT_GE (top, (int) (2.0f * scale)) << "nothing above the strip's top (692)";
        EXPECT_LT (bottom, (int) (26.0f * scale)) << "nothing below its bottom (716)";
        EXPECT_GT (bottom - top, (int) (14.0f * scale)) << "two rows";
    }
}
} // namespace
} // namespace velmor::testing
