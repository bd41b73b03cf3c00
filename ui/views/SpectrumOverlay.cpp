// What the spectrum view draws over its picture: the legend's halo, the limit handles with
// their value labels, the legend with the deepest cut, the fade detail of the active side
// with its bubble, and the hover readout. Overlays that lie outside a partial repaint's clip
// are skipped, so the picture's small dirty rectangles stay cheap.
#include "ui/views/SpectrumView.h"

#include "engine/Curves.h"
#include "processor/ParameterText.h"
#include "ui/DrawingKit.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
// Fully opaque, so the limit handles and the fade markers cover whatever line or curve runs
// beneath them.
const juce::Colour handleFill { 0xff05070cu };

float textWidth (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text); }

// The three fonts below are built in one place because the same font must measure a text and draw
// it. The bubble and caption boxes are sized from these widths, so a font changed at one end would
// no longer fit its box.
juce::Font captionFont() { return makeFont (fontHeight::size10_5, regular); }
juce::Font bubbleTitleFont() { return makeFont (fontHeight::size11_5, medium, 0.0f, true); }
juce::Font bubbleDetailFont() { return makeFont (fontHeight::size11_5, regular, 0.0f, true); }

/** The legend's halo: a dark disc, strongest at its middle, dithered, premultiplied. */
juce::Image makeHaloImage (float s)
{
    // The halo covers 400 x 200 view units, so its bitmap is that size times the scale, rounded
    // up: a scale of 1.5 gives 600 x 300 pixels.
    const int w = (int) std::ceil (400.0f * s), h = (int) std::ceil (200.0f * s);
    juce::Image image (juce::Image::ARGB, w, h, true);
    const auto& noise = getNoiseTile();
    const auto bg = Palette::background;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
        {
            // The pixel's centre is taken back to view units and then to -1..1 across the halo.
            // Dividing by 200 across and 100 down makes d an elliptical distance: 0 at the middle
            // and 1 on the rim.
            const float x = (((float) j + 0.5f) / s - 200.0f) / 200.0f;
            const float y = (((float) i + 0.5f) / s - 100.0f) / 100.0f;
            const float d = std::sqrt (x * x + y * y);
            // Pixels outside the ellipse keep the transparent value the image was cleared to, and
            // get no noise.
            if (d >= 1.0f)
                continue;
            // Two straight pieces that meet at d = 0.5, where both give 0.5: opacity falls gently
            // from 0.7 at the middle to 0.5, then faster to 0 at the rim, so no edge shows.
            const float a = d < 0.5f ? 0.7f - 0.4f * d : 1.0f - d;
            const float n = noise[(size_t) (i % 64)][(size_t) (j % 64)];
            // The cast drops the fraction, so adding noise before it breaks up the steps between
            // levels. All four channels share one noise value: as no colour channel exceeds 255,
            // none can end up above the alpha channel, which premultiplied pixels require.
            const auto channel = [a, n] (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) (a * v + n)); };
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (j, i));
            p->setARGB (channel (255.0f), channel (bg.getRed()), channel (bg.getGreen()), channel (bg.getBlue()));
        }
    return image;
}

/** A card's text row: left part centred left, right part centred right. */
void drawRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::Font& font, const juce::String& text,
              juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, row, justification, false);
}
} // namespace

