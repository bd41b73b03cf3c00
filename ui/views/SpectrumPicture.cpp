// The spectrum picture in software: the music as a glowing shape, the music after the cut as
// the same shape stepped down, the key as a fine glowing line. Each pixel column is composed
// from the cached background and fill layers and a handful of per-column values, and skipped
// when the hash of its quantised inputs is the one it was last drawn with.
#include "ui/views/SpectrumView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <smmintrin.h>

namespace velmor::ui
{
namespace
{
/** One quantised input of a column hash: v at step q, as FNV-1a over its four bytes. */
void hashInput (std::uint64_t& h, float v, float q) noexcept
{
    const auto bits = (std::uint32_t) (int) (v * q + 16384.5f);
    for (int k = 0; k < 4; ++k)
        h = (h ^ ((bits >> (8 * k)) & 0xffu)) * fnvPrime;
}

/** A pixel's three channels x 16 in 32-bit lanes (blue, green, red, unused), so that one
    integer vector operation works all three. */
using Lanes = __m128i;

inline Lanes load16 (const std::uint8_t* p) noexcept
{
    const int bytes = p[0] | (p[1] << 8) | (p[2] << 16);
    return _mm_slli_epi32 (_mm_cvtepu8_epi32 (_mm_cvtsi32_si128 (bytes)), 4);
}

inline Lanes lanesOf (const int c[4]) noexcept { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (c)); }

/** v += (c - v) x w, channels x 16, w x 4096 (the shift rounds toward minus infinity).
    c - v and w fit in 16 bits, so one 16-bit multiply-add per lane (w against the low half,
    0 against the high half) gives the exact 32-bit product at a fraction of a 32-bit multiply. */
inline Lanes blend (Lanes v, Lanes c, int w) noexcept
{
    const Lanes product = _mm_madd_epi16 (_mm_sub_epi32 (c, v), _mm_set1_epi32 (w & 0xffff));
    return _mm_add_epi32 (v, _mm_srai_epi32 (product, 12));
}

/** Writes (v + add) / 16, truncated and held to 0..255. */
inline void store16 (std::uint8_t* out, Lanes v, int add) noexcept
{
    v = _mm_srai_epi32 (_mm_add_epi32 (v, _mm_set1_epi32 (add)), 4);
    v = _mm_packus_epi16 (_mm_packus_epi32 (v, v), v);
    const auto bytes = (std::uint32_t) _mm_cvtsi128_si32 (v);
    out[0] = (std::uint8_t) bytes;
    out[1] = (std::uint8_t) (bytes >> 8);
    out[2] = (std::uint8_t) (bytes >> 16);
}

inline void copyPixel (std::uint8_t* to, const std::uint8_t* from) noexcept
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

/** a x b x 4096-scaled weights. */
inline int mul (int a, int b) noexcept { return (a * b) >> 12; }

inline int fixed12 (float v) noexcept { return juce::roundToInt (v * 4096.0f); }

/** A colour given red, green, blue 0..255 as memory order blue, green, red x 16. */
inline void toFixedColour (const float rgb[3], int out[4]) noexcept
{
    out[0] = juce::roundToInt (rgb[2] * 16.0f);
    out[1] = juce::roundToInt (rgb[1] * 16.0f);
    out[2] = juce::roundToInt (rgb[0] * 16.0f);
    out[3] = 0;
}

struct RowSpan
{
    int first;
    int end;
};

/** Cosine of a slope (pixels per column). */
inline float slopeCosine (float slope) noexcept { return 1.0f / std::sqrt (1.0f + slope * slope); }

/** Copies rows from (c) .. to (c) - 1 of every column c from source into picture, each row
    in pieces as long as the neighbouring columns that need it. Columns are looked at in blocks
    of 32, so that a row a whole block needs is taken at once. */
template <typename From, typename To>
void copyColumnStretches (const juce::Image::BitmapData& source, juce::Image::BitmapData& picture, int width,
                          From from, To to)
{
    struct Block
    {
        int first, end;
        int minFrom, maxFrom, minTo, maxTo; // over the columns that need rows
        bool everyColumn;                   // every column of the block needs some rows
    };
    constexpr int maxBlocks = 256;
    const int blockWidth = std::max (32, (width + maxBlocks - 1) / maxBlocks);
    Block blocks[maxBlocks];
    int count = 0, rowsFrom = std::numeric_limits<int>::max(), rowsTo = 0;
    for (int b0 = 0; b0 < width; b0 += blockWidth)
    {
        Block b { b0, std::min (width, b0 + blockWidth), std::numeric_limits<int>::max(), 0,
                  std::numeric_limits<int>::max(), 0, true };
        for (int c = b.first; c < b.end; ++c)
        {
            if (to (c) <= from (c))
            {
                b.everyColumn = false;
                continue;
            }
            b.minFrom = std::min (b.minFrom, from (c));
            b.maxFrom = std::max (b.maxFrom, from (c));
            b.minTo = std::min (b.minTo, to (c));
            b.maxTo = std::max (b.maxTo, to (c));
        }
        if (b.maxTo == 0)
            continue;
        blocks[count++] = b;
        rowsFrom = std::min (rowsFrom, b.minFrom);
        rowsTo = std::max (rowsTo, b.maxTo);
    }

    const int pixel = picture.pixelStride;
    for (int r = rowsFrom; r < rowsTo; ++r)
    {
        const std::uint8_t* in = source.getLinePointer (r);
        std::uint8_t* out = picture.getLinePointer (r);
        int runFirst = -1, runEnd = -1;
        const auto flush = [&]
        {
            if (runFirst >= 0)
                std::memcpy (out + runFirst * pixel, in + runFirst * pixel, (size_t) ((runEnd - runFirst) * pixel));
            runFirst = -1;
        };
        for (int k = 0; k < count; ++k)
        {
            const auto& b = blocks[k];
            const auto take = [&] (int first, int end)
            {
                if (runFirst >= 0 && runEnd == first)
                {
                    runEnd = end;
                    return;
                }
                flush();
                runFirst = first;
                runEnd = end;
            };
            if (b.everyColumn && r >= b.maxFrom && r < b.minTo)
            {
                take (b.first, b.end);
                continue;
            }
            if (r < b.minFrom || r >= b.maxTo)
                continue;
            // Only some columns need this row.
            for (int c = b.first; c < b.end; ++c)
                if (r >= from (c) && r < to (c))
                    take (c, c + 1);
        }
        flush();
    }
}

/** The end of the run of at most 32 jobs from j0 on whose columns are neighbours. */
size_t neighbourRun (const std::vector<ColumnJob>& jobs, size_t j0, int pixelStride) noexcept
{
    size_t j1 = j0 + 1;
    while (j1 < jobs.size() && j1 - j0 < 32 && jobs[j1].picture == jobs[j1 - 1].picture + pixelStride)
        ++j1;
    return j1;
}

/** Box mean of radius r (clipped at the edges) of values, through prefix sums. */
void boxMean (std::vector<float>& values, int r, std::vector<double>& prefix)
{
    const int n = (int) values.size();
    prefix.resize ((size_t) n + 1);
    prefix[0] = 0.0;
    for (int c = 0; c < n; ++c)
        prefix[(size_t) c + 1] = prefix[(size_t) c] + values[(size_t) c];
    for (int c = 0; c < n; ++c)
    {
        const int a = std::max (0, c - r), b = std::min (n - 1, c + r);
        values[(size_t) c] = (float) ((prefix[(size_t) b + 1] - prefix[(size_t) a]) / (b - a + 1));
    }
}

/** A row between the first row and the cut line's lower edge: the background, the music
    shape's coverage, the glow above the cut line and the glow along the music line. */
inline void composeUpperRow (const ColumnJob& job, int r) noexcept
{
    const int stride = job.lineStride;
    const std::uint8_t* bg = job.background + r * stride;
    const std::uint8_t* fl = job.fill + r * stride;
    std::uint8_t* out = job.picture + r * stride;
    const int fade = job.rowFade != nullptr ? 4096 - mul (job.fadeWeight, job.rowFade[r]) : 4096;
    const int centre4 = 4 * r + 2;
    Lanes v = load16 (bg);
    int covered = 0;
    if (r >= job.musicStart)
    {
        int am = 4096, au = 0;
        if (r < job.musicEnd)
            am = std::clamp (2048 + job.musicCos * (centre4 - job.music4) / 4, 0, 4096);
        if (r >= job.cutStart)
            au = std::clamp (2048 + job.cutCos * (centre4 - job.cut4) / 4, 0, 4096);
        covered = std::min (am, au);
        // The shape under the cut line fully, the band between the two lines at 24 %.
        v = blend (v, load16 (fl), covered + ((983 * (am - covered)) >> 12));
        if (covered > 0)
        {
            const int lift = 4096 - mul (job.innerGlow, covered);
            v = blend (v, lanesOf (job.darker), mul (mul (mul (lift, job.darkFalloff), covered), fade));
            v = blend (v, lanesOf (job.cutColour), mul (mul (job.innerGlow, covered), fade));
        }
    }
    const int open = 4096 - covered;
    const int above = job.cut4 - centre4;
    if (above < job.kernelLength[2])
        v = blend (v, lanesOf (job.cutColour), mul (mul (mul (job.glowAbove, job.kernels[2][std::max (above, 0)]), open), fade));
    if (job.musicGlow > 0)
    {
        const int d = (job.musicCos * std::abs (centre4 - job.music4)) >> 12;
        if (d < job.kernelLength[3])
            v = blend (v, lanesOf (job.lighter), mul (mul (mul (job.musicGlow, job.kernels[3][d]), open), fade));
    }
    store16 (out, v, job.noise[(r & 63) * 64]);
}

/** Rows from..to - 1 under the cut line: the fill, darkened with depth, with the inner glow
    near the line. */
inline void composeLowerRows (const ColumnJob& job, int from, int to) noexcept
{
    const int stride = job.lineStride;
    const std::uint8_t* fl = job.fill + from * stride;
    std::uint8_t* out = job.picture + from * stride;
    const int* const k0 = job.kernels[0];
    const int* const k1 = job.kernels[1];
    const int len0 = job.kernelLength[0], len1 = job.kernelLength[1];
    const Lanes darker = lanesOf (job.darker), cutColour = lanesOf (job.cutColour);
    for (int r = from; r < to; ++r, fl += stride, out += stride)
    {
        const int fade = job.rowFade != nullptr ? 4096 - mul (job.fadeWeight, job.rowFade[r]) : 4096;
        const int d = std::max (4 * r + 2 - job.cut4, 0);
        Lanes v = blend (load16 (fl), darker, mul (mul (job.darkFalloff, k1[std::min (d, len1)]), fade));
        if (d < len0)
            v = blend (v, cutColour, mul (mul (job.innerGlow, k0[d]), fade));
        store16 (out, v, job.noise[(r & 63) * 64]);
    }
}

/** Rows from..to - 1 of one image copied into the picture's column. */
inline void copyRows (const ColumnJob& job, const std::uint8_t* source, int from, int to) noexcept
{
    const int stride = job.lineStride;
    const std::uint8_t* in = source + from * stride;
    std::uint8_t* out = job.picture + from * stride;
    for (int r = from; r < to; ++r, in += stride, out += stride)
        copyPixel (out, in);
}

/** Row r of the job's key line, over what the column shows there. */
inline void shadeKeyRow (const ColumnJob& job, int r) noexcept
{
    const int centre4 = 4 * r + 2;
    const int v = std::abs (centre4 - job.key4) - job.keyHalfSlope4;
    const int across = v > 0 ? (job.keyCos * v) >> 12 : 0;
    const int dist = std::max ({ across, job.keyMin4 - centre4, centre4 - job.keyMax4 });
    if (dist - job.keyCore4 >= job.kernelLength[4])
        return;
    std::uint8_t* out = job.picture + r * job.lineStride;
    Lanes px = blend (load16 (out), lanesOf (job.glowColour),
                      mul (job.glowStrength, job.kernels[4][std::max (dist - job.keyCore4, 0)]));
    const int w = job.keyCore4 + 2 - dist;
    if (w > 0)
        px = blend (px, lanesOf (job.lineColour), job.lineStrength * std::min (w, 4) / 4);
    store16 (out, px, 8);
}
} // namespace

