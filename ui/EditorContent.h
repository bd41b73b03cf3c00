// Everything the editor window shows, laid out in design coordinates of 1120 x 720 and scaled
// by the window as a whole: from top to bottom the header bar, the spectrum picture, the main
// column, the page area where one of five pages opens under the column, the tab bar, and the
// status strip with the hover help on the left and the latency and sample rate on the right.
// It animates the page area as the editor's tick moves pageTransition, throttles the spectrum
// picture's updates by their measured cost, and paints the backdrop and the status strip. It
// has no timer: the editor drives it.
#pragma once

#include "ui/Backdrop.h"
#include "ui/HeaderBar.h"
#include "ui/TabBar.h"
#include "ui/VelmorEditor.h"
#include "ui/pages/FrequenciesPage.h"
#include "ui/pages/KeyPage.h"
#include "ui/pages/SensitivityPage.h"
#include "ui/pages/StereoPage.h"
#include "ui/pages/TimingPage.h"
#include "ui/views/MainColumn.h"
#include "ui/views/SpectrumView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velmor
{
class VelmorEditor::Content final : public juce::Component
{
public:
    static constexpr int pageCount = 5;

    /** Builds the parts with the processor and opens the stored page without animation. */
    explicit Content (VelmorProcessor& p);
    ~Content() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Places the main column and the pages for the current pageTransition. */
    void layoutPages();
    /** One spectrum step of dt seconds: the view's smoothing, then a picture update when its
        cost allows. */
    void advanceSpectrum (double dt);
    /** The lookahead in force, e.g. "12.5 ms" (0.0 ms while sending in a Link group). */
    [[nodiscard]] juce::String latencyText() const;
    /** The engine's sample rate, e.g. "48 kHz", "44.1 kHz". */
    [[nodiscard]] juce::String sampleRateText() const;
    /** The tab bar's change hook: opens page index, or closes the page area for -1. */
    void selectPage (int index);
    /** The header's Key chip: switches to the Key page unless it is open. */
    void openKeyPage();
    /** The page of index 0..4. */
    [[nodiscard]] ui::Page& pageAt (int index) noexcept;
    /** Where the status strip shows its help: left of the latency and sample rate. */
    [[nodiscard]] juce::Rectangle<float> helpArea() const;

    // Read and written by the editor.
    VelmorProcessor& processor;
    ui::Backdrop backdrop;
    ui::HeaderBar header { processor };
    ui::SpectrumView spectrum;
    ui::MainColumn column;
    ui::SensitivityPage sensitivityPage;
    ui::TimingPage timingPage;
    ui::FrequenciesPage frequenciesPage;
    ui::KeyPage keyPage;
    ui::StereoPage stereoPage;
    ui::TabBar tabs;
    juce::String statusTitle, statusText;
    juce::Rectangle<int> statusArea;
    /** How far the page area is open, 0..1 (moved by the editor's tick). */
    float pageTransition = 0.0f;
    /** Seconds since the spectrum picture's last update; 1 so that the first update is at once. */
    double spectrumElapsed = 1.0;
    /** The page shown in the page area, 0..4; kept while the area closes. */
    int openPage = 0;

private:
    /** One of the status values as the strip draws it: text (empty for a gap), width, colour. */
    struct StatusSegment
    {
        juce::String text;
        float width;
        juce::Colour colour;
    };
    [[nodiscard]] std::array<StatusSegment, 4> statusSegments() const;
    /** The help's area left of values that take this width. */
    [[nodiscard]] juce::Rectangle<float> helpAreaBeside (float valuesWidth) const;
    /** The width the values take: their segments' widths and 2 px, at most the strip's. */
    [[nodiscard]] float valuesWidth (const std::array<StatusSegment, 4>& segments) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
} // namespace velmor