//==============================================================================
void SpectrumView::paintOverlays (juce::Graphics& g, juce::Rectangle<int> clip, float s, bool full)
{
    const auto clipF = clip.toFloat();

    if (legendHaloShown && clipF.intersects (legendHaloBounds()))
    {
        // The bitmap depends on nothing but the scale here, so it is kept between paints and
        // rebuilt when the scale differs, for instance after a move to another display.
        if (! haloImage.isValid() || std::abs (haloScale - s) > 0.0001f)
        {
            haloImage = makeHaloImage (s);
            haloScale = s;
        }
        const auto at = legendHaloBounds().getPosition();
        // The bitmap is s times larger than its place in the view, so it is shrunk by 1/s first
        // and moved afterwards. In the other order the offset would be shrunk too.
        g.drawImageTransformed (haloImage, juce::AffineTransform::scale (1.0f / s).translated (at.x, at.y));
    }

    // A full repaint or an active side draws the handles without testing their places. Otherwise
    // one touched handle or label is enough, since drawLimitHandles draws both sides together.
    bool handlesTouched = full || activeSide() != noSide;
    for (const auto side : { lowSide, highSide })
    {
        if (handlesTouched)
            break;
        const auto h = limitHandlePosition (side);
        // The box reaches 13 units from the handle's centre, one more than the 12-unit disc behind
        // an active handle. The label bounds are those stored by the last drawLimitHandles call.
        handlesTouched = clipF.intersects (juce::Rectangle<float> { h.x - 13.0f, h.y - 13.0f, 26.0f, 26.0f })
                      || clipF.intersects (valueLabelBounds[side - 1].expanded (3.0f));
    }
    if (handlesTouched)
        drawLimitHandles (g);

    if (clipF.intersects (legendBounds.expanded (8.0f)))
        drawLegend (g);

    drawStatusLine (g);

    const Side side = activeSide();
    if (side != noSide)
        drawFadeDetail (g, side);

    drawGuidanceCard (g);
    // The bubble of the limit in hand is read over everything, the card included.
    if (side != noSide)
        drawFadeBubble (g, side);
    // Drawn last so that it lies over the rest. It decides for itself whether to appear, and
    // returns at once while a limit's part is hovered or dragged.
    drawHoverReadout (g);
}

//==============================================================================
void SpectrumView::drawLimitHandles (juce::Graphics& g)
{
    // The lines come first so that the handles are painted over them.
    drawLimitLines (g, true);

    const auto font = makeFont (fontHeight::size10_5, medium, 0.0f, true);
    const auto& plot = plotBounds;
    // Label boxes and texts are gathered for both sides before either is drawn, because the
    // overlap test below needs the pair. Side minus one is the index: 0 for low, 1 for high.
    juce::Rectangle<float> labels[2];
    float labelAlpha[2] {};
    juce::String texts[2];
    float handleX[2] {};

    for (const auto side : { lowSide, highSide })
    {
        const float limit = getRealValue (*parameterOf (side, limitLine));
        // The margins let a limit that is very near its end count as resting there. Such a handle
        // and its label are dimmed, unless the side is active, which takes precedence.
        const bool atStop = side == lowSide ? limit <= 20.5f : limit >= 20400.0f;
        const bool active = isActiveSide (side);
        const auto h = limitHandlePosition (side);
        handleX[side - 1] = h.x;

        if (active)
        {
            g.setColour (Palette::text.withAlpha ((juce::uint8) 0x1a));
            g.fillEllipse (h.x - 12.0f, h.y - 12.0f, 24.0f, 24.0f);
        }
        g.setColour (handleFill);
        g.fillEllipse (h.x - 5.0f, h.y - 5.0f, 10.0f, 10.0f);
        g.setColour (Palette::text.withAlpha (active ? 1.0f : (atStop ? 0.3f : 0.85f)));
        g.drawEllipse (h.x - 5.0f, h.y - 5.0f, 10.0f, 10.0f, 1.4f);

        texts[side - 1] = formatFrequency (limit);
        const float width = textWidth (font, texts[side - 1]) + 2.0f;
        // By default both labels sit between the handles, 12 units from the handle's centre: the
        // low one to its right, the high one to its left.
        const float left = side == lowSide ? h.x + 12.0f : h.x - 12.0f - width;
        labels[side - 1] = { left, h.y - 7.0f, width, 14.0f };
        labelAlpha[side - 1] = active ? 1.0f : (atStop ? 0.45f : 0.95f);
    }

    // Limits close together: the labels go to the outer sides of their handles.
    if (labels[0].expanded (6.0f).intersects (labels[1]))
    {
        // With handles at 300 and 380 and labels 40 wide, the labels span 312..352 and 328..368
        // and collide, so they move to 248..288 and 392..432. Labels at clearly different heights
        // do not intersect and stay inside.
        labels[0].setX (handleX[0] - 12.0f - labels[0].getWidth());
        labels[1].setX (handleX[1] + 12.0f);
    }

    // The editor's property is compared with the array index, 0 or 1, and not with a Side value.
    // Without an editor, -1 matches neither label.
    const int editing = valueEditor != nullptr ? (int) valueEditor->getProperties()["side"] : -1;
    g.setFont (font);
    for (int i = 0; i < 2; ++i)
    {
        auto& r = labels[i];
        // This runs after the overlap step, because moving a label outwards can push it past the
        // plot's edge. Four units of margin are kept.
        if (r.getX() < plot.getX() + 4.0f)
            r.setX (plot.getX() + 4.0f);
        else if (r.getRight() > plot.getRight() - 4.0f)
            r.setX (plot.getRight() - 4.0f - r.getWidth());
        // Stored before the skip below, so the bounds stay current even for the label whose text
        // is hidden behind the open editor. paintOverlays reads them for its clip test.
        valueLabelBounds[i] = r;

        if (i == editing)
            continue;
        g.setColour (isActiveSide (i == 0 ? lowSide : highSide) ? Palette::text : Palette::textMuted.withAlpha (labelAlpha[i]));
        g.drawText (texts[i], r, juce::Justification::centredLeft, false);
    }
}

