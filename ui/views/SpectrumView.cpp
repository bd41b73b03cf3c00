// The spectrum view's model: the smoothing of the engine's display, the repaint decision, the
// throttled incremental update and the coordinate maps. The layers and the renderer are in
// SpectrumLayers.cpp and SpectrumPicture.cpp.
#include "ui/views/SpectrumView.h"

#include "processor/Parameters.h"
#include "processor/PresetManager.h"
#include "processor/VelmorProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmor::ui
{
namespace
{
// An xor and a multiplication by an odd number can both be undone modulo 2^64, so two runs that
// differ in just one mixed value always end in different hashes. The order of the calls matters.
void mix (std::uint64_t& h, std::uint64_t v) noexcept { h = (h ^ v) * fnvPrime; }

// Gives the exact bit pattern, so even the smallest change of a parameter changes the hash; memcpy
// is the well-defined way to reinterpret a float.
std::uint32_t bitsOf (float v) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

/** A display value the engine wrote, with a non-finite one replaced by fallback. */
float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

/** Seconds on the one clock both ends of a cost measurement read. */
double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

/** The smoothed cost rule: the first measurement stands, later ones move it by 0.15. */
void smoothCost (double& cost, double x) noexcept
{
    // A cost of 0 means nothing has been measured yet. Afterwards a cost of 4 ms and a measurement
    // of 10 ms give 4 + 0.15 x 6 = 4.9 ms, so one slow frame hardly moves the throttle.
    cost = cost <= 0.0 ? x : cost + 0.15 * (x - cost);
}

// The constructor walks this list and hashedParameters with one index, so both must keep the same
// length.
constexpr const char* hashedIds[11] { ids::stereo,  ids::listen,  ids::bypass,   ids::link,
                                      ids::linkrole, ids::focuslo, ids::focushi, ids::edgelo,
                                      ids::edgehi,  ids::smoothlo, ids::smoothhi };
} // namespace

//==============================================================================
SpectrumView::SpectrumView (VelmorProcessor& p)
    : SpectrumView (Sources { p.parameters, p.engine.display, p.sendersHeard, p.receiversFed,
                              p.keyMirrorsInput, &p.presets })
{
    // The delegated constructor has finished by now, so buildControls ran while processor was
    // still null.
    processor = &p;
}

// Sources holds references, so the tree, the display and the atomics must outlive the view.
SpectrumView::SpectrumView (const Sources& s) : sources (s)
{
    setName ("Spectrum");
    setOpaque (true);
    setWantsKeyboardFocus (false);

    auto& tree = sources.parameters;
    focusLo = tree.getParameter (ids::focuslo);
    focusHi = tree.getParameter (ids::focushi);
    edgeLo = tree.getParameter (ids::edgelo);
    edgeHi = tree.getParameter (ids::edgehi);
    smoothLo = tree.getParameter (ids::smoothlo);
    smoothHi = tree.getParameter (ids::smoothhi);
    stereo = tree.getParameter (ids::stereo);
    // An unknown id yields a null pointer here, which parameterHash takes as 0.
    for (size_t i = 0; i < hashedParameters.size(); ++i)
        hashedParameters[i] = tree.getRawParameterValue (hashedIds[i]);
    jassert (focusLo != nullptr && focusHi != nullptr && edgeLo != nullptr && edgeHi != nullptr
             && smoothLo != nullptr && smoothHi != nullptr && stereo != nullptr);

    // Levels start below the -100 dB that parameterHash takes as a present key, so no key counts
    // as present before the first advance.
    std::fill (std::begin (shownMusicDb), std::end (shownMusicDb), -140.0f);
    std::fill (std::begin (shownKeyDb), std::end (shownKeyDb), -140.0f);
    std::fill (std::begin (shownKeyWeight), std::end (shownKeyWeight), 1.0f);
    buildControls();
}

SpectrumView::~SpectrumView() = default;

//==============================================================================
void SpectrumView::advance (double dt)
{
    const auto& display = sources.display;
    // The lower bound keeps bandCount - 1 a valid index, and the upper one keeps the loops over
    // bandCount inside the arrays.
    bandCount = juce::jlimit (8, dsp::kBandCount, display.activeBandCount.load (std::memory_order_relaxed));

    // The form 1 - exp (-dt / time constant) makes the motion independent of the frame rate and
    // never overshoots the target. At dt = 1/60 s a level covers about 43 % of the way up (30 ms)
    // but only 7 % of the way down (220 ms).
    const float rise = (float) (1.0 - std::exp (-dt / 0.03));
    const float fall = (float) (1.0 - std::exp (-dt / 0.22));
    const float cutRate = (float) (1.0 - std::exp (-dt / 0.016));
    const float weightRate = (float) (1.0 - std::exp (-dt / 0.06));

    const auto level = [rise, fall] (float& shown, float target)
    {
        shown += (target - shown) * (target > shown ? rise : fall);
    };

    float maxCut = 0.0f;
    // Bands past bandCount are smoothed too, towards silence and no cut, so they do not reappear
    // with stale levels when the count grows again.
    for (int i = 0; i < dsp::kBandCount; ++i)
    {
        float music = -150.0f, key = -150.0f, cut0 = 0.0f, cut1 = 0.0f, weight = 1.0f;
        if (i < bandCount)
        {
            // A torn or broken frame must not reach the picture's integer maths.
            music = finiteOr (display.musicLevelDb[i].load (std::memory_order_relaxed), -150.0f);
            key = finiteOr (display.keyLevelDb[i].load (std::memory_order_relaxed), -150.0f);
            cut0 = finiteOr (display.cutDb[0][i].load (std::memory_order_relaxed), 0.0f);
            cut1 = finiteOr (display.cutDb[1][i].load (std::memory_order_relaxed), 0.0f);
            weight = finiteOr (display.keyWeight[i].load (std::memory_order_relaxed), 0.0f);
        }
        // Each shown value feeds back into its next step, so a single NaN would stay for good;
        // that is why the targets above are made finite first.
        level (shownMusicDb[i], music);
        level (shownKeyDb[i], key);
        shownCutDb[0][i] += (cut0 - shownCutDb[0][i]) * cutRate;
        shownCutDb[1][i] += (cut1 - shownCutDb[1][i]) * cutRate;
        shownKeyWeight[i] += (weight - shownKeyWeight[i]) * weightRate;
        maxCut = std::max ({ maxCut, std::abs (shownCutDb[0][i]), std::abs (shownCutDb[1][i]) });
    }
    currentMaxCutDb = maxCut;

    // The picture still shows the previous step; paint composes it again unless updatePicture does
    // so first.
    pictureCurrent = false;
    updateGuidance();
    ++ticksSincePaint;
    deepestHoldSeconds += dt;

    // Peak hold: an equal cut also restarts the hold, so a steady cut never starts to fall.
    if (currentMaxCutDb >= shownDeepestCutDb)
    {
        shownDeepestCutDb = currentMaxCutDb;
        deepestHoldSeconds = 0.0;
    }
    else if (deepestHoldSeconds > 1.2)
    {
        // After 1.2 s the reading glides to the present cut. From 9 dB with 3 dB now, one step of
        // 1/60 s takes off about 15 % of the 6 dB and leaves 8.1 dB. The hold time is not reset
        // here, so the glide goes on until a cut reaches the reading again.
        shownDeepestCutDb += (currentMaxCutDb - shownDeepestCutDb) * (float) (1.0 - std::exp (-dt / 0.103));
    }
}

std::uint64_t SpectrumView::parameterHash() const
{
    std::uint64_t h = hashStart;
    for (auto* raw : hashedParameters)
        mix (h, bitsOf (raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f));

    bool keyPresent = false;
    // Only the presence of a key is hashed, not its level; hashing the moving levels would force a
    // full repaint at nearly every step.
    for (int i = 0; i < bandCount; ++i)
        keyPresent = keyPresent || shownKeyDb[i] > -100.0f;
    mix (h, keyPresent ? 1u : 0u);
    mix (h, (std::uint64_t) bandCount);
    mix (h, (std::uint64_t) (std::uint32_t) sources.sendersHeard.load (std::memory_order_relaxed));
    // Two flags share one value from 0 to 3, the mirror flag counting 2 and the connection 1.
    mix (h, (sources.keyMirrorsInput.load (std::memory_order_relaxed) ? 2u : 0u)
                + (sources.display.keyConnected.load (std::memory_order_relaxed) ? 1u : 0u));
    // The status line counts the receivers fed, and the guidance text names the loaded preset.
    mix (h, (std::uint64_t) (std::uint32_t) sources.receiversFed.load (std::memory_order_relaxed));
    // Held until the return, so the name cannot be replaced by another holder of the lock while it
    // is hashed.
    const auto lock = lockPresetServices();
    mix (h, sources.presets != nullptr ? (std::uint64_t) sources.presets->currentName.hashCode64() : 0u);
    return h;
}

void SpectrumView::storePaintedState()
{
    for (int i = 0; i < dsp::kBandCount; ++i)
    {
        // Bands past bandCount borrow the last active band's frequency, which keeps the index
        // passed to bandCentreHz in range.
        const float f = dsp::bandCentreHz (std::min (i, bandCount - 1));
        paintedState.musicY[i] = levelToY (shownMusicDb[i], f);
        paintedState.cutY[0][i] = levelToY (shownMusicDb[i] - shownCutDb[0][i], f);
        paintedState.cutY[1][i] = levelToY (shownMusicDb[i] - shownCutDb[1][i], f);
        paintedState.keyY[i] = levelToY (shownKeyDb[i], f);
        paintedState.keyWeight[i] = shownKeyWeight[i];
        paintedState.cutDb[i] = shownCutDb[0][i];
    }
    paintedHash = parameterHash();
    painted = true;
    ticksSincePaint = 0;
    // Kept in tenths of a dB, so 3.14 is stored as 31 and a change too small to alter the rounded
    // tenth causes no repaint.
    paintedDeepestTenths = juce::roundToInt (shownDeepestCutDb * 10.0f);
}

bool SpectrumView::needsRepaint() const
{
    // A hovered or dragged view is redrawn on every call. The hash comes after the cheap tests, so
    // its lock is taken only when they do not decide.
    if (! painted || mouseOver || dragSide != noSide || parameterHash() != paintedHash
        || juce::roundToInt (shownDeepestCutDb * 10.0f) != paintedDeepestTenths)
        return true;

    // The largest curve movement in view pixels since the last stored state, not since the last
    // step, so a slow drift adds up until it crosses a threshold.
    float m = 0.0f;
    for (int i = 0; i < bandCount; ++i)
    {
        const float f = dsp::bandCentreHz (i);
        const auto& p = paintedState;
        m = std::max ({ m, std::abs (levelToY (shownMusicDb[i], f) - p.musicY[i]),
                        std::abs (levelToY (shownMusicDb[i] - shownCutDb[0][i], f) - p.cutY[0][i]),
                        std::abs (levelToY (shownMusicDb[i] - shownCutDb[1][i], f) - p.cutY[1][i]),
                        std::abs (levelToY (shownKeyDb[i], f) - p.keyY[i]) });
        // Weight and cut can alter the picture without moving a curve; raising m to 0.5 puts such
        // a change in the slower class below.
        if (std::abs (shownKeyWeight[i] - p.keyWeight[i]) > 0.004f
            || std::abs (shownCutDb[0][i] - p.cutDb[i]) > 0.02f)
            m = std::max (m, 0.5f);
    }
    if (m > 1.5f)
        return true;
    // Movements above 0.2 and up to 1.5 pixels wait for the second advance after the last stored
    // state; smaller ones are left to add up.
    if (m > 0.2f)
        return ticksSincePaint > 1;
    return false;
}

double SpectrumView::nextUpdateInterval() const
{
    if (dragSide != noSide)
        return 0.0;
    // Spaces the updates so that drawing takes about 15 % of the time: 3 ms of paint and 1.5 ms of
    // update give 30 ms. From 10 ms of total cost on, the cap of 1/15 s applies and the share may
    // rise.
    return juce::jlimit (0.0, 1.0 / 15.0, (paintCostMs + updateCostMs) * 0.001 / 0.15);
}

void SpectrumView::updatePicture()
{
    const double t0 = nowMs();
    const auto h = parameterHash();
    dirtyAreas.clear();

    // Columns can be updated singly only if the cached layers and the overlays still hold.
    // Otherwise the whole view is scheduled, and paint composes the picture, measures the cost
    // and, given a full clip, stores the painted state.
    if (! painted || layerScale <= 0.0f || ! pictureImage.isValid() || mouseOver || dragSide != noSide
        || h != paintedHash || currentLayerKey (layerScale) != layerKey)
    {
        dirtyAreas = getLocalBounds();
        repaint();
        return;
    }

    juce::RectangleList<int> changed;
    // Composes into the image now, so the paint that follows only has to copy the dirty areas and
    // draw the overlays.
    renderPicture (changed, false);
    pictureCurrent = true;
    const auto local = getLocalBounds();
    for (const auto& r : changed)
    {
        // From image pixels to view units, then rounded outward: at scale 1.5 the columns 10 to 20
        // become 6.67 to 13.33 and repaint 6 to 14. Rounding inward would leave stale edges.
        const auto area = r.toFloat() / layerScale;
        dirtyAreas.add (area.getSmallestIntegerContainer().getIntersection (local));
    }

    // A new deepest-cut reading need not change any pixel column, so its strip at the legend is
    // added separately.
    if (juce::roundToInt (shownDeepestCutDb * 10.0f) != paintedDeepestTenths)
        dirtyAreas.add (juce::Rectangle<float> (legendBounds.getX() - 4.0f, legendBounds.getY() - 2.0f,
                                                std::max (legendBounds.getWidth() + 8.0f, 0.0f), 62.0f)
                            .getSmallestIntegerContainer());

    // Only the area is marked here; paint switches legendHaloShown itself.
    if (legendNeedsHalo() != legendHaloShown)
        dirtyAreas.add (legendHaloBounds().getSmallestIntegerContainer().getIntersection (local));

    for (const auto& r : dirtyAreas)
        repaint (r);
    // Must happen here, because paint stores the state only when its clip covers the whole view.
    storePaintedState();

    smoothCost (updateCostMs, nowMs() - t0);
}

void SpectrumView::setBackdrop (Backdrop* newBackdrop, juce::Point<float> offset)
{
    backdrop = newBackdrop;
    backdropOffset = offset;
    // Dropping the layer and its key makes the next updatePicture see a different key and take the
    // full repaint.
    backgroundLayer = {};
    layerKey = {};
    repaint();
}

//==============================================================================
float SpectrumView::frequencyToX (float hz) const noexcept
{
    // The plot's width spans ten octaves from 20 Hz, so 640 Hz, five octaves up, lies in the
    // middle. Frequencies outside the range map outside the plot; the floor of 1 Hz keeps the
    // logarithm finite.
    return plotBounds.getX() + plotBounds.getWidth() * std::log2 (std::max (hz, 1.0f) / 20.0f) / 10.0f;
}

float SpectrumView::xToFrequency (float x) const noexcept
{
    // The inverse of frequencyToX for a plot at least one pixel wide; the lower bound on the width
    // avoids a division by zero.
    return 20.0f * std::exp2 (10.0f * (x - plotBounds.getX()) / std::max (plotBounds.getWidth(), 1.0f));
}

float SpectrumView::levelToY (float db, float hz) const noexcept
{
    // At 2 kHz the tilt lifts -40 dB to -37 dB, which lies 27 / 84 = 0.32 down the plot. The clamp
    // lets curves run slightly past both edges, and changes beyond it count as no movement in
    // needsRepaint.
    const float t = juce::jlimit (-0.05f, 1.03f, (-10.0f - (db + 3.0f * std::log2 (hz / 1000.0f))) / 84.0f);
    return plotBounds.getY() + plotBounds.getHeight() * t;
}

//==============================================================================
juce::Rectangle<float> SpectrumView::legendHaloBounds() const noexcept
{
    return { legendBounds.getX() - 130.0f, legendBounds.getY() - 60.0f, 400.0f, 200.0f };
}

bool SpectrumView::legendNeedsHalo() const
{
    // The sizes are cast to int before the subtraction, so an empty curve gives -1 and the loop
    // does not run.
    const int end = std::min ({ (int) ((legendBounds.getRight() + 60.0f) * layerScale),
                                (int) musicColumnY.size() - 1, (int) keyColumnY.size() - 1 });
    const float below = (legendBounds.getBottom() + 24.0f) * layerScale;
    // Samples every fourth column in image pixels. A column without a curve holds NaN, which
    // compares false and so never asks for the halo.
    for (int c = 0; c <= end; c += 4)
        if (musicColumnY[(size_t) c] < below || keyColumnY[(size_t) c] < below)
            return true;
    return false;
}

bool SpectrumView::isActiveSide (Side side) const noexcept
{
    // The first test is needed because hoverSide, dragSide and pinnedSide hold noSide when idle
    // and would match it.
    return side != noSide && (side == hoverSide || side == dragSide || side == pinnedSide);
}

//==============================================================================
void SpectrumView::paint (juce::Graphics& g)
{
    const double t0 = nowMs();
    const auto clip = g.getClipBounds();
    const float s = juce::jlimit (0.5f, 6.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    const bool rebuilt = updateLayers (s);
    if (rebuilt || ! pictureCurrent)
    {
        juce::RectangleList<int> changed;
        renderPicture (changed, rebuilt);
        pictureCurrent = true;
        if (! rebuilt)
        {
            for (const auto& r : changed)
            {
                const auto area = juce::Rectangle<int>::leftTopRightBottom (
                    (int) std::floor ((float) r.getX() / s), (int) std::floor ((float) r.getY() / s),
                    (int) std::ceil ((float) r.getRight() / s), (int) std::ceil ((float) r.getBottom() / s))
                    .getIntersection (getLocalBounds());
                // Changed areas reaching beyond this clip need a paint of their own; that one
                // finds pictureCurrent set and does not compose again unless advance ran in
                // between.
                if (! area.isEmpty() && ! clip.contains (area))
                    repaint (area);
            }
        }
    }

    if (! clip.isEmpty())
    {
        const int w = pictureImage.getWidth(), h = pictureImage.getHeight();
        // The copied part gets one spare pixel on each side against rounding gaps: a clip from 10
        // to 30 at scale 2 covers pixels 20 to 59 and copies 19 to 60, within the image's limits.
        const int x0 = std::max (juce::roundToInt ((float) clip.getX() * s) - 1, 0);
        const int y0 = std::max (juce::roundToInt ((float) clip.getY() * s) - 1, 0);
        const int x1 = std::min (w, juce::roundToInt ((float) clip.getX() * s) - 1 + juce::roundToInt ((float) clip.getWidth() * s) + 2);
        const int y1 = std::min (h, juce::roundToInt ((float) clip.getY() * s) - 1 + juce::roundToInt ((float) clip.getHeight() * s) + 2);
        if (x1 > x0 && y1 > y0)
        {
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            // The clipped image shares the picture's pixels. Scaling by 1 / s and shifting by x0 /
            // s puts each image pixel back on its own physical pixel, so no smoothing is wanted.
            g.drawImageTransformed (pictureImage.getClippedImage ({ x0, y0, x1 - x0, y1 - y0 }),
                                    juce::AffineTransform::scale (1.0f / s).translated ((float) x0 / s, (float) y0 / s));
        }
    }

    const bool full = clip.getWidth() >= getWidth() - 2 && clip.getHeight() >= getHeight() - 2;

    // The legend's halo is drawn by the overlay; a change of whether it shows is scheduled here.
    const bool halo = legendNeedsHalo();
    if (halo != legendHaloShown)
    {
        legendHaloShown = halo;
        if (! full)
            repaint (legendHaloBounds().getSmallestIntegerContainer());
    }

    paintOverlays (g, clip, s, full);

    // After a partial paint the rest of the view may still show older curves, so recording the
    // present state would hide that difference from needsRepaint.
    if (full)
        storePaintedState();

    smoothCost (paintCostMs, nowMs() - t0);
}

void SpectrumView::resized()
{
    // Leaves 14 pixels above the plot and 24 below: a view 400 high gets a plot from 14 to 376.
    // The minimum height of 40 keeps the plot from collapsing in a tiny view.
    plotBounds = { 0.0f, 14.0f, (float) getWidth(), (float) std::max (getHeight() - 38, 40) };
    legendBounds = { 32.0f, 20.0f, 220.0f, 88.0f };
    const int w = juce::roundToInt (listenSelector.preferredWidth());
    listenSelector.setBounds (getWidth() - w - 30, 21, w, 30);
    backgroundLayer = {};
}
} // namespace velmor::ui