//==============================================================================
void composeColumn (const ColumnJob& job, int from, int to) noexcept
{
    // The rows fall into four stretches: background, upper composition, lower composition, fill.
    int r = from;
    const int backgroundEnd = std::min (to, job.first);
    copyRows (job, job.background, r, backgroundEnd);
    r = std::max (r, backgroundEnd);
    const int upperEnd = std::min (to, std::min (job.cutEnd, job.end));
    for (; r < upperEnd; ++r)
        composeUpperRow (job, r);
    const int lowerEnd = std::min (to, job.end);
    composeLowerRows (job, r, lowerEnd);
    r = std::max (r, lowerEnd);
    copyRows (job, job.fill, r, to);
}

void shadeKeyLine (const ColumnJob& job) noexcept
{
    for (int r = job.keyFirst; r < job.keyEnd; ++r)
        shadeKeyRow (job, r);
}

namespace
{
/** Rows a band of neighbouring columns works on together: few enough that every row of the
    three images stays at hand (at these widths each image row lies on pages of its own). */
constexpr int band = 8;

/** Composes every job's rows, neighbouring columns together in bands of rows. */
void composeInBands (const std::vector<ColumnJob>& jobs, int pixelStride) noexcept
{
    for (size_t j0 = 0; j0 < jobs.size();)
    {
        const size_t j1 = neighbourRun (jobs, j0, pixelStride);
        int from = std::numeric_limits<int>::max(), to = 0;
        for (size_t j = j0; j < j1; ++j)
            if (jobs[j].rangeCount > 0)
            {
                from = std::min (from, jobs[j].rangeFirst[0]);
                to = std::max (to, jobs[j].rangeEnd[jobs[j].rangeCount - 1]);
            }
        for (int r0 = from; r0 < to; r0 += band)
            for (size_t j = j0; j < j1; ++j)
                for (int k = 0; k < jobs[j].rangeCount; ++k)
                {
                    const int a = std::max (r0, jobs[j].rangeFirst[k]), b = std::min (r0 + band, jobs[j].rangeEnd[k]);
                    if (a < b)
                        composeColumn (jobs[j], a, b);
                }
        j0 = j1;
    }
}

/** Draws every job's key line, neighbouring columns together in bands of rows. */
void shadeKeyLinesInBands (const std::vector<ColumnJob>& jobs, int pixelStride) noexcept
{
    for (size_t j0 = 0; j0 < jobs.size();)
    {
        const size_t j1 = neighbourRun (jobs, j0, pixelStride);
        int from = std::numeric_limits<int>::max(), to = 0;
        for (size_t j = j0; j < j1; ++j)
            if (jobs[j].keyEnd > jobs[j].keyFirst)
            {
                from = std::min (from, jobs[j].keyFirst);
                to = std::max (to, jobs[j].keyEnd);
            }
        for (int r0 = from; r0 < to; r0 += band)
            for (size_t j = j0; j < j1; ++j)
            {
                const int rowEnd = std::min (r0 + band, jobs[j].keyEnd);
                for (int r = std::max (r0, jobs[j].keyFirst); r < rowEnd; ++r)
                    shadeKeyRow (jobs[j], r);
            }
        j0 = j1;
    }
}
} // namespace