//==============================================================================
void SpectrumView::drawLegend (juce::Graphics& g)
{
    const auto b = legendBounds;
    drawCapsText (g, "Deepest cut", b.withHeight (std::min (b.getHeight(), 14.0f)), juce::Justification::centredLeft,
                  Palette::textDim, fontHeight::size9_5);

    // A cut of up to 0.05 dB is shown as a muted 0.0, which avoids a minus sign in front of a
    // number that rounds to zero.
    const bool cutting = shownDeepestCutDb > 0.05f;
    const auto number = cutting ? minusSign() + juce::String (shownDeepestCutDb, 1) : juce::String ("0.0");
    const auto numberFont = makeFont (fontHeight::size34, light, -0.01f, true);
    const int x = juce::roundToInt (b.getX() - 1.0f);
    const int baseline = juce::roundToInt (b.getY() + 14.0f + 38.0f);
    g.setFont (numberFont);
    g.setColour (cutting ? Palette::text : Palette::textMuted);
    g.drawSingleLineText (number, x, baseline);

    const auto unitFont = makeFont (fontHeight::size13, regular);
    g.setFont (unitFont);
    g.setColour (Palette::textMuted);
    // The unit shares the number's baseline and starts 4 units after its measured width, so it
    // moves as the number gains or loses digits.
    g.drawSingleLineText ("dB", x + juce::roundToInt (textWidth (numberFont, number) + 4.0f), baseline);

    auto row = juce::Rectangle<float> (b.getX(), b.getY() + 68.0f, b.getWidth(), std::min (b.getHeight() - 68.0f, 14.0f));
    // This font must be set before the swatches: drawLegendSwatch measures its text with the
    // context's current font. The row is passed by reference and shortened by each call, so the
    // call order is the order on screen.
    g.setFont (makeFont (fontHeight::size11, regular));
    drawLegendSwatch (g, row, 0, "Music");
    // A relaxed load is enough, as the count does no more than choose a caption and no other data
    // is read on the strength of it.
    drawLegendSwatch (g, row, 1, sources.sendersHeard.load (std::memory_order_relaxed) > 0 ? "Key and Link" : "Key");
    drawLegendSwatch (g, row, 2, "Room");
}

