/*
 * Gives tests direct references to the members of a spectrum view, with no copy and no setter in
 * between. Through them a test reads what advance, updatePicture or a paint left behind, or writes
 * a value that would otherwise take many steps to reach, and then asks needsRepaint, parameterHash
 * or nextUpdateInterval for the answer. The probe keeps no state of its own: what it returns
 * belongs to the view and is valid only while that view lives.
 */
#pragma once
// The spectrum view's state as its tests and benchmarks set and read it: one accessor per
// member, for a view or a const view.
#include "ui/views/SpectrumView.h"

namespace velmor::ui
{
// Because View is deduced, auto& becomes a const reference for a const view, and a write through
// it does not compile. Members are looked up when an accessor is instantiated, so one whose member
// was renamed still compiles until some test calls it.
struct SpectrumProbe
{
    template <typename View> static auto& listenSelector (View& v) { return v.listenSelector; }
    template <typename View> static auto& keyRoleButton (View& v) { return v.keyRoleButton; }
    template <typename View> static auto& musicRoleButton (View& v) { return v.musicRoleButton; }
    template <typename View> static auto& hostProfile (View& v) { return v.hostProfile; }
    template <typename View> static auto& plotBounds (View& v) { return v.plotBounds; }
    template <typename View> static auto& legendBounds (View& v) { return v.legendBounds; }
    // Indexed by band. A value written here lasts until the next advance, which moves it towards
    // the display's level again.
    template <typename View> static auto& shownMusicDb (View& v) { return v.shownMusicDb; }
    template <typename View> static auto& shownKeyDb (View& v) { return v.shownKeyDb; }
    // Takes two indices: first one of the two cut sets that the display also keeps, then the band.
    template <typename View> static auto& shownCutDb (View& v) { return v.shownCutDb; }
    template <typename View> static auto& shownKeyWeight (View& v) { return v.shownKeyWeight; }
    template <typename View> static auto& bandCount (View& v) { return v.bandCount; }
    template <typename View> static auto& currentMaxCutDb (View& v) { return v.currentMaxCutDb; }
    // Can stay above currentMaxCutDb for a while, since it holds a peak for about 1.2 s before it
    // falls.
    template <typename View> static auto& shownDeepestCutDb (View& v) { return v.shownDeepestCutDb; }
    template <typename View> static auto& painted (View& v) { return v.painted; }
    // A move of about one pixel waits until this reaches 2, so a test sets it to choose between
    // waiting and repainting.
    template <typename View> static auto& ticksSincePaint (View& v) { return v.ticksSincePaint; }
    template <typename View> static auto& paintCostMs (View& v) { return v.paintCostMs; }
    template <typename View> static auto& updateCostMs (View& v) { return v.updateCostMs; }
    // Filled by updatePicture: the view's whole bounds for a full repaint, empty when nothing
    // moved.
    template <typename View> static auto& dirtyAreas (View& v) { return v.dirtyAreas; }
    template <typename View> static auto& legendHaloShown (View& v) { return v.legendHaloShown; }
    template <typename View> static auto& backdrop (View& v) { return v.backdrop; }
    template <typename View> static auto& backdropOffset (View& v) { return v.backdropOffset; }
    template <typename View> static auto& backgroundLayer (View& v) { return v.backgroundLayer; }
    template <typename View> static auto& fadeWeights (View& v) { return v.fadeWeights; }
    template <typename View> static auto& rowFade (View& v) { return v.rowFade; }
    template <typename View> static auto& glowKernels (View& v) { return v.glowKernels; }
    template <typename View> static auto& noiseDither (View& v) { return v.noiseDither; }
    template <typename View> static auto& fillLayer (View& v) { return v.fillLayer; }
    template <typename View> static auto& pictureImage (View& v) { return v.pictureImage; }
    template <typename View> static auto& columnCache (View& v) { return v.columnCache; }
    template <typename View> static auto& rowBlend (View& v) { return v.rowBlend; }
    template <typename View> static auto& rowWeight (View& v) { return v.rowWeight; }
    template <typename View> static auto& layerScale (View& v) { return v.layerScale; }
    template <typename View> static auto& pictureCurrent (View& v) { return v.pictureCurrent; }
    template <typename View> static auto& musicColumnY (View& v) { return v.musicColumnY; }
    template <typename View> static auto& cutColumnY (View& v) { return v.cutColumnY; }
    template <typename View> static auto& keyColumnY (View& v) { return v.keyColumnY; }
    template <typename View> static auto& haloImage (View& v) { return v.haloImage; }
    template <typename View> static auto& haloScale (View& v) { return v.haloScale; }
    template <typename View> static auto& valueLabelBounds (View& v) { return v.valueLabelBounds; }
    template <typename View> static auto& valueEditor (View& v) { return v.valueEditor; }
    template <typename View> static auto& mouseOver (View& v) { return v.mouseOver; }
    template <typename View> static auto& hoverSide (View& v) { return v.hoverSide; }
    // With lowSide here, nextUpdateInterval returns 0 even when the measured costs would ask for a
    // wait.
    template <typename View> static auto& dragSide (View& v) { return v.dragSide; }
    template <typename View> static auto& pinnedSide (View& v) { return v.pinnedSide; }
    template <typename View> static auto& hoverPart (View& v) { return v.hoverPart; }
    template <typename View> static auto& dragPart (View& v) { return v.dragPart; }
    template <typename View> static auto& softnessGrabPosition (View& v) { return v.softnessGrabPosition; }
    template <typename View> static auto& shownGuidance (View& v) { return v.shownGuidance; }
    template <typename View> static auto& guidanceTextBounds (View& v) { return v.guidanceTextBounds; }
};
} // namespace velmor::ui
