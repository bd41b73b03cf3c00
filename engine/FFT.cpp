// The engine's real-input FFT: N real samples packed in bit-reversed order into N/2
// complex values, an in-place radix-2 decimation-in-time transform (the packing and the
// first two stages, whose twiddles are 1 and -j, fused into one radix-4 pass), and the
// split into the power spectrum of the N-point real transform.
#include "engine/FFT.h"

#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

/** n radix-2 butterflies between a top and a bottom half with their twiddles w:
    top' = top + w bottom, bottom' = top - w bottom. The halves never overlap. */
void butterflies (float* __restrict topR, float* __restrict topI, float* __restrict botR,
                  float* __restrict botI, const float* __restrict wr, const float* __restrict wi,
                  int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const float tr = wr[k] * botR[k] - wi[k] * botI[k];
        const float ti = wr[k] * botI[k] + wi[k] * botR[k];
        botR[k] = topR[k] - tr;
        botI[k] = topI[k] - ti;
        topR[k] += tr;
        topI[k] += ti;
    }
}

/** Power of bins 1..M-1 of the N-point real transform from the M-point complex transform Z
    of the packed samples: X_k = E_k + e^(-2 pi j k / N) O_k, with the transforms of the even
    samples E_k = (Z_k + Z*_(M-k)) / 2 and of the odd samples O_k = -j (Z_k - Z*_(M-k)) / 2. */
void splitPower (const float* __restrict re, const float* __restrict im, const float* __restrict c,
                 const float* __restrict s, float* __restrict power, int m) noexcept
{
    for (int k = 1; k < m; ++k)
    {
        const float zr = re[k], zi = im[k];
        const float cr = re[m - k], ci = -im[m - k];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const float dr = 0.5f * (zr - cr), di = 0.5f * (zi - ci);
        // (c + j s) (-j) (dr + j di) = (c + j s) (di - j dr)
        const float xr = er + c[k] * di + s[k] * dr;
        const float xi = ei + s[k] * di - c[k] * dr;
        power[k] = xr * xr + xi * xi;
    }
}

/** Two radix-2 stages at once on one block of 4h points, given as its quarters a, b, c,
    d (real and imaginary parts; they never overlap): span 2h with twiddles
    w1 = e^(-2 pi j k / 2h) pairs a with b and c with d, then span 4h with
    w2 = e^(-2 pi j k / 4h) pairs a with c and, with w2 (-j), b with d. */
void butterflyPairs (float* __restrict ar, float* __restrict ai, float* __restrict br,
                     float* __restrict bi, float* __restrict cr, float* __restrict ci,
                     float* __restrict dr, float* __restrict di, const float* __restrict w1r,
                     const float* __restrict w1i, const float* __restrict w2r,
                     const float* __restrict w2i, int h) noexcept
{
    for (int k = 0; k < h; ++k)
    {
        const float tbr = w1r[k] * br[k] - w1i[k] * bi[k], tbi = w1r[k] * bi[k] + w1i[k] * br[k];
        const float tdr = w1r[k] * dr[k] - w1i[k] * di[k], tdi = w1r[k] * di[k] + w1i[k] * dr[k];
        const float a1r = ar[k] + tbr, a1i = ai[k] + tbi;
        const float b1r = ar[k] - tbr, b1i = ai[k] - tbi;
        const float c1r = cr[k] + tdr, c1i = ci[k] + tdi;
        const float d1r = cr[k] - tdr, d1i = ci[k] - tdi;

        const float tcr = w2r[k] * c1r - w2i[k] * c1i, tci = w2r[k] * c1i + w2i[k] * c1r;
        // w2 (-j) d1 = -j (ur + j ui) = ui - j ur
        const float ur = w2r[k] * d1r - w2i[k] * d1i, ui = w2r[k] * d1i + w2i[k] * d1r;

        ar[k] = a1r + tcr;
        ai[k] = a1i + tci;
        cr[k] = a1r - tcr;
        ci[k] = a1i - tci;
        br[k] = b1r + ui;
        bi[k] = b1i - ur;
        dr[k] = b1r - ui;
        di[k] = b1i + ur;
    }
}
} // namespace