// Draws a small sample by kind (0 music, 1 key, otherwise room), then its text, and takes the
// space used off the row. A music text measuring 30 units uses 18 + 32 + 16 = 66.
void SpectrumView::drawLegendSwatch (juce::Graphics& g, juce::Rectangle<float>& row, int kind, const juce::String& text)
{
    const float x = row.getX(), c = row.getCentreY();
    float advance = 11.0f + 7.0f;
    if (kind == 1)
    {
        g.setGradientFill (juce::ColourGradient (frequencyColour (300.0f, 0.7f, 0.18f, 1.0f), x, c,
                                                 frequencyColour (3000.0f, 0.985f, 0.015f, 1.0f), x + 13.0f, c, false));
        g.fillRoundedRectangle (x, c - 0.75f, 13.0f, 1.5f, 0.75f);
        advance = 13.0f + 7.0f;
    }
    else if (kind == 0)
    {
        const juce::Rectangle<float> r { x, c - 3.5f, 11.0f, 7.0f };
        juce::ColourGradient across (fromOklch (bandColours (20.0f).base), x, c,
                                     fromOklch (bandColours (20.0f * std::exp2 (10.0f)).base), x + 11.0f, c, false);
        // The stops are evenly spaced in octaves, 2.5 apart: about 113, 640 and 3620 Hz between
        // the ends at 20 and 20480 Hz. The sample thus runs through the bands on a logarithmic
        // scale.
        for (int k = 1; k < 4; ++k)
            across.addColour (k / 4.0, fromOklch (bandColours (20.0f * std::exp2 (2.5f * (float) k)).base));
        g.setGradientFill (across);
        g.fillRoundedRectangle (r, 2.0f);
        // A second pass over the same shape darkens it towards the bottom, from clear to a little
        // over half background colour.
        g.setGradientFill (juce::ColourGradient::vertical (Palette::background.withAlpha ((juce::uint8) 0), r.getY() + 1.0f,
                                                           Palette::background.withAlpha ((juce::uint8) 0x8c), r.getY() + 7.0f));
        g.fillRoundedRectangle (r, 2.0f);
    }
    else
    {
        // 640 Hz is five octaves above 20 Hz, the middle of the range the music sample spans.
        const auto colours = bandColours (640.0f);
        g.setColour (fromOklch (colours.darker, 0.3f));
        g.fillRoundedRectangle (x, c - 3.5f, 11.0f, 7.0f, 2.0f);
        g.setColour (fromOklch (colours.lighter, 0.6f));
        g.fillRect (x + 1.5f, c - 3.5f, 8.0f, 1.0f);
        g.setColour (fromOklch (colours.pale));
        g.fillRoundedRectangle (x, c + 1.5f, 11.0f, 2.0f, 1.0f);
    }
    row.removeFromLeft (advance);

    const float width = textWidth (g.getCurrentFont(), text) + 2.0f;
    g.setColour (Palette::textMuted);
    g.drawText (text, row.removeFromLeft (width), juce::Justification::centredLeft, false);
    row.removeFromLeft (16.0f);
}