juce::Path buildMonotoneCurvePath (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    const int n = (int) points.size();
    if (n < 2)
        return path;
    path.preallocateSpace (n * 7 + 3);
    path.startNewSubPath (points[0]);
    for (int k = 0; k + 1 < n; ++k)
    {
        const auto p0 = points[(size_t) std::max (k - 1, 0)];
        const auto p1 = points[(size_t) k];
        const auto p2 = points[(size_t) k + 1];
        const auto p3 = points[(size_t) std::min (k + 2, n - 1)];
        auto c1 = p1 + (p2 - p0) / 6.0f;
        auto c2 = p2 - (p3 - p1) / 6.0f;
        const float lo = std::min (p1.y, p2.y), hi = std::max (p1.y, p2.y);
        c1.y = juce::jlimit (lo, hi, c1.y);
        c2.y = juce::jlimit (lo, hi, c2.y);
        path.cubicTo (c1, c2, p2);
    }
    return path;
}

void sampleCurveColumns (const juce::Path& path, float scale, int columnCount, std::vector<float>& out)
{
    out.assign ((size_t) std::max (columnCount, 0), std::numeric_limits<float>::quiet_NaN());
    juce::PathFlatteningIterator it (path, juce::AffineTransform::scale (scale), 0.15f);
    while (it.next())
    {
        float x1 = it.x1, y1 = it.y1, x2 = it.x2, y2 = it.y2;
        if (x2 < x1)
        {
            std::swap (x1, x2);
            std::swap (y1, y2);
        }
        const int from = std::max ((int) std::ceil (x1 - 0.5f), 0);
        const int to = std::min ((int) std::floor (x2 - 0.5f), columnCount - 1);
        for (int c = from; c <= to; ++c)
            out[(size_t) c] = x2 == x1 ? y1 : y1 + ((float) c + 0.5f - x1) / (x2 - x1) * (y2 - y1);
    }
}