void FFT::prepare (int n)
{
    int bits = 2;
    while ((1 << bits) < n && bits < 30)
        ++bits;

    size = 1 << bits;
    half = size / 2;

    twiddleCos.assign ((size_t) half, 0.0f);
    twiddleSin.assign ((size_t) half, 0.0f);
    for (int span = 2; span <= half; span *= 2)
    {
        const int h = span / 2;
        for (int k = 0; k < h; ++k)
        {
            const double angle = -2.0 * kPi * (double) k / (double) span;
            twiddleCos[(size_t) (h + k)] = (float) std::cos (angle);
            twiddleSin[(size_t) (h + k)] = (float) std::sin (angle);
        }
    }

    splitCos.assign ((size_t) half + 1, 0.0f);
    splitSin.assign ((size_t) half + 1, 0.0f);
    for (int k = 0; k <= half; ++k)
    {
        const double angle = -2.0 * kPi * (double) k / (double) size;
        splitCos[(size_t) k] = (float) std::cos (angle);
        splitSin[(size_t) k] = (float) std::sin (angle);
    }

    const int halfBits = bits - 1;
    bitReverse.assign ((size_t) half, 0);
    for (int k = 0; k < half; ++k)
    {
        int reversed = 0;
        for (int b = 0; b < halfBits; ++b)
            reversed |= ((k >> b) & 1) << (halfBits - 1 - b);
        bitReverse[(size_t) k] = reversed;
    }

    re.assign ((size_t) half, 0.0f);
    im.assign ((size_t) half, 0.0f);
}

void FFT::transformPacked (const float* x) noexcept
{
    float* const r = re.data();
    float* const i = im.data();
    const int* const rev = bitReverse.data();

    // Position p of the bit-reversed order holds z_rev(p) = x[2 rev(p)] + j x[2 rev(p) + 1].
    if (half == 2)
    {
        r[0] = x[0] + x[2];
        i[0] = x[1] + x[3];
        r[1] = x[0] - x[2];
        i[1] = x[1] - x[3];
        return;
    }

    // Packing and spans 2 and 4 in one pass per group of four.
    for (int b = 0; b < half; b += 4)
    {
        const float* z0 = x + 2 * rev[b];
        const float* z1 = x + 2 * rev[b + 1];
        const float* z2 = x + 2 * rev[b + 2];
        const float* z3 = x + 2 * rev[b + 3];
        const float ar0 = z0[0] + z1[0], ai0 = z0[1] + z1[1];
        const float ar1 = z0[0] - z1[0], ai1 = z0[1] - z1[1];
        const float ar2 = z2[0] + z3[0], ai2 = z2[1] + z3[1];
        const float ar3 = z2[0] - z3[0], ai3 = z2[1] - z3[1];
        // -j (ar3 + j ai3) = ai3 - j ar3
        r[b] = ar0 + ar2;
        i[b] = ai0 + ai2;
        r[b + 2] = ar0 - ar2;
        i[b + 2] = ai0 - ai2;
        r[b + 1] = ar1 + ai3;
        i[b + 1] = ai1 - ar3;
        r[b + 3] = ar1 - ai3;
        i[b + 3] = ai1 + ar3;
    }

    // The later stages two at a time (one pass over the data for spans s and 2s), and a
    // last single stage when their number is odd.
    const float* const wr = twiddleCos.data();
    const float* const wi = twiddleSin.data();
    int span = 8;
    for (; 2 * span <= half; span *= 4)
    {
        const int h = span / 2;
        for (int b = 0; b < half; b += 2 * span)
            butterflyPairs (r + b, i + b, r + b + h, i + b + h, r + b + span, i + b + span,
                            r + b + span + h, i + b + span + h, wr + h, wi + h, wr + span,
                            wi + span, h);
    }
    if (span == half)
    {
        const int h = span / 2;
        butterflies (r, i, r + h, i + h, wr + h, wi + h, h);
    }
}

void FFT::forward (const float* x, float* power) noexcept
{
    if (half == 0)
        return;

    transformPacked (x);

    // Bins 0 and M both come from Z_0 alone: X_0 = Re + Im, X_M = Re - Im.
    const float dc = re[0] + im[0];
    const float nyquist = re[0] - im[0];
    power[0] = dc * dc;
    power[half] = nyquist * nyquist;
    splitPower (re.data(), im.data(), splitCos.data(), splitSin.data(), power, half);
}
} // namespace velmor::dsp