//==============================================================================
void SpectrumView::drawFadeDetail (juce::Graphics& g, Side side)
{
    const auto& plot = plotBounds;
    const float limit = getRealValue (*parameterOf (side, limitLine));
    const float xl = juce::jlimit (plot.getX(), plot.getRight(), frequencyToX (limit));
    const float xe = fadeEdgeX (side);
    const float top = plot.getY() + 26.0f, bottom = plot.getBottom() - 16.0f;
    const float width = getRealValue (*parameterOf (side, fadeWidthHandle));
    const float soft = getRealValue (*parameterOf (side, softnessHandle)) / 100.0f;
    // The same threshold as in fadeBubble, so the drawing turns into a plain vertical line exactly
    // when the text says there is a hard edge.
    const bool flat = width <= 0.02f;

    juce::Path curve;
    if (flat)
    {
        curve.startNewSubPath (xl, bottom);
        curve.lineTo (xl, top);
    }
    else
    {
        // 73 points run from the fade's edge (u = 0) to the limit (u = 1). The signed difference
        // xl - xe serves both sides: from 100 to 160 the middle point is at 130, from 500 to 440
        // it is at 470.
        for (int k = 0; k <= 72; ++k)
        {
            const float u = (float) k / 72.0f;
            const float w = dsp::softStep (u, soft); // the engine's own fade shape
            const juce::Point<float> q { xe + u * (xl - xe), bottom - w * (bottom - top) };
            if (k == 0)
                curve.startNewSubPath (q);
            else
                curve.lineTo (q);
        }
    }

    const auto gripActive = [this, side] (Grip grip)
    {
        return (hoverSide == side && hoverPart == grip) || (dragSide == side && dragPart == grip);
    };

    {
        juce::Graphics::ScopedSaveState saved (g);
        // Keeps the glow, markers and captions inside the plot. The saved state lifts this clip
        // again at the end of the block.
        g.reduceClipRegion (plot.toNearestInt());
        if (! flat)
        {
            // A copy is closed into an area, down to the bottom at the limit and back to the first
            // point. The open curve itself is still needed for the stroke.
            auto area = curve;
            area.lineTo (xl, bottom);
            area.closeSubPath();
            g.setGradientFill (juce::ColourGradient::vertical (Palette::accent.withAlpha ((juce::uint8) 0x1a), top,
                                                               Palette::accent.withAlpha ((juce::uint8) 0), bottom));
            g.fillPath (area);
        }
        const bool curveActive = gripActive (softnessCurve);
        const float strokeWidth = curveActive ? 1.8f : 1.4f;
        const auto colour = curveActive ? Palette::text : Palette::text.withAlpha ((juce::uint8) 0xd9);
        strokeGlowFill (g, curve, juce::FillType (colour), strokeWidth, (7.0f - strokeWidth) * 0.75f,
                        std::min ((curveActive ? 0.08f : 0.04f) * 2.4f, 1.0f), 6, true);

        const auto fadeHandle = fadeHandlePosition (side);
        drawHandleMarker (g, fadeHandle, true, gripActive (fadeWidthHandle));
        const auto softHandle = softnessHandlePosition (side);
        // With a hard edge there is no curve to shape, so the softness marker and its caption are
        // left out, while the fade marker stays and can be drawn out again.
        if (! flat)
            drawHandleMarker (g, softHandle, false, gripActive (softnessHandle));

        if (dragSide == noSide)
        {
            const auto font = captionFont();
            const float w = textWidth (font, "Fade") + 2.0f;
            // The inner maximum keeps the upper bound from falling below the lower one when the
            // plot is narrower than the caption, as jlimit expects its bounds in order.
            const float x = juce::jlimit (plot.getX() + 2.0f, std::max (plot.getX() + 2.0f, plot.getRight() - 2.0f - w),
                                          fadeHandle.x - w / 2.0f);
            g.setFont (font);
            g.setColour (Palette::textMuted);
            g.drawText ("Fade", juce::Rectangle<float> (x, fadeHandle.y - 22.0f - 6.0f, w, 12.0f),
                        juce::Justification::centred, false);
            if (! flat)
                drawHandleCaption (g, side, softHandle, softnessCaption);
        }
    }
}

//==============================================================================
SpectrumView::FadeBubble SpectrumView::fadeBubble (Side side) const
{
    const auto& plot = plotBounds;
    const float limit = getRealValue (*parameterOf (side, limitLine));
    const float xl = juce::jlimit (plot.getX(), plot.getRight(), frequencyToX (limit));
    const float width = getRealValue (*parameterOf (side, fadeWidthHandle));
    const float soft = getRealValue (*parameterOf (side, softnessHandle)) / 100.0f;

    FadeBubble b;
    b.title = side == lowSide ? "Low limit" : "High limit";
    b.value = formatFrequency (limit);
    b.detail = width <= 0.02f ? juce::String ("No fade: a hard edge")
                              : "Fades over " + formatParameterValue ("edgelo", width, true) + ", softness "
                                    + juce::String (juce::roundToInt (soft * 100.0f)) + " %";
    // The wider of the two rows sets the width. The four spaces reserve a gap between title and
    // value, which drawFadeBubble puts at opposite ends of one row. The 36 units cover its two
    // 15-unit insets and 6 to spare.
    const float bubbleWidth = std::max (textWidth (bubbleDetailFont(), b.detail),
                                        textWidth (bubbleTitleFont(), b.title + "    " + b.value)) + 36.0f;
    float left = side == lowSide ? xl + 16.0f : xl - 16.0f - bubbleWidth;
    // The bubble starts on the inner side of its limit and changes sides when it would leave the
    // plot. In a plot from 0 to 600, a 200-wide bubble for a low limit at 500 would end at 716, so
    // it goes to 284.
    if (left < plot.getX() + 4.0f)
        left = xl + 16.0f;
    if (left + bubbleWidth > plot.getRight() - 4.0f)
        left = xl - 16.0f - bubbleWidth;
    // If neither side has room, the bubble is held inside the plot and may cover the limit line.
    // The left margin wins when the plot is too narrow for both.
    left = left < plot.getX() + 4.0f ? plot.getX() + 4.0f : std::min (plot.getRight() - bubbleWidth - 4.0f, left);
    b.bounds = { left, plot.getY() + 102.0f, bubbleWidth, 54.0f };
    return b;
}