//==============================================================================
void SpectrumView::extendCurveEnds (std::vector<juce::Point<float>>& points) const
{
    if (points.empty())
        return;
    points.insert (points.begin(), { plotBounds.getX() - 2.0f, points.front().y });
    points.push_back ({ plotBounds.getRight() + 2.0f, points.back().y });
}

void SpectrumView::curveToColumns (const std::vector<juce::Point<float>>& points, std::vector<float>& out)
{
    const int w = pictureImage.getWidth();
    sampleCurveColumns (buildMonotoneCurvePath (points), layerScale, w, out);

    bool any = false;
    float last = std::numeric_limits<float>::quiet_NaN();
    for (auto& y : out)
    {
        if (std::isnan (y))
            y = last;
        else
            any = true;
        last = y;
    }
    if (! any)
    {
        std::fill (out.begin(), out.end(), (plotBounds.getBottom() + 8.0f) * layerScale);
        return;
    }
    last = std::numeric_limits<float>::quiet_NaN();
    for (auto it = out.rbegin(); it != out.rend(); ++it)
    {
        if (std::isnan (*it))
            *it = last;
        last = *it;
    }
}

void SpectrumView::prepareColumnCurves()
{
    const int width = pictureImage.getWidth();
    const float s = layerScale;
    const auto plot = plotBounds;

    // Curve points in view coordinates.
    const bool widestCut = juce::roundToInt (getRealValue (*stereo)) != 0;
    musicPoints.clear();
    cutPoints.clear();
    keyCurvePoints.clear();
    float largestCut = 0.0f;
    for (int i = 0; i < bandCount; ++i)
    {
        const float f = dsp::bandCentreHz (i);
        const float x = frequencyToX (f);
        const float cut = widestCut ? std::max (shownCutDb[0][i], shownCutDb[1][i]) : shownCutDb[0][i];
        musicPoints.push_back ({ x, levelToY (shownMusicDb[i], f) });
        cutPoints.push_back ({ x, levelToY (shownMusicDb[i] - cut, f) });
        keyCurvePoints.push_back ({ x, levelToY (shownKeyDb[i], f) });
        largestCut = std::max ({ largestCut, std::abs (shownCutDb[0][i]), std::abs (shownCutDb[1][i]) });
    }
    extendCurveEnds (musicPoints);
    extendCurveEnds (cutPoints);
    extendCurveEnds (keyCurvePoints);

    // The curves as one y per pixel column.
    curveToColumns (musicPoints, musicColumnY);
    if (largestCut > 0.05f)
    {
        curveToColumns (cutPoints, cutColumnY);
        for (int c = 0; c < width; ++c)
        {
            auto& m = musicColumnY[(size_t) c];
            auto& u = cutColumnY[(size_t) c];
            if (u < m)
                std::swap (m, u);
        }
    }
    else
    {
        cutColumnY = musicColumnY;
    }
    curveToColumns (keyCurvePoints, keyColumnY);

    // The ridge, 1 where the cut curve stands well above its neighbourhood.
    ridge = cutColumnY;
    boxMean (ridge, std::max (1, (int) (26.0f * s)), prefixSum);
    for (int c = 0; c < width; ++c)
        ridge[(size_t) c] = juce::jlimit (0.0f, 1.0f, (ridge[(size_t) c] - cutColumnY[(size_t) c]) / (16.0f * s) + 0.5f);
    for (int pass = 0; pass < 2; ++pass)
        boxMean (ridge, std::max (1, (int) (5.0f * s)), prefixSum);

    // The key line's style at each of its points.
    keyPoints.resize (keyCurvePoints.size());
    for (size_t k = 0; k < keyCurvePoints.size(); ++k)
    {
        const auto point = keyCurvePoints[k];
        const int band = juce::jlimit (0, bandCount - 1, (int) k - 1);
        const float loud = juce::jlimit (0.0f, 1.0f, (shownKeyDb[band] + 82.0f) / 22.0f);
        const float weight = shownKeyWeight[band];
        const float f = xToFrequency (point.x);
        const float heightShare = juce::jlimit (0.0f, 1.0f, (plot.getBottom() - point.y) / plot.getHeight());
        const float u = smoothStep01 ((heightShare - 0.18f) / 0.68f);
        const float v = std::pow (1.0f - u, 1.3f);
        const auto line = frequencyColour (f, 0.7f + 0.285f * u, 0.015f + 0.165f * v, 1.0f);
        const auto glow = frequencyColour (f, 0.58f + 0.1f * u, 0.23f, 1.0f);
        auto& style = keyPoints[k];
        style.x = point.x * s;
        style.lineStrength = (0.18f + 0.82f * weight) * (0.12f + 0.88f * loud * loud);
        style.glowStrength = 0.34f * std::min ((0.7f + 0.5f * u) * style.lineStrength, 1.0f);
        style.lineColour[0] = line.getRed();
        style.lineColour[1] = line.getGreen();
        style.lineColour[2] = line.getBlue();
        style.glowColour[0] = glow.getRed();
        style.glowColour[1] = glow.getGreen();
        style.glowColour[2] = glow.getBlue();
    }

    // The key line's local extent, so that steep stretches glow over their height.
    keyLowScratch.resize ((size_t) width);
    keyHighScratch.resize ((size_t) width);
    keyColumnMinY.resize ((size_t) width);
    keyColumnMaxY.resize ((size_t) width);
    for (int c = 0; c < width; ++c)
    {
        const float d = std::abs (keyColumnY[(size_t) std::min (c + 1, width - 1)] - keyColumnY[(size_t) std::max (c - 1, 0)]) / 4.0f;
        keyLowScratch[(size_t) c] = keyColumnY[(size_t) c] - d;
        keyHighScratch[(size_t) c] = keyColumnY[(size_t) c] + d;
    }
    const int extent = std::max (1, (int) std::ceil (6.3f * s));
    for (int c = 0; c < width; ++c)
    {
        const int a = std::max (0, c - extent), b = std::min (width - 1, c + extent);
        keyColumnMinY[(size_t) c] = *std::min_element (keyLowScratch.begin() + a, keyLowScratch.begin() + b + 1);
        keyColumnMaxY[(size_t) c] = *std::max_element (keyHighScratch.begin() + a, keyHighScratch.begin() + b + 1);
    }
}

