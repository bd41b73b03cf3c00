// The spectrum picture's renderer, the pieces that need no view: the per-column record that
// lets an unchanged column be skipped, the key line's per-point style, the job record of one
// column and the two integer loops that compose a column of the picture from the cached
// layers, plus the monotone curve and its sampling into pixel columns. SpectrumView's
// renderPicture (SpectrumPicture.cpp) prepares the jobs.
//
// Fixed point: colour channels x 16 (12 bits), weights x 4096, distances in quarter pixels.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace velmor::ui
{
/** What one pixel column showed when it was last composed. */
struct ColumnRecord
{
    std::uint64_t hash = 0; // 0 = empty (recompose the whole column); stored hashes are odd
    int first = 0;          // composed rows first..end
    int end = 0;
    int keyFirst = 0;       // rows of the key line
    int keyEnd = 0;
};

/** The key line's look at one curve point. */
struct KeyPointStyle
{
    float x = 0.0f;         // image pixels
    float lineStrength = 0.0f;
    float lineColour[3] {}; // red, green, blue 0..255
    float glowStrength = 0.0f;
    float glowColour[3] {};
};

/** Everything composeColumn and shadeKeyLine need for one column. Colours are in the pixels'
    memory order (blue, green, red) x 16; weights x 4096; positions in quarter pixels. */
struct ColumnJob
{
    const std::uint8_t* background = nullptr; // row 0 of this column in each image
    const std::uint8_t* fill = nullptr;
    std::uint8_t* picture = nullptr;
    int lineStride = 0;
    const int* kernels[5] {};
    int kernelLength[5] {};
    const int* noise = nullptr;   // the dither tile at this column: index (row mod 64) x 64
    const int* rowFade = nullptr; // per row x 4096, or null
    int first = 0, end = 0;
    int musicStart = 0, musicEnd = 0, cutStart = 0, cutEnd = 0;
    int music4 = 0, cut4 = 0;
    int musicCos = 4096, cutCos = 4096;
    int innerGlow = 0, darkFalloff = 0, glowAbove = 0, musicGlow = 0;
    int fadeWeight = 0;
    int cutColour[4] {}, darker[4] {}, lighter[4] {}; // the fourth entry is 0
    int keyFirst = 0, keyEnd = 0;
    int key4 = 0, keyHalfSlope4 = 0, keyMin4 = 0, keyMax4 = 0;
    int keyCos = 4096, keyCore4 = 0;
    int lineStrength = 0, glowStrength = 0;
    int lineColour[4] {}, glowColour[4] {};
    // The rows this render composes, sorted and without overlap
    int rangeCount = 0;
    int rangeFirst[4] {}, rangeEnd[4] {};
};

/** What one render shares across the picture's columns, in image pixels: the scale, the
    plot's bottom and the last row composed, how far each glow kernel reaches and how far the
    key line's glow and core reach together. */
struct RenderReach
{
    float scale = 1.0f;
    float bottom = 0.0f;
    int lastRow = 0;
    float reach[5] {};
    float keyReach = 0.0f;
};

/** The look of one pixel column before it becomes a job, in image pixels: where its three
    lines run with their slopes (pixels per column) and the slopes' cosines, the glow and
    shading strengths, the key line's style there, and the rows its composition and its key
    line take. */
struct ColumnShape
{
    float music = 0.0f, musicSlope = 0.0f, musicCos = 1.0f;
    float cut = 0.0f, cutSlope = 0.0f, cutCos = 1.0f;
    float key = 0.0f, keySlope = 0.0f, keyCos = 1.0f;
    float keyMin = 0.0f, keyMax = 0.0f; // the key line's extent around the column
    float bandShare = 0.0f;             // how far the band between music and cut line is drawn
    float glowAbove = 0.0f, musicGlow = 0.0f, innerGlow = 0.0f, darkFalloff = 0.0f;
    float lineStrength = 0.0f, glowStrength = 0.0f;
    float lineColour[3] {}, glowColour[3] {}; // red, green, blue 0..255
    bool keyDrawn = false;
    int first = 0, end = 0; // the rows composed
    int musicStart = 0, musicEnd = 0, cutStart = 0, cutEnd = 0;
    int keyFirst = 0, keyEnd = 0;
};

/** The three images a render reads and writes, open for the whole render. */
struct PictureImages
{
    juce::Image::BitmapData background, fill, picture;
};

/** Composes rows from..to - 1 of the job's column from the background and fill layers. */
void composeColumn (const ColumnJob& job, int from, int to) noexcept;
/** Draws the key line over the job's key rows of the picture. */
void shadeKeyLine (const ColumnJob& job) noexcept;

/** Cubic segments through the points whose control points never overshoot their segment's
    y range; empty for fewer than two points. */
[[nodiscard]] juce::Path buildMonotoneCurvePath (const std::vector<juce::Point<float>>& points);
/** The path scaled by scale, flattened, as one y per pixel column (NaN where no piece
    covers the column). */
void sampleCurveColumns (const juce::Path& path, float scale, int columnCount, std::vector<float>& out);
} // namespace velmor::ui