void SpectrumView::drawFadeBubble (juce::Graphics& g, Side side)
{
    // Which limit, where, and how it fades.
    const auto b = fadeBubble (side);
    const auto r = b.bounds;
    drawCard (g, r, 12.0f, 0.9f);
    const float innerX = r.getX() + 15.0f, innerW = r.getWidth() - 30.0f;
    drawRow (g, { innerX, r.getY() + 9.0f, innerW, 18.0f }, bubbleTitleFont(), b.title, Palette::textMuted,
             juce::Justification::centredLeft);
    drawRow (g, { innerX, r.getY() + 9.0f, innerW, 18.0f }, bubbleTitleFont(), b.value, Palette::text,
             juce::Justification::centredRight);
    drawRow (g, { innerX, r.getY() + 27.0f, innerW, 18.0f }, bubbleDetailFont(), b.detail, Palette::textMuted,
             juce::Justification::centredLeft);
}

void SpectrumView::drawHandleMarker (juce::Graphics& g, juce::Point<float> centre, bool diamond, bool active)
{
    if (active)
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0x24));
        g.fillEllipse (centre.x - 11.0f, centre.y - 11.0f, 22.0f, 22.0f);
    }
    const float r = active ? 5.5f : 4.6f;
    juce::Path marker;
    if (diamond)
    {
        // A diamond covers less area than a circle of the same radius, about 2 r² against 3.14 r².
        // The factor raises it to about 2.65 r², so the two markers look closer in size.
        const float d = r * 1.15f;
        marker.startNewSubPath (centre.x, centre.y - d);
        marker.lineTo (centre.x + d, centre.y);
        marker.lineTo (centre.x, centre.y + d);
        marker.lineTo (centre.x - d, centre.y);
        marker.closeSubPath();
    }
    else
    {
        marker.addEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    }
    g.setColour (handleFill);
    g.fillPath (marker);
    g.setColour (Palette::text);
    g.strokePath (marker, juce::PathStrokeType (1.4f));
}

juce::Rectangle<float> SpectrumView::handleCaptionBounds (Side side, juce::Point<float> handle, const juce::String& text) const
{
    const float w = textWidth (captionFont(), text) + 2.0f;
    const auto& plot = plotBounds;
    const float leftOf = handle.x - 12.0f - w, rightOf = handle.x + 12.0f;
    // Captions go to the outer side of the handle, opposite to where the value labels normally
    // sit, and change sides when they would pass the plot's edge. The new side is not tested
    // again.
    float x = side == lowSide ? leftOf : rightOf;
    if (side == lowSide && x < plot.getX() + 2.0f)
        x = rightOf;
    else if (side == highSide && x + w > plot.getRight() - 2.0f)
        x = leftOf;
    return { x, handle.y - 6.0f - 6.0f, w, 12.0f };
}

void SpectrumView::drawHandleCaption (juce::Graphics& g, Side side, juce::Point<float> handle, const juce::String& text)
{
    g.setFont (captionFont());
    g.setColour (Palette::textMuted);
    g.drawText (text, handleCaptionBounds (side, handle, text), juce::Justification::centred, false);
}