namespace
{
/** The changed pixel rectangles of a render: the columns in eight groups, each with the rows
    any of its columns changed. */
class ChangedAreas
{
public:
    explicit ChangedAreas (int width) : groupWidth (std::max (1, (width + 7) / 8)) {}

    /** Rows from..to - 1 of column c changed. */
    void add (int c, int from, int to) noexcept
    {
        if (to <= from)
            return;
        auto& g = groups[std::min (c / groupWidth, 7)];
        g.firstColumn = std::min (g.firstColumn, c);
        g.endColumn = std::max (g.endColumn, c + 1);
        g.firstRow = std::min (g.firstRow, from);
        g.endRow = std::max (g.endRow, to);
    }

    void addTo (juce::RectangleList<int>& changed) const
    {
        for (const auto& g : groups)
            if (g.endColumn > g.firstColumn && g.endRow > g.firstRow)
                changed.add ({ g.firstColumn, g.firstRow, g.endColumn - g.firstColumn, g.endRow - g.firstRow });
    }

private:
    struct Group
    {
        int firstColumn = std::numeric_limits<int>::max(), endColumn = 0;
        int firstRow = std::numeric_limits<int>::max(), endRow = 0;
    };
    int groupWidth;
    Group groups[8];
};

/** The glow and shading strengths of a column whose lines the shape holds: the glow above the
    cut line, the glow along the music line, the inner glow and the darkening with depth, all
    stronger where the cut stands above its neighbourhood (ridge). */
void shadeColumn (ColumnShape& shape, float ridge, const RenderReach& render) noexcept
{
    const float s = render.scale, bottom = render.bottom;
    const float m = shape.music, u = shape.cut;
    const float e = juce::jlimit (0.0f, 1.0f, (bottom - u) / (26.0f * s));
    const float bandDepth = juce::jlimit (0.0f, 1.0f, (u - m) / (26.0f * s));
    const float bigB = smoothStep01 (bandDepth), bigE = smoothStep01 (e);
    shape.bandShare = bigB;
    shape.glowAbove = (0.11f + 0.07f * ridge) * (1.0f + 1.5f * bigB) * bigE;
    shape.musicGlow = u - m > 0.75f ? 0.34f * smoothStep01 ((u - m) / (5.0f * s)) * smoothStep01 ((bottom - m) / (26.0f * s))
                                    : 0.0f;
    shape.innerGlow = (0.72f + 0.28f * ridge) * 0.84f * bigE;
    shape.darkFalloff = (0.76f + 0.24f * ridge) * 0.78f * bigE;
}

/** The key line's style at a column's centre, between the two curve points around it;
    segment, the first of the two, only moves forward over a render's columns. */
void styleKeyLine (ColumnShape& shape, const std::vector<KeyPointStyle>& points, float centre, size_t& segment) noexcept
{
    const size_t lastSegment = points.size() >= 2 ? points.size() - 2 : 0;
    while (segment < lastSegment && points[segment + 1].x < centre)
        ++segment;
    if (points.size() >= 2)
    {
        const auto& p = points[segment];
        const auto& q = points[segment + 1];
        const float t = q.x > p.x ? juce::jlimit (0.0f, 1.0f, (centre - p.x) / (q.x - p.x)) : 0.0f;
        shape.lineStrength = p.lineStrength + (q.lineStrength - p.lineStrength) * t;
        shape.glowStrength = p.glowStrength + (q.glowStrength - p.glowStrength) * t;
        for (int k = 0; k < 3; ++k)
        {
            shape.lineColour[k] = p.lineColour[k] + (q.lineColour[k] - p.lineColour[k]) * t;
            shape.glowColour[k] = p.glowColour[k] + (q.glowColour[k] - p.glowColour[k]) * t;
        }
    }
    shape.keyDrawn = shape.lineStrength > 0.004f;
}

/** The rows a column's composition takes: the edges of the music and cut lines, the glows'
    reach above and below them, and the key line's rows. */
void placeColumnRows (ColumnShape& shape, const RenderReach& render) noexcept
{
    const int lastRow = render.lastRow;
    const float m = shape.music, u = shape.cut, cm = shape.musicCos, cu = shape.cutCos;
    shape.musicStart = juce::jlimit (0, lastRow, (int) std::floor (m - 0.5f / cm - 0.5f) + 1);
    shape.musicEnd = juce::jlimit (shape.musicStart, lastRow, (int) std::ceil (m + 0.5f / cm - 0.5f));
    shape.cutStart = juce::jlimit (0, lastRow, (int) std::floor (u - 0.5f / cu - 0.5f) + 1);
    shape.cutEnd = juce::jlimit (shape.cutStart, lastRow, (int) std::ceil (u + 0.5f / cu - 0.5f));
    if (shape.cutStart < shape.musicEnd)
    {
        shape.musicStart = shape.cutStart = std::min (shape.musicStart, shape.cutEnd);
        shape.musicEnd = shape.cutEnd;
    }
    const float a = shape.musicGlow > 0.0f ? m - render.reach[3] / cm : u;
    shape.first = juce::jlimit (0, shape.musicStart, (int) std::floor (std::min (a, u - render.reach[2])));
    shape.end = juce::jlimit (shape.cutEnd, lastRow, (int) std::ceil (u + render.reach[1]));

    shape.keyFirst = shape.keyEnd = 0;
    if (shape.keyDrawn)
    {
        const float keyReach = render.keyReach;
        const float span = std::min (44.0f * render.scale, keyReach / shape.keyCos + std::abs (shape.keySlope) / 2.0f);
        shape.keyFirst = juce::jlimit (0, lastRow, (int) std::floor (std::max (shape.keyMin - keyReach, shape.key - span)));
        shape.keyEnd = juce::jlimit (shape.keyFirst, lastRow, (int) std::ceil (std::min (shape.keyMax + keyReach, shape.key + span)));
    }
}

/** The hash of a column's quantised inputs: a column whose hash did not change is skipped.
    Stored hashes are odd, so that 0 stands for an empty record. */
std::uint64_t columnHash (const ColumnShape& shape) noexcept
{
    std::uint64_t h = hashStart;
    hashInput (h, shape.music, 4.0f);
    hashInput (h, shape.cut, 4.0f);
    hashInput (h, shape.musicSlope, 3.0f);
    hashInput (h, shape.cutSlope, 3.0f);
    hashInput (h, shape.innerGlow, 160.0f);
    hashInput (h, shape.glowAbove, 400.0f);
    hashInput (h, 0.85f * shape.bandShare, 48.0f);
    hashInput (h, shape.musicGlow, 128.0f);
    if (shape.keyDrawn)
    {
        hashInput (h, shape.key, 4.0f);
        hashInput (h, shape.keySlope, 3.0f);
        hashInput (h, shape.keyMin, 2.0f);
        hashInput (h, shape.keyMax, 2.0f);
        hashInput (h, shape.lineStrength, 128.0f);
        hashInput (h, shape.lineColour[0], 0.5f);
        hashInput (h, shape.lineColour[1], 0.5f);
        hashInput (h, shape.lineColour[2], 0.5f);
        hashInput (h, shape.glowStrength, 200.0f);
    }
    return h | 1u;
}

/** The rows of a column this render composes, sorted by their first row: all of them with
    force or for an empty record, else one span over the old and the new rows (when the curves
    moved by more than their rows' height, the rows between the two changed from background to
    fill or back) and the old key line's rows; then the new key line's rows. */
int rowSpansToCompose (const ColumnShape& shape, const ColumnRecord& previous, bool force, int lastRow,
                       RowSpan (&spans)[4]) noexcept
{
    int count = 0;
    if (force || previous.hash == 0)
    {
        spans[count++] = { force ? shape.first : 0, lastRow };
    }
    else
    {
        spans[count++] = { std::min (previous.first, shape.first), std::max (previous.end, shape.end) };
        spans[count++] = { previous.keyFirst, previous.keyEnd };
    }
    spans[count++] = { shape.keyFirst, shape.keyEnd };
    std::sort (spans, spans + count, [] (const RowSpan& x, const RowSpan& y) { return x.first < y.first; });
    return count;
}

/** Makes the spans the job's row ranges, without overlap, and records them as changed. The
    plain fill from the column's end down to the last row is left out: fillTail is where the
    copy after the column loop starts it. */
void setRowRanges (ColumnJob& job, const RowSpan* spans, int count, int c, int end, int lastRow, int& fillTail,
                   ChangedAreas& changed) noexcept
{
    int composedTo = 0;
    job.rangeCount = 0;
    for (int k = 0; k < count; ++k)
    {
        const int from = std::max (spans[k].first, composedTo);
        if (spans[k].end <= from)
            continue;
        int to = spans[k].end;
        if (to == lastRow && end < to)
        {
            fillTail = std::max (from, end);
            to = fillTail;
        }
        if (to > from)
        {
            job.rangeFirst[job.rangeCount] = from;
            job.rangeEnd[job.rangeCount++] = to;
        }
        changed.add (c, from, spans[k].end);
        composedTo = spans[k].end;
    }
}
} // namespace

