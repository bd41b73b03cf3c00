/*
 * Wraps a borrowed component in a visible parent and gives that parent a peer without a native
 * window. The constructor places the content and then goes on the desktop, which makes JUCE ask
 * createNewPeer for the peer. The peer remembers only its bounds, which serve the coordinate
 * conversions and hit tests; its other overrides do nothing or return fixed answers. The
 * destructor lets go of the content before it gives up the peer.
 */
#pragma once
// A top-level component that counts as showing on screen without a display: it goes on the
// desktop through a window peer of its own that draws nothing, so the components inside it
// report isShowing() as they would in an open editor window.
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::testing
{
class ScreenStandIn : public juce::Component
{
public:
    explicit ScreenStandIn (juce::Component& content)
    {
        // Joining the content's area with the same size at the origin lets the content keep its
        // position and still fit. Bounds of (36, 446, 840, 214) give a parent of (0, 0, 876, 660).
        setBounds (content.getBounds().withPosition (0, 0).getUnion (content.getBounds()));
        addAndMakeVisible (content);
        setVisible (true);
        // This calls the virtual createNewPeer from the constructor, so an override in a class
        // derived from this one would not be reached.
        addToDesktop (0);
    }

    ~ScreenStandIn() override
    {
        removeAllChildren(); // the content is only borrowed
        removeFromDesktop();
    }

    // The component owns the returned peer and deletes it when it leaves the desktop.
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& c, int styleFlags) : juce::ComponentPeer (c, styleFlags), bounds (c.getBounds()) {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        // The point is relative to the peer, so the position is taken off the bounds first.
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software" }; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        juce::Rectangle<int> bounds;
    };
};
} // namespace velmor::testing
