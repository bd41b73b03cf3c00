// Several editors in one process, as a host with two instances has them: both hold the one
// typeface set, the set outlives the first editor to close, and goes once the last has closed.
#include "processor/VelmorProcessor.h"
#include "tests/processor/PresetTestSupport.h"
#include "tests/ui/TestPictures.h"
#include "ui/Typefaces.h"
#include "ui/VelmorEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmor::testing
{
namespace
{
/** How much of the picture differs from the window's background: text and drawing. */
double drawnShare (const juce::Image& image)
{
    long drawn = 0, total = 0;
    const auto background = image.getPixelAt (2, image.getHeight() / 2);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3, ++total)
            drawn += image.getPixelAt (x, y) != background ? 1 : 0;
    return static_cast<double> (drawn) / static_cast<double> (total);
}

TEST (EditorInstances, twoEditorsShareOneTypefaceSetThatOutlivesTheFirstToClose)
{
    juce::ScopedJuceInitialiser_GUI framework;
    ScopedTemporaryHome home;
    std::weak_ptr<ui::Typefaces> set;
    {
        VelmorProcessor first, second;
        auto a = std::make_unique<VelmorEditor> (first);
        auto b = std::make_unique<VelmorEditor> (second);
        set = ui::Typefaces::getShared();
        const long bothOpen = set.use_count();

        a.reset();
        const long oneOpen = set.use_count();
        EXPECT_GT (oneOpen, 0);
        EXPECT_EQ (bothOpen, 2 * oneOpen) << "the two editors do not hold the same set";
        EXPECT_EQ (ui::Typefaces::getShared(), set.lock()) << "the second editor's set was replaced";

        // The second window still draws its text: its header's preset name in the set's faces.
        const auto picture = b->createComponentSnapshot ({ 400, 0, 320, 64 }, true, 1.0f);
        writeTestPicture (picture, "editor-instances-header-after-first-closed");
        EXPECT_GT (drawnShare (picture), 0.02);
    }
    EXPECT_TRUE (set.expired()) << "the set stayed after the last editor closed";
}
} // namespace
} // namespace velmor::testing