RenderReach SpectrumView::renderReach (const ColumnJob& job, int height) const noexcept
{
    RenderReach render;
    render.scale = layerScale;
    render.bottom = plotBounds.getBottom() * layerScale;
    render.lastRow = juce::jlimit (0, height, (int) std::ceil (render.bottom));
    for (int k = 0; k < 5; ++k)
        render.reach[k] = (float) job.kernelLength[k] / 4.0f;
    render.keyReach = render.reach[4] + 0.7f * layerScale;
    return render;
}

// The two steps called once per pixel column are inlined into the column loop: out of line,
// passing the shape through memory costs about 100 instructions a column.
forcedinline ColumnShape SpectrumView::shapeColumn (int c, const RenderReach& render, size_t& keySegment) const noexcept
{
    const int width = (int) musicColumnY.size();
    const auto at = [width] (const std::vector<float>& a, int i) { return a[(size_t) juce::jlimit (0, width - 1, i)]; };
    ColumnShape shape;
    shape.music = musicColumnY[(size_t) c];
    shape.cut = cutColumnY[(size_t) c];
    shape.musicSlope = (at (musicColumnY, c + 1) - at (musicColumnY, c - 1)) / 2.0f;
    shape.cutSlope = (at (cutColumnY, c + 1) - at (cutColumnY, c - 1)) / 2.0f;
    shape.musicCos = slopeCosine (shape.musicSlope);
    shape.cutCos = slopeCosine (shape.cutSlope);
    shape.key = keyColumnY[(size_t) c];
    shape.keySlope = (at (keyColumnY, c + 1) - at (keyColumnY, c - 1)) / 2.0f;
    shape.keyCos = slopeCosine (shape.keySlope);
    shape.keyMin = keyColumnMinY[(size_t) c];
    shape.keyMax = keyColumnMaxY[(size_t) c];

    shadeColumn (shape, ridge[(size_t) c], render);
    styleKeyLine (shape, keyPoints, (float) c + 0.5f, keySegment);
    placeColumnRows (shape, render);
    return shape;
}