//==============================================================================
juce::StringArray SpectrumView::hoverReadoutLines (float f) const
{
    // Bands lie six to the octave from 20 Hz, so 640 Hz gives position 30. Raising the frequency
    // to at least 1 keeps zero and negative values out of the logarithm, and the limits keep the
    // position within the arrays.
    const float q = juce::jlimit (0.0f, (float) (bandCount - 1), 6.0f * std::log2 (std::max (f, 1.0f) / 20.0f));
    const int k = (int) std::floor (q);
    // At the last band both indices are the same, so the interpolation cannot read past the end.
    const int next = std::min (k + 1, bandCount - 1);
    const float t = q - (float) k;
    // Straight interpolation between neighbouring bands: position 30.25 takes three quarters of
    // band 30 and one quarter of band 31.
    const auto at = [k, next, t] (const float* values) { return values[k] + (values[next] - values[k]) * t; };
    const float level = at (shownKeyDb), weight = at (shownKeyWeight), cut = at (shownCutDb[0]);

    juce::String key = "Key ";
    if (level < -110.0f)
    {
        key << "silent";
    }
    else
    {
        key << (level < 0.0f ? minusSign() : juce::String()) << juce::roundToInt (std::abs (level)) << " dB";
        // The weight is the share of the key that counts: 0.8 reads as 20 % left out. Shares left
        // out of 5 % or less are not mentioned.
        if (weight < 0.95f)
            key << ", " << juce::roundToInt ((1.0f - weight) * 100.0f) << " % left out";
    }
    const auto music = std::abs (cut) < 0.05f ? juce::String ("Music untouched")
                                              : "Music down " + juce::String (std::abs (cut), 1) + " dB";
    // drawHoverReadout relies on there being three lines in this order, with the music line last.
    return { formatFrequency (f), key, music };
}

void SpectrumView::drawHoverReadout (juce::Graphics& g)
{
    const auto& plot = plotBounds;
    const auto m = lastMousePosition;
    if (! mouseOver || hoverSide != noSide || dragSide != noSide || ! plot.contains (m))
        return;

    g.setGradientFill (juce::ColourGradient::vertical (Palette::text.withAlpha ((juce::uint8) 0), plot.getY(),
                                                       Palette::text.withAlpha ((juce::uint8) 0x29), plot.getBottom()));
    g.fillRect (juce::Rectangle<float> (m.x - 0.5f, plot.getY(), 1.0f, plot.getHeight()));

    const float f = xToFrequency (m.x);
    const auto lines = hoverReadoutLines (f);
    const auto strong = makeFont (fontHeight::size11_5, medium, 0.0f, true);
    const auto plain = makeFont (fontHeight::size11_5, regular, 0.0f, true);
    // Each line is measured in the font it is drawn with below. As in the fade bubble, 36 units
    // cover the insets and a little slack.
    const float width = std::max ({ textWidth (strong, lines[0]), textWidth (plain, lines[1]), textWidth (plain, lines[2]) })
                      + 36.0f;
    float left = m.x + 16.0f;
    if (left + width > plot.getRight() - 8.0f)
        left = m.x - 16.0f - width;
    // The 72-unit card is centred on the pointer's height but kept 4 units below the plot's top
    // and 26 above its bottom. In a plot from 0 to 400 with the pointer at 390, the top is 302
    // instead of 354. In a very short plot the top margin wins.
    const float top = plot.getY() + 4.0f > m.y - 36.0f ? plot.getY() + 4.0f : std::min (plot.getBottom() - 98.0f, m.y - 36.0f);

    drawCard (g, { left, top, width, 72.0f }, 12.0f, 0.9f);
    // The colour of the last row depends on the wording from hoverReadoutLines, so a change to
    // that text must be made here as well.
    const bool cut = ! lines[2].startsWith ("Music untouched");
    const juce::Rectangle<float> row { left + 15.0f, top + 9.0f, width - 30.0f, 18.0f };
    drawRow (g, row, strong, lines[0], Palette::text, juce::Justification::centredLeft);
    drawRow (g, row.translated (0.0f, 18.0f), plain, lines[1], Palette::textBright.withAlpha ((juce::uint8) 0xe6),
             juce::Justification::centredLeft);
    drawRow (g, row.translated (0.0f, 36.0f), plain, lines[2], cut ? Palette::lilac : Palette::textMuted,
             juce::Justification::centredLeft);
}
} // namespace velmor::ui
