/*
 * Handles input for the rotary control, keeps it bound to a host parameter and paints it in layers
 * from shadow to caption. Mouse and wheel events go to the rotary helpers. While the animation
 * runs, paint takes the pointer position from it, and otherwise from the slider's value. Typed
 * entry and the context menu answer through callbacks that lead back to finishValueEntry and
 * handleMenuChoice. Geometry comes from getScale, so painting, hit testing and the entry box stay
 * aligned at other sizes.
 */
#include "ui/ClarityRing.h"

#include "processor/ParameterText.h"
#include "ui/Colours.h"
#include "ui/DrawingKit.h"
#include "ui/RotaryControl.h"
#include "ui/RotaryDrawing.h"
#include "ui/ValueEntry.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
// Passed to both drag and wheel handling, so a change here alters the two together.
constexpr float fineFactor = 0.21333334f;
}

// Expects square bounds, since vertical offsets are taken from the width. The body gradient is
// radial, centred 0.38 of the width below the top and reaching its darkest colour 0.62 of the
// width from there, which makes the dial look lit from above.
void drawDialFace (juce::Graphics& g, juce::Rectangle<float> b, bool highlighted, float glow)
{
    juce::ColourGradient body (juce::Colour (highlighted ? 0xff1e2439u : 0xff1a2034u), b.getCentreX(), b.getY() + 0.38f * b.getWidth(),
                               juce::Colour (0xff070a12u), b.getCentreX(), b.getY() + 1.0f * b.getWidth(), true);
    body.addColour (0.7, juce::Colour (0xff0b0f1au));
    g.setGradientFill (body);
    g.fillEllipse (b);

    const auto glowColour = juce::Colour (0xff9691e1u);
    const float glowY = b.getY() + 0.62f * b.getWidth();
    // The glow sits below the centre and fades to nothing at 0.55 of the width. Filling the same
    // ellipse keeps it from spilling outside the dial.
    g.setGradientFill (juce::ColourGradient (glowColour.withAlpha (juce::jlimit (0.0f, 1.0f, glow)), b.getCentreX(), glowY,
                                             glowColour.withAlpha (0.0f), b.getCentreX(), glowY + 0.55f * b.getWidth(), true));
    g.fillEllipse (b);

    juce::ColourGradient rim (juce::Colours::white.withAlpha (41.0f / 255.0f), 0.0f, b.getY(),
                              juce::Colours::white.withAlpha (0.0f), 0.0f, b.getBottom(), false);
    rim.addColour (0.5, juce::Colours::white.withAlpha (8.0f / 255.0f));
    g.setGradientFill (rim);
    // Inset by half the line's thickness so the rim stays inside the bounds; the lower limit keeps
    // a tiny dial from getting a negative size.
    g.drawEllipse (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f), juce::jmax (b.getHeight() - 1.0f, 0.0f), 1.0f);
}

ClarityRing::ClarityRing()
{
    rotary::configure (*this, 320);
}

ClarityRing::~ClarityRing()
{
    // Destroys the editor while the ring's other members still exist. Declared first, it would
    // otherwise be the last of them to go.
    entryEditor.reset();
}

void ClarityRing::setParameter (juce::RangedAudioParameter& p, const juce::String& newTitle, const juce::String& newSuffix)
{
    if (parameter == &p && title == newTitle)
        return;

    // The old attachment goes before the new one is made, so the slider is not tied to two
    // parameters at once. The new one sets the slider's range and value while it is constructed,
    // so parameter must already point at p for overrides called during that time.
    attachment.reset();
    parameter = &p;
    title = newTitle;
    suffix = newSuffix;
    attachment = std::make_unique<juce::SliderParameterAttachment> (p, *this, nullptr);
    rotary::setResetValue (*this, p);
    setTitle (newTitle);
    repaint();
}