forcedinline void SpectrumView::fillColumnJob (ColumnJob& job, const ColumnShape& shape, int c, const PictureImages& images,
                                  bool fadeProfile) const noexcept
{
    const auto& colours = columnColours[(size_t) c];
    float cutRgb[3];
    for (int k = 0; k < 3; ++k)
        cutRgb[k] = colours.lighter[k] + (colours.pale[k] - colours.lighter[k]) * 0.85f * shape.bandShare;
    job.background = images.background.getPixelPointer (c, 0);
    job.fill = images.fill.getPixelPointer (c, 0);
    job.picture = images.picture.getPixelPointer (c, 0);
    job.noise = noiseDither.data() + (c & 63);
    job.first = shape.first;
    job.end = shape.end;
    job.musicStart = shape.musicStart;
    job.musicEnd = shape.musicEnd;
    job.cutStart = shape.cutStart;
    job.cutEnd = shape.cutEnd;
    job.music4 = juce::roundToInt (4.0f * shape.music);
    job.cut4 = juce::roundToInt (4.0f * shape.cut);
    job.musicCos = fixed12 (shape.musicCos);
    job.cutCos = fixed12 (shape.cutCos);
    job.innerGlow = fixed12 (shape.innerGlow);
    job.darkFalloff = fixed12 (shape.darkFalloff);
    job.glowAbove = fixed12 (shape.glowAbove);
    job.musicGlow = fixed12 (shape.musicGlow);
    job.fadeWeight = fadeProfile ? fixed12 (fadeWeights[(size_t) c]) : 0;
    job.rowFade = job.fadeWeight > 0 ? rowFadeFixed.data() : nullptr; // no shading: nothing to weaken
    toFixedColour (cutRgb, job.cutColour);
    toFixedColour (colours.darker, job.darker);
    toFixedColour (colours.lighter, job.lighter);
    job.keyFirst = shape.keyFirst;
    job.keyEnd = shape.keyEnd;
    job.key4 = juce::roundToInt (4.0f * shape.key);
    job.keyHalfSlope4 = juce::roundToInt (2.0f * std::abs (shape.keySlope));
    job.keyMin4 = juce::roundToInt (4.0f * shape.keyMin);
    job.keyMax4 = juce::roundToInt (4.0f * shape.keyMax);
    job.keyCos = fixed12 (shape.keyCos);
    job.keyCore4 = juce::roundToInt (0.7f * layerScale * 4.0f);
    job.lineStrength = fixed12 (shape.lineStrength);
    job.glowStrength = fixed12 (shape.glowStrength);
    toFixedColour (shape.lineColour, job.lineColour);
    toFixedColour (shape.glowColour, job.glowColour);
}

