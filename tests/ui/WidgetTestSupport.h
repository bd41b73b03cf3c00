#pragma once
// Helpers for the widget tests: a parameter tree, a gesture counter, synthesized mouse events,
// a repaint counter and pictures written into the build tree.
#include "tests/processor/ParameterTree.h"
#include "ui/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace velmor::testing
{
/** Counts change gestures and value changes of one parameter, as a host sees them. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

/** A mouse event on c at pos, from the main mouse source. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 juce::Point<float> downPos = {}, int clicks = 1, bool dragged = false)
{
    static juce::int64 clock = 1000000; // distinct event times: the slider ignores a repeated wheel time
    const juce::Time now (clock += 10);
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, downPos, now, clicks, dragged };
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

/** A vertical wheel step. */
inline juce::MouseWheelDetails wheelStep (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

/** Counts the repaints a component asks for (it must be visible): an image cache that the
    component owns and that only counts. stopCountingRepaints removes it before a picture. */
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (std::shared_ptr<int> c) : count (std::move (c)) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++*count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++*count; return true; }
    void releaseResources() override {}
    std::shared_ptr<int> count;
};

/** The number of repaints c asks for from now on. */
inline std::shared_ptr<int> countRepaints (juce::Component& c)
{
    auto count = std::make_shared<int> (0);
    c.setCachedComponentImage (new RepaintCounter (count)); // owned by c
    *count = 0; // setting the image repaints once
    return count;
}

inline void stopCountingRepaints (juce::Component& c)
{
    c.setCachedComponentImage (nullptr);
}

/** Where the tests' pictures go: tests/ui/pictures beside the test program. */
inline juce::File pictureFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getChildFile ("ui").getChildFile ("pictures");
    folder.createDirectory();
    return folder;
}

/** The component drawn at scale over an opaque background, written as <name>.png. */
inline juce::Image takePicture (juce::Component& c, const juce::String& name, float scale = 1.0f,
                                juce::Colour background = ui::Palette::background)
{
    const auto snapshot = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    juce::Image picture (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    {
        juce::Graphics g (picture);
        g.fillAll (background);
        g.drawImageAt (snapshot, 0, 0);
    }
    auto file = pictureFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return picture;
}

/** Channel distance between two colours (largest of a, r, g, b). */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

/** src drawn over an opaque dst, as the renderer composes it (to within rounding). */
inline juce::Colour over (juce::Colour dst, juce::Colour src)
{
    return dst.overlaidWith (src);
}

/** Runs the message loop for ms, so that posted messages arrive. */
inline void runMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace velmor::testing