void ClarityRing::setCutLevel (float level, double dt)
{
    // A reading that is not a number (or a step that is not a time) must not stick in the
    // smoothed level: it would stay NaN for good.
    if (! std::isfinite (level) || ! std::isfinite (dt) || dt < 0.0)
        return;
    // Exponential smoothing with an 84 ms time constant, independent of the call rate: a 16 ms
    // step covers about 17 % of the remaining distance, an 84 ms step about 63 %. A long step
    // approaches the target without overshooting.
    cutLevel += (float) (1.0 - std::exp (-dt / 0.084)) * (juce::jlimit (0.0f, 1.0f, level) - cutLevel);
    // Compared with the level at the last repaint, not the previous call, so slow drift still adds
    // up to a repaint. The initial -1 makes the first valid reading repaint.
    if (std::abs (cutLevel - paintedCutLevel) > 0.06f)
    {
        paintedCutLevel = cutLevel;
        repaint();
    }
}

float ClarityRing::getScale() const noexcept
{
    // The smaller side decides, so the ring stays round: 330 x 440 gives 1.5.
    return (float) juce::jmin (getWidth(), getHeight()) / 220.0f;
}

juce::Rectangle<float> ClarityRing::getValueTextBounds() const
{
    const float s = getScale(), w = (float) getWidth(), h = (float) getHeight();
    return { w * 0.5f - 48.0f * s, h * 0.5f - 35.0f * s, 96.0f * s, 44.0f * s };
}

juce::Rectangle<int> ClarityRing::getValueEntryBounds() const
{
    const float s = getScale(), w = (float) getWidth(), h = (float) getHeight();
    return { juce::roundToInt (w * 0.5f - 50.0f * s), juce::roundToInt (h * 0.5f - 33.0f * s),
             juce::roundToInt (100.0f * s), juce::roundToInt (40.0f * s) };
}

juce::Rectangle<float> ClarityRing::getCaptionBounds() const
{
    const float s = getScale(), rd = getDialRadius();
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    // The strip is 16 units high at any scale because the caption's font does not shrink below 9.
    // At 220 x 220 it starts at y 125.
    return { cx - 0.8f * rd, cy + 23.0f * s - 8.0f, 1.6f * rd, 16.0f };
}

bool ClarityRing::hitTest (int x, int y)
{
    const juce::Point<float> c ((float) getWidth() * 0.5f, (float) getHeight() * 0.5f);
    // Just beyond the major ticks, which end at 86 units, so clicks in the corners fall through to
    // whatever lies behind.
    return c.getDistanceFrom ({ (float) x, (float) y }) <= 88.0f * getScale();
}

void ClarityRing::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);
    setMouseCursor (getValueTextBounds().contains (e.position) ? juce::MouseCursor::IBeamCursor
                                                               : juce::MouseCursor::NormalCursor);
}

void ClarityRing::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ClarityRing::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ClarityRing::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && parameter != nullptr)
    {
        // The menu's answer can arrive after the ring has been deleted; the safe pointer is then
        // null and the choice is dropped.
        rotary::showValueMenu (*this, title, [safe = juce::Component::SafePointer<ClarityRing> (this)] (int result)
                               {
                                   if (auto* ring = safe.getComponent())
                                       ring->handleMenuChoice (result);
                               });
        return;
    }

    rotary::press (*this, fineDrag, e);
}

void ClarityRing::mouseDrag (const juce::MouseEvent& e)
{
    rotary::drag (*this, fineDrag, e, fineFactor);
}

void ClarityRing::mouseUp (const juce::MouseEvent& e)
{
    rotary::release (*this, fineDrag, e);
}

void ClarityRing::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Uses the same area that shows the I-beam cursor. Elsewhere the base slider's own
    // double-click handling applies.
    if (parameter != nullptr && getValueTextBounds().contains (e.position))
        showValueEntry();
    else if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

void ClarityRing::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    rotary::wheel (*this, e, wheel, fineFactor, lastWheelTime);
}

void ClarityRing::valueChanged()
{
    rotary::followValue (*this, animation, lastWheelTime);
}

double ClarityRing::getValueFromText (const juce::String& text)
{
    // Without a parameter the text is ignored and the current value comes back, so nothing
    // changes.
    return parameter == nullptr ? getValue() : rotary::valueFromText (*this, *parameter, text);
}

