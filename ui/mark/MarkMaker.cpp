// Build-time generator of the wordmark's mark picture: writes a 512 x 453 RGBA PNG (8 bits per
// channel, straight alpha) to the path given as its only argument.
//
// The mark: seven rounded bars rising and falling like a spectrum, a pale disc resting above
// the middle ones, and the bars carved away around the disc with a gap and a soft halo, so the
// music's bars visibly make room for the key. Shapes are sampled 4 x 4 per pixel.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int width = 512;
constexpr int height = 453;

struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0; // premultiplied, 0..1
};

// Source-over of a colour (straight, 0..1) at coverage a onto a premultiplied pixel.
void over (Rgba& dst, float r, float g, float b, float a)
{
    dst.r = r * a + dst.r * (1.0f - a);
    dst.g = g * a + dst.g * (1.0f - a);
    dst.b = b * a + dst.b * (1.0f - a);
    dst.a = a + dst.a * (1.0f - a);
}

constexpr int barCount = 7;
constexpr float barWidth = 46.0f, barGap = 18.0f, barBottom = 430.0f;
constexpr float barsLeft = (width - (barCount * barWidth + (barCount - 1) * barGap)) * 0.5f;
constexpr float discX = 256.0f, discY = 112.0f, discRadius = 84.0f, carveGap = 24.0f;

float barTop (int k)
{
    const float u = (static_cast<float> (k) - 3.0f) / 2.4f;
    return barBottom - (150.0f + 250.0f * std::exp (-u * u));
}

// Inside a bar (a rectangle with fully rounded ends), minus the carve around the disc.
bool insideBars (float x, float y, float& shade)
{
    const float carveX = x - discX, carveY = y - discY;
    if (carveX * carveX + carveY * carveY < (discRadius + carveGap) * (discRadius + carveGap))
        return false;

    for (int k = 0; k < barCount; ++k)
    {
        const float left = barsLeft + static_cast<float> (k) * (barWidth + barGap);
        const float radius = barWidth * 0.5f;
        const float cx = left + radius;
        const float top = barTop (k) + radius, bottom = barBottom - radius;
        const float dy = y < top ? y - top : (y > bottom ? y - bottom : 0.0f);
        const float dx = x - cx;
        if (dx * dx + dy * dy <= radius * radius)
        {
            shade = std::clamp ((barBottom - y) / 400.0f, 0.0f, 1.0f);
            return true;
        }
    }
    return false;
}

bool insideDisc (float x, float y)
{
    const float dx = x - discX, dy = y - discY;
    return dx * dx + dy * dy <= discRadius * discRadius;
}

Rgba shadePixel (int px, int py)
{
    Rgba pixel;

    // Halo: a faint glow filling the room around the disc, fading over the gap.
    {
        const float dx = static_cast<float> (px) + 0.5f - discX, dy = static_cast<float> (py) + 0.5f - discY;
        const float d = std::sqrt (dx * dx + dy * dy) - discRadius;
        if (d > 0.0f && d < carveGap + 20.0f)
        {
            const float t = 1.0f - d / (carveGap + 20.0f);
            over (pixel, 0.84f, 0.76f, 1.0f, 0.22f * t * t);
        }
    }

    float barCoverage = 0, discCoverage = 0, shadeSum = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
        {
            const float x = static_cast<float> (px) + (static_cast<float> (sx) + 0.5f) * 0.25f;
            const float y = static_cast<float> (py) + (static_cast<float> (sy) + 0.5f) * 0.25f;
            float shade = 0;
            if (insideBars (x, y, shade))
            {
                barCoverage += 1.0f / 16.0f;
                shadeSum += shade / 16.0f;
            }
            if (insideDisc (x, y))
                discCoverage += 1.0f / 16.0f;
        }

    if (barCoverage > 0)
    {
        // Indigo-violet at the foot of the bars to lavender at their tops.
        const float t = shadeSum / barCoverage;
        over (pixel, (95.0f + (180.0f - 95.0f) * t) / 255.0f,
              (70.0f + (179.0f - 70.0f) * t) / 255.0f,
              (190.0f + (218.0f - 190.0f) * t) / 255.0f, barCoverage);
    }
    if (discCoverage > 0)
        over (pixel, 0.94f, 0.92f, 1.0f, discCoverage);

    return pixel;
}

void appendBigEndian (std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<unsigned char> ((v >> shift) & 0xff));
}

void appendChunk (std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    appendBigEndian (out, static_cast<uint32_t> (data.size()));
    const size_t typeStart = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());
    const uLong crc = crc32 (0, out.data() + typeStart, static_cast<uInt> (out.size() - typeStart));
    appendBigEndian (out, static_cast<uint32_t> (crc));
}

unsigned char toByte (float v)
{
    return static_cast<unsigned char> (std::clamp (std::lround (v * 255.0f), 0L, 255L));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velmor-mark-maker <output.png>\n");
        return 2;
    }

    // Raw scanlines, each led by filter type 0 (none); colours stored with straight alpha.
    std::vector<unsigned char> raw;
    raw.reserve (static_cast<size_t> (height) * (1 + width * 4));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0);
        for (int x = 0; x < width; ++x)
        {
            const Rgba p = shadePixel (x, y);
            const float a = p.a;
            raw.push_back (a > 0 ? toByte (p.r / a) : 0);
            raw.push_back (a > 0 ? toByte (p.g / a) : 0);
            raw.push_back (a > 0 ? toByte (p.b / a) : 0);
            raw.push_back (toByte (a));
        }
    }

    uLongf packedSize = compressBound (static_cast<uLong> (raw.size()));
    std::vector<unsigned char> packed (packedSize);
    if (compress2 (packed.data(), &packedSize, raw.data(), static_cast<uLong> (raw.size()), 9) != Z_OK)
    {
        std::fprintf (stderr, "velmor-mark-maker: compression failed\n");
        return 1;
    }
    packed.resize (packedSize);

    std::vector<unsigned char> header;
    appendBigEndian (header, width);
    appendBigEndian (header, height);
    header.insert (header.end(), { 8, 6, 0, 0, 0 }); // 8 bits, RGBA, deflate, adaptive, no interlace

    std::vector<unsigned char> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    appendChunk (png, "IHDR", header);
    appendChunk (png, "IDAT", packed);
    appendChunk (png, "IEND", {});

    std::FILE* file = std::fopen (argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf (stderr, "velmor-mark-maker: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite (png.data(), 1, png.size(), file) == png.size();
    const bool closed = std::fclose (file) == 0;
    if (! written || ! closed)
    {
        std::fprintf (stderr, "velmor-mark-maker: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