void SpectrumView::renderPicture (juce::RectangleList<int>& changed, bool force)
{
    const int width = pictureImage.getWidth(), height = pictureImage.getHeight();
    if (width <= 0 || height <= 0 || ! backgroundLayer.isValid() || ! fillLayer.isValid())
        return;
    prepareColumnCurves();

    PictureImages images { { backgroundLayer, juce::Image::BitmapData::readOnly },
                           { fillLayer, juce::Image::BitmapData::readOnly },
                           { pictureImage, juce::Image::BitmapData::readWrite } };
    auto& picture = images.picture;
    jassert (images.background.lineStride == picture.lineStride && images.fill.lineStride == picture.lineStride);
    if ((int) columnCache.size() != width)
        columnCache.assign ((size_t) width, ColumnRecord {});

    // What every column's job shares: the rows' stride and the glow kernels.
    ColumnJob job;
    job.lineStride = picture.lineStride;
    for (int k = 0; k < 5; ++k)
    {
        job.kernels[k] = glowKernels[(size_t) k].data();
        job.kernelLength[k] = (int) glowKernels[(size_t) k].size() - 1;
    }
    const bool fadeProfile = (int) fadeWeights.size() >= width && (int) rowFadeFixed.size() >= height;
    const auto render = renderReach (job, height);

    // With force the whole background is copied once here, in one piece: the rows below the
    // plot stay so, and the columns are composed over the rest.
    if (force)
        std::memcpy (picture.getLinePointer (0), images.background.getLinePointer (0), (size_t) (picture.lineStride * height));

    // The jobs of the columns that changed.
    ChangedAreas areas (width);
    columnJobs.clear();
    fillTailFrom.assign ((size_t) width, render.lastRow);
    size_t keySegment = 0;
    for (int c = 0; c < width; ++c)
    {
        const auto shape = shapeColumn (c, render, keySegment);
        const auto h = columnHash (shape);
        auto& record = columnCache[(size_t) c];
        if (! force && record.hash == h)
            continue;

        fillColumnJob (job, shape, c, images, fadeProfile);
        RowSpan spans[4];
        const int count = rowSpansToCompose (shape, record, force, render.lastRow, spans);
        setRowRanges (job, spans, count, c, shape.end, render.lastRow, fillTailFrom[(size_t) c], areas);
        areas.add (c, shape.keyFirst, shape.keyEnd);
        record = { h, shape.first, shape.end, shape.keyFirst, shape.keyEnd };
        columnJobs.push_back (job);
    }

    composeInBands (columnJobs, picture.pixelStride);

    // The fill tails.
    copyColumnStretches (images.fill, picture, width, [this] (int c) { return fillTailFrom[(size_t) c]; },
                         [lastRow = render.lastRow] (int) { return lastRow; });

    // The key line last, over everything the columns show.
    shadeKeyLinesInBands (columnJobs, picture.pixelStride);

    if (force)
        changed.add ({ 0, 0, width, height });
    else
        areas.addTo (changed);
}
} // namespace velmor::ui