juce::String ClarityRing::getTextFromValue (double value)
{
    return parameter == nullptr ? juce::String() : formatParameterValue (parameter->getParameterID(), (float) value, false);
}

void ClarityRing::showValueEntry()
{
    if (parameter == nullptr)
        return;
    openValueEntry (entryEditor, *this, getValueEntryBounds(), makeFont (fontHeight::size26 * getScale(), FontFace::light, 0.0f, true),
                    formatParameterValue (parameter->getParameterID(), (float) getValue(), true));
    rotary::wireValueEntry (*entryEditor, [safe = juce::Component::SafePointer<ClarityRing> (this)] (bool commit)
                            {
                                if (auto* ring = safe.getComponent())
                                    ring->finishValueEntry (commit);
                            });
    // Needed so that paint drops the large number from beneath the editor.
    repaint();
}

void ClarityRing::finishValueEntry (bool commit)
{
    rotary::finishValueEntry (*this, parameter, entryEditor, commit);
}

void ClarityRing::handleMenuChoice (int result)
{
    // Choice 2 sets the slider's double-click return value; results other than 1 and 2 do nothing.
    if (result == 1)
        showValueEntry();
    else if (result == 2 && parameter != nullptr)
        rotary::setValueAsGesture (*this, *parameter, getDoubleClickReturnValue());
}

void ClarityRing::renderShadow (float k)
{
    const float w = (float) getWidth(), h = (float) getHeight(), s = getScale();
    shadowKey = { w, h, k };
    // Rounded up so the image covers the whole component, and at least one pixel so that an empty
    // ring still gets a valid image.
    const int pw = juce::jmax ((int) std::ceil (k * w), 1), ph = juce::jmax ((int) std::ceil (k * h), 1);
    shadowImage = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());

    // A disc of the dial's size, 10 s lower, blurred by a Gaussian of 12 s.
    const float cx = k * w * 0.5f, cy = k * (h * 0.5f + 10.0f * s);
    const float radius = k * getDialRadius();
    // The blurred edge of a Gaussian follows erfc (distance / (sigma * sqrt 2)), hence the root of
    // two. This treats the disc's edge as straight, which is close enough while the radius is much
    // larger than the blur.
    const float spread = k * 12.0f * s * 1.4142135f;
    juce::Image::BitmapData pixels (shadowImage, juce::Image::BitmapData::writeOnly);
    for (int py = 0; py < ph; ++py)
        for (int px = 0; px < pw; ++px)
        {
            const float dist = std::hypot ((float) px + 0.5f - cx, (float) py + 0.5f - cy);
            // erfc runs from 2 deep inside to 0 far outside, so alpha peaks at 153 (60 %), is half
            // that on the edge and about 24 one sigma beyond it.
            const int alpha = juce::roundToInt (0.3f * 255.0f * std::erfc ((dist - radius) / spread));
            if (alpha > 0)
                pixels.setPixelColour (px, py, juce::Colour::fromRGBA (0, 0, 0, (juce::uint8) juce::jmin (alpha, 255)));
        }
}

