#include "ui/EditorContent.h"

#include "processor/Parameters.h"
#include "ui/Colours.h"
#include "ui/DrawingKit.h"
#include "ui/ParameterAccess.h"
#include "ui/Typefaces.h"

#include <cmath>

namespace velmor
{
namespace
{
constexpr float statusFontHeight = ui::fontHeight::size10_5;
constexpr float helpFontHeight = ui::fontHeight::size11_5;
constexpr float emptySegmentWidth = 18.0f;

juce::Font valuesFont() { return ui::makeFont (statusFontHeight, ui::regular, 0.0f, true); }
} // namespace

VelmorEditor::Content::Content (VelmorProcessor& p)
    : processor (p), spectrum (p), column (p), sensitivityPage (p), timingPage (p), frequenciesPage (p), keyPage (p),
      stereoPage (p), tabs (ui::pageNames())
{
    addAndMakeVisible (spectrum);
    addAndMakeVisible (header);
    addAndMakeVisible (column);
    for (int i = 0; i < pageCount; ++i)
        addChildComponent (pageAt (i));
    addAndMakeVisible (tabs); // last, so it lies above the pages
    tabs.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setOpaque (true);

    tabs.onChange = [this] (int index) { selectPage (index); };

    // The page that was open when the window last closed reappears fully open.
    // (Selecting page c >= 0 makes it the tab bar's last open page too; with none it stays 0.)
    const int c = juce::jlimit (-1, pageCount - 1, processor.page.load());
    tabs.setSelected (juce::jmin (c, ui::pageNames().size() - 1), false);
    openPage = juce::jmax (c, 0);
    pageTransition = c >= 0 ? 1.0f : 0.0f;

    header.onKey = [this] { openKeyPage(); };

    // The spectrum view draws this backdrop behind its picture: its background layer is made
    // again with it.
    spectrum.setBackdrop (&backdrop, { 0.0f, 64.0f });
}

VelmorEditor::Content::~Content() = default;

ui::Page& VelmorEditor::Content::pageAt (int index) noexcept
{
    switch (index)
    {
        case 0: return sensitivityPage;
        case 1: return timingPage;
        case 2: return frequenciesPage;
        case 3: return keyPage;
        default: return stereoPage;
    }
}

void VelmorEditor::Content::resized()
{
    header.setBounds (0, 0, 1120, 64);
    spectrum.setBounds (0, 64, 1120, 376);
    column.setBounds (0, 440, 1120, 250);
    // The tabs without the end element's 19 px allowance are centred on x = 560.
    const int w = tabs.preferredWidth();
    tabs.setBounds (560 - (w - 19) / 2, 662, w, 28);
    statusArea = { 0, 692, 1120, 24 };
    layoutPages();
}

void VelmorEditor::Content::layoutPages()
{
    const float t = pageTransition;
    const float b = t * t * (3.0f - 2.0f * t);
    // The column lays itself out again (and repaints) once it moves by 1e-4 or more.
    column.setTransition (juce::jlimit (0.0f, 1.0f, b));

    // The open page slides up 10 px as it fades in, transparent until a quarter of the way.
    const int y = 446 + juce::roundToInt (10.0f * (1.0f - b));
    const float alpha = juce::jlimit (0.0f, 1.0f, (b - 0.25f) / 0.75f);
    for (int i = 0; i < pageCount; ++i)
    {
        auto& page = pageAt (i);
        page.setBounds (36, y, 840, 214);
        page.setVisible (b > 0.001f && i == openPage);
        page.setAlpha (alpha);
    }
}

void VelmorEditor::Content::selectPage (int index)
{
    processor.page = index;
    if (index >= 0)
        openPage = index;
    layoutPages();
}

void VelmorEditor::Content::openKeyPage()
{
    const int index = juce::jmin (ui::pageNames().size() - 1, 3);
    if (tabs.getSelected() == index)
        return;
    tabs.setSelected (index, true);
}

void VelmorEditor::Content::advanceSpectrum (double dt)
{
    spectrum.advance (dt);
    spectrumElapsed += dt;
    if (! spectrum.needsRepaint())
        return;

    // The picture spends about 15 % of the time drawing, updates at least 15 times a second
    // while anything moves, and follows a dragged handle at every step.
    double interval = 0.0;
    if (spectrum.getDragSide() == ui::SpectrumView::noSide)
    {
        const double x = (spectrum.getUpdateCostMs() + spectrum.getPaintCostMs()) * 0.001 / 0.15;
        interval = x >= 0.0 ? juce::jmin (x, 1.0 / 15.0) : 0.0;
    }
    if (interval <= spectrumElapsed + 0.002)
    {
        spectrum.updatePicture();
        spectrumElapsed = 0.0;
    }
}

juce::String VelmorEditor::Content::latencyText() const
{
    // A sender in a Link group adds no lookahead.
    const auto& tree = processor.parameters;
    const bool sending = ui::readRawValue (tree, ids::link) > 0.5f && ui::readRawValue (tree, ids::linkrole) > 0.5f;
    const float ms = sending ? 0.0f : ui::readRawValue (tree, ids::lookahead);
    return juce::String (ms, 1) + " ms";
}

juce::String VelmorEditor::Content::sampleRateText() const
{
    const double sr = processor.engine.bands.sampleRate;
    const double k = sr / 1000.0;
    const double whole = std::round (k);
    // A rate within 1 Hz of whole kilohertz shows no decimals at all ("48 kHz", never "47.9995").
    if (std::abs (sr - whole * 1000.0) < 1.0)
        return juce::String (static_cast<juce::int64> (whole)) + " kHz";
    return juce::String (k, 1) + " kHz";
}

std::array<VelmorEditor::Content::StatusSegment, 4> VelmorEditor::Content::statusSegments() const
{
    // "Latency", its value, a gap, the rate.
    const auto font = valuesFont();
    const juce::String latencyCaption ("Latency");
    const auto latency = latencyText();
    const auto rate = sampleRateText();
    return { { { latencyCaption, font.getStringWidthFloat (latencyCaption) + 5.0f, ui::Palette::textDim },
               { latency, font.getStringWidthFloat (latency), ui::Palette::textMuted },
               { {}, emptySegmentWidth, {} },
               { rate, font.getStringWidthFloat (rate), ui::Palette::textDim } } };
}

float VelmorEditor::Content::valuesWidth (const std::array<StatusSegment, 4>& segments) const
{
    float total = 2.0f;
    for (const auto& s : segments)
        total += s.width;
    return juce::jmin (juce::jmax (statusArea.toFloat().getWidth() - 60.0f, 0.0f), total);
}

juce::Rectangle<float> VelmorEditor::Content::helpArea() const
{
    return helpAreaBeside (valuesWidth (statusSegments()));
}

juce::Rectangle<float> VelmorEditor::Content::helpAreaBeside (float values) const
{
    // From 30 px in, with 28 px of air before the values.
    const auto area = statusArea.toFloat();
    const float w = juce::jmax (area.getWidth() - 60.0f, 0.0f);
    return { area.getX() + 30.0f, area.getY(), juce::jmax (w - values - 28.0f, 0.0f), area.getHeight() };
}

void VelmorEditor::Content::paint (juce::Graphics& g)
{
    backdrop.draw (g, getLocalBounds().toFloat(), {});

    // The strip only when this paint reaches it: the parts above repaint at the frame rate, the
    // strip only when its help or values change.
    if (! g.clipRegionIntersects (statusArea))
        return;

    const auto area = statusArea.toFloat();
    const float x0 = area.getX() + 30.0f;
    const float y = area.getY();
    const float w = juce::jmax (area.getWidth() - 60.0f, 0.0f);
    const float h = area.getHeight();

    // The values, right-aligned 30 px from the right edge.
    const auto segments = statusSegments();
    const float values = valuesWidth (segments);
    g.setFont (valuesFont());
    float x = x0 + w - values;
    float remaining = values;
    for (const auto& s : segments)
    {
        if (s.text.isEmpty())
        {
            const float advance = juce::jmin (remaining, emptySegmentWidth);
            x += advance;
            remaining -= advance;
            continue;
        }
        const float box = juce::jmin (remaining, s.width + 1.0f);
        g.setColour (s.colour);
        g.drawText (s.text, juce::Rectangle<float> (x, y, box, h), juce::Justification::centredLeft, false);
        x += box;
        remaining -= box;
    }

    // The help; a text alone is dim. Help that does not fit on one line gets smaller, and then
    // two lines.
    const auto help = helpAreaBeside (values);
    const auto plainFont = ui::makeFont (helpFontHeight, ui::regular, 0.0f, false);
    if (statusTitle.isEmpty() && plainFont.getStringWidthFloat (statusText) <= help.getWidth())
    {
        g.setFont (plainFont);
        g.setColour (ui::Palette::textDim);
        g.drawText (statusText, help, juce::Justification::centredLeft, true);
    }
    else
    {
        ui::drawHelpLine (g, statusTitle, statusText, help, helpFontHeight, ui::Palette::text,
                          statusTitle.isEmpty() ? ui::Palette::textDim : ui::Palette::textMuted);
    }
}
} // namespace velmor