void ClarityRing::paint (juce::Graphics& g)
{
    const bool highlighted = hovered || rotary::isHeldByMouse (*this);
    const float w = (float) getWidth(), h = (float) getHeight(), s = getScale();
    const juce::Point<float> c (w * 0.5f, h * 0.5f);
    const float R = getRingRadius(), rd = getDialRadius();

    float t = 0.0f;
    if (animation.isAnimating())
    {
        t = juce::jlimit (0.0f, 1.0f, animation.getValue());
        // Asks for the next frame from within paint; the chain ends once the animation has run
        // out.
        repaint();
    }
    else
    {
        t = (float) valueToProportionOfLength (getValue());
    }
    const float angle = rotary::angleOf (t);

    const float k = juce::jlimit (0.5f, 6.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The per-pixel shadow is costly, so it is rebuilt just when the size or display scale
    // changes; hover and value repaints reuse it.
    if (shadowImage.isNull() || shadowKey != std::array<float, 3> { w, h, k })
        renderShadow (k);
    g.drawImageTransformed (shadowImage, juce::AffineTransform::scale (1.0f / k));

    for (int i = 0; i <= 40; ++i)
    {
        // Gives five longer ticks, at 0, 10, 20, 30 and 40, marking the quarters of the range.
        const bool major = i % 10 == 0;
        const float a = rotary::angleOf ((float) i / 40.0f);
        g.setColour (juce::Colours::white.withAlpha (major ? 0.22f : 0.09f));
        g.drawLine (juce::Line<float> (pointOnArc (c, R + 7.0f * s, a), pointOnArc (c, R + (major ? 12.0f : 9.5f) * s, a)),
                    juce::jmax (s, 0.85f) * (major ? 1.2f : 1.0f));
    }

    drawDialFace (g, juce::Rectangle<float> (2.0f * rd, 2.0f * rd).withCentre (c), highlighted, 0.035f + 0.05f * cutLevel);

    g.setColour (oklch (0.29f, 0.045f, 285.0f, 0.62f));
    strokeArc (g, c, R, rotary::startAngle, rotary::endAngle, 3.0f * s);

    // An arc this short is skipped; the pointer still marks the position.
    if (angle > rotary::startAngle + 0.01f)
        drawRampArc (g, c, R, rotary::startAngle, angle, 3.0f * s, 1.0f, false, 6.0f * s, highlighted ? 0.3f : 0.2f, 0.0f, t);

    const auto pointer = pointOnArc (c, R, angle);
    g.setColour (oklch (0.985f, 0.015f, 304.0f, highlighted ? 0.34f : 0.24f));
    g.fillEllipse (juce::Rectangle<float> (10.0f * s, 10.0f * s).withCentre (pointer));
    g.setColour (juce::Colour (0xfff1f0fau));
    g.fillEllipse (juce::Rectangle<float> (5.6f * s, 5.6f * s).withCentre (pointer));

    const float captionHeight = juce::jmax (fontHeight::size9_5 * s, 9.0f);
    if (entryEditor != nullptr)
    {
        drawCapsText (g, title, getCaptionBounds(), juce::Justification::centred, Palette::textMuted, captionHeight);
        return;
    }

    // The number shows the new value at once, even while the pointer is still easing towards it.
    const auto text = getTextFromValue (getValue());
    const auto big = makeFont (fontHeight::size46 * s, FontFace::light, -0.02f, true);
    const auto small = makeFont (fontHeight::size14 * s, FontFace::regular, 0.0f, false);
    const float V = big.getStringWidthFloat (text);
    const float gs = suffix.isNotEmpty() ? small.getStringWidthFloat (suffix) + 3.0f * s : 0.0f;
    const bool percent = suffix == "%";
    // Centres number and suffix as one group, then moves a percent group right by 0.18 of the
    // suffix part. With c.x 110, V 50 and gs 15, X is 77.5, or 80.2 for percent.
    const float X = c.x - (gs + V) * 0.5f + (percent ? 0.18f * gs : 0.0f);
    const float Y = c.y + 3.0f * s;

    g.setFont (big);
    g.setColour (Palette::text);
    g.drawSingleLineText (text, juce::roundToInt (X), juce::roundToInt (Y), juce::Justification::left);

    if (suffix.isNotEmpty())
    {
        g.setFont (small);
        g.setColour (Palette::textMuted);
        // A percent sign is raised 22 units above the number's baseline; other suffixes share that
        // baseline.
        g.drawSingleLineText (suffix, juce::roundToInt (X + V + 3.0f * s), juce::roundToInt (percent ? Y - 22.0f * s : Y),
                              juce::Justification::left);
    }

    // The caption: the title in capitals, as the kit's caps text draws it (its size rule is the ring's own).
    drawCapsText (g, title, getCaptionBounds(), juce::Justification::centred,
                  highlighted ? Palette::textMuted : Palette::textDim, captionHeight);
}
} // namespace velmor::ui
