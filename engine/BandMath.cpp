// Band-array logarithms, exponentials and powers, vectorised. Floats are taken apart with
// integer operations, so subnormal arguments need no floating-point step that a flush mode
// would zero.
//
// log2 (x) = k + log2 (1 + f) with 1 + f in [sqrt (1/2), sqrt (2)), in float: log (1 + f) by
// the classic split f - f^2/2 + s (f^2/2 + R (s^2)), s = f / (2 + f), with f - f^2/2 cut to
// its leading 12 bits so that its product with the leading bits of 1 / ln 2 is exact (the
// method of the BSD C libraries' log2f; error below 1 ulp). Its three parts (k, the exact
// product, the small rest) summed in double give log2 to about 2^-32 for the power.
// 2^t = 2^n 2^r with n the nearest integer, |r| <= 1/2, in double precision: the exponential
// series of r ln 2 to the 9th power (relative error below 7e-12), 2^n added to the exponent
// bits, one rounding to float (within half an ulp but for the rare result next to a tie).
// x^y = 2^(y log2 (x)).
#include "engine/BandMath.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace velmor::dsp
{
namespace
{
using FloatV2 = float __attribute__ ((vector_size (8)));
using Int64V2 = long long __attribute__ ((vector_size (16)));
using Int64V4 = long long __attribute__ ((vector_size (32)));

#define VELMOR_INLINE [[gnu::always_inline]] inline

// R (z) of log (1 + f) = f - f^2/2 + s (f^2/2 + R), |(log (1 + s) - log (1 - s)) / s - R| < 2^-34.
constexpr float kLg1 = 0.6666666269302368f, kLg2 = 0.40000972151756287f;
constexpr float kLg3 = 0.2849878668785095f, kLg4 = 0.24279078841209412f;
// 1 / ln 2 as a leading part of 12 bits and the rest.
constexpr float kInvLn2Hi = 1.44287109375f, kInvLn2Lo = -1.7605285393074155e-4f;
// (ln 2)^k / k! for k = 0..9: 2^r = c0 + c1 r + c2 r^2 + ...
constexpr double kExp2Series[] = { 1.0,
                                   0.6931471805599453,
                                   0.2402265069591007,
                                   0.055504108664821576,
                                   0.009618129107628477,
                                   0.0013333558146428441,
                                   0.00015403530393381606,
                                   1.5252733804059838e-05,
                                   1.3215486790144305e-06,
                                   1.0178086009239696e-07 };
constexpr double kRoundingShifter = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer

/** The vector types of one kernel width: W floats, as W int32, as half of them, and W / 2
    doubles and int64. */
template <typename F>
struct Types
{
    static constexpr bool wide = sizeof (F) == sizeof (FloatV8);
    using I = std::conditional_t<wide, IntV8, IntV4>;
    using H = std::conditional_t<wide, FloatV4, FloatV2>;
    using D = std::conditional_t<wide, DoubleV4, DoubleV2>;
    using L = std::conditional_t<wide, Int64V4, Int64V2>;
};

enum class Op
{
    log2, // log2 (x)
    exp2, // 2^(scale x x)
    pow   // x^scale
};

template <typename F>
struct Kernel
{
    using I = typename Types<F>::I;
    using H = typename Types<F>::H;
    using D = typename Types<F>::D;
    using L = typename Types<F>::L;
    static constexpr int width = int (sizeof (F) / sizeof (float));

    /** The lanes converted to two halves of doubles. */
    VELMOR_INLINE static void toDouble (const F& v, D& lo, D& hi) noexcept
    {
        if constexpr (width == 4)
        {
            lo = __builtin_convertvector (__builtin_shufflevector (v, v, 0, 1), D);
            hi = __builtin_convertvector (__builtin_shufflevector (v, v, 2, 3), D);
        }
        else
        {
            lo = __builtin_convertvector (__builtin_shufflevector (v, v, 0, 1, 2, 3), D);
            hi = __builtin_convertvector (__builtin_shufflevector (v, v, 4, 5, 6, 7), D);
        }
    }

    /** Two halves of doubles rounded to float, side by side. */
    VELMOR_INLINE static void toFloat (const D& lo, const D& hi, F& out) noexcept
    {
        const H a = __builtin_convertvector (lo, H);
        const H b = __builtin_convertvector (hi, H);
        if constexpr (width == 4)
            out = __builtin_shufflevector (a, b, 0, 1, 2, 3);
        else
            out = __builtin_shufflevector (a, b, 0, 1, 2, 3, 4, 5, 6, 7);
    }

    /** c[0] + c[1] x + ... + c[N - 1] x^(N - 1) by Estrin's scheme: pairs of terms first,
        then pairs of pairs, so the chain of dependent steps is short. */
    template <int N>
    VELMOR_INLINE static void polynomial (const double (&c)[N], const D& x, D& out) noexcept
    {
        D terms[(N + 1) / 2];
        for (int k = 0; k < N / 2; ++k)
            terms[k] = c[2 * k] + c[2 * k + 1] * x;
        if constexpr (N % 2 == 1)
            terms[N / 2] = D {} + c[N - 1];
        D power = x * x;
        for (int count = (N + 1) / 2; count > 1; count = (count + 1) / 2)
        {
            for (int k = 0; k < count / 2; ++k)
                terms[k] = terms[2 * k] + power * terms[2 * k + 1];
            if (count % 2 == 1)
                terms[count / 2] = terms[count - 1];
            power = power * power;
        }
        out = terms[0];
    }

    /** The three parts of log2 (x) for a positive finite x, whose sum is the logarithm: the
        exponent k, a leading part that is an exact product and the small rest. */
    VELMOR_INLINE static void log2Parts (const F& x, F& k, F& lead, F& rest) noexcept
    {
        const I bits = (I) x;
        // A subnormal is its mantissa (an integer, exact as a float) times 2^-149.
        const I subnormal = ((bits >> 23) & 0xff) == 0;
        const F mantissaValue = __builtin_convertvector (bits & 0x7fffff, F);
        const I normal = subnormal ? (I) mantissaValue : bits;
        const I mantissa = normal & 0x7fffff;
        const I upper = mantissa > 0x3504f3; // above sqrt (2): take half of it
        k = __builtin_convertvector (((normal >> 23) & 0xff) - 127 - upper + (subnormal & -149), F);
        const F m = (F) (mantissa | (0x3f800000 + (upper & -0x00800000)));

        const F f = m - 1.0f; // exact
        const F s = f / (2.0f + f);
        const F z = s * s;
        const F w = z * z;
        const F halfSquare = 0.5f * f * f;
        const F r = s * (halfSquare + (z * (kLg1 + w * kLg3) + w * (kLg2 + w * kLg4)));
        const F hi = (F) ((I) (f - halfSquare) & int (0xfffff000));
        const F lo = (f - hi) - halfSquare + r;
        lead = hi * kInvLn2Hi;
        rest = (lo + hi) * kInvLn2Lo + lo * kInvLn2Hi;
    }

    /** The lanes of x that are not a positive finite number (flag set), and what log2 gives
        there: -infinity for 0 (or zeroValue), NaN for a negative number, infinity and NaN
        themselves. */
    VELMOR_INLINE static void specials (const F& x, float zeroValue, F& value, I& flag) noexcept
    {
        const I bits = (I) x;
        const I zero = (bits & 0x7fffffff) == 0;
        const I negative = (bits < 0) & ~zero;
        flag = zero | negative | (((bits >> 23) & 0xff) == 0xff);
        const F none {};
        value = zero ? none + zeroValue : (negative ? none + __builtin_nanf ("") : x);
    }

    /** 2^t of half of the lanes in double precision, for t from -160 to 150. */
    VELMOR_INLINE static void exp2Half (const D& t, D& out) noexcept
    {
        const D shifted = t + kRoundingShifter; // n, the nearest integer, in its low bits
        D p;
        polynomial (kExp2Series, t - (shifted - kRoundingShifter), p);
        out = (D) ((L) p + ((L) shifted << 52)); // times 2^n
    }

    /** 2^t rounded to float, for t in double precision as two halves. */
    VELMOR_INLINE static void exp2 (const D& tLo, const D& tHi, F& out) noexcept
    {
        // Beyond the float range the result is infinity or 0; NaN compares false and stays.
        D lo = tLo > 150.0 ? D {} + 150.0 : tLo;
        D hi = tHi > 150.0 ? D {} + 150.0 : tHi;
        lo = lo < -160.0 ? D {} - 160.0 : lo;
        hi = hi < -160.0 ? D {} - 160.0 : hi;
        D pLo, pHi;
        exp2Half (lo, pLo);
        exp2Half (hi, pHi);
        F t;
        toFloat (pLo, pHi, out);
        toFloat (lo, hi, t);
        const F none {};
        out = t < -126.0f ? none : out; // no subnormal results, in any float mode
        out = t == t ? out : t;
    }

    /** One vector of results: log2 (v), 2^(scale x v) or v^scale. */
    template <Op op>
    VELMOR_INLINE static void compute (const F& v, double scale, F& result) noexcept
    {
        if constexpr (op == Op::exp2)
        {
            D lo, hi;
            toDouble (v, lo, hi);
            exp2 (lo * scale, hi * scale, result);
            return;
        }
        F k, lead, rest;
        log2Parts (v, k, lead, rest);
        if constexpr (op == Op::log2)
        {
            result = rest + lead + k;
        }
        else
        {
            D kLo, kHi, leadLo, leadHi, restLo, restHi;
            toDouble (k, kLo, kHi);
            toDouble (lead, leadLo, leadHi);
            toDouble (rest, restLo, restHi);
            exp2 ((kLo + leadLo + restLo) * scale, (kHi + leadHi + restHi) * scale, result);
        }
        F value;
        I flag;
        specials (v, op == Op::pow ? 0.0f : -__builtin_inff(), value, flag);
        result = flag ? value : result;
    }

    /** The operation on count floats. A tail shorter than a vector is done as the last whole
        vector of the array, computed before the loop (so from the arguments even when the
        results overwrite them) and stored after it; only an array shorter than one vector
        goes through a padded local vector. */
    template <Op op>
    VELMOR_INLINE static void run (const float* x, float* out, int count, double scale) noexcept
    {
        F v, result;
        if (count < width)
        {
            float lanes[width];
            for (int j = 0; j < width; ++j)
                lanes[j] = j < count ? x[j] : 1.0f;
            loadVector (v, lanes);
            compute<op> (v, scale, result);
            storeVector (lanes, result);
            for (int j = 0; j < count; ++j)
                out[j] = lanes[j];
            return;
        }

        const int last = count - width;
        F lastResult;
        loadVector (v, x + last);
        compute<op> (v, scale, lastResult);
        for (int i = 0; i < last; i += width)
        {
            loadVector (v, x + i);
            compute<op> (v, scale, result);
            storeVector (out + i, result);
        }
        storeVector (out + last, lastResult);
    }
};

template <Op op>
void narrow (const float* x, float* out, int count, double scale) noexcept
{
    Kernel<FloatV4>::run<op> (x, out, count, scale);
}

template <Op op>
VELMOR_WIDE_KERNEL void wide (const float* x, float* out, int count, double scale) noexcept
{
    Kernel<FloatV8>::run<op> (x, out, count, scale);
}

template <Op op>
void runBands (const float* x, float* out, int count, double scale) noexcept
{
    chooseKernel (narrow<op>, wide<op>) (x, out, count, scale);
}
} // namespace

void log2Bands (const float* x, float* out, int count) noexcept
{
    runBands<Op::log2> (x, out, count, 1.0);
}

void bandLevelsDb (const float* power, float* levelDb, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        levelDb[i] = power[i] > 1e-15f ? power[i] : 1e-15f;
    log2Bands (levelDb, levelDb, count);
    for (int i = 0; i < count; ++i)
        levelDb[i] *= 3.0103f;
}

void exp2Bands (const float* x, float* out, int count, double scale) noexcept
{
    runBands<Op::exp2> (x, out, count, scale);
}

namespace
{
/** Eight running sums of x[i] (times w[i] when given) as two vectors of four. */
template <bool Weighted>
float eightSums (const float* x, const float* w, int count) noexcept
{
    FloatV4 lo {}, hi {};
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        FloatV4 a, b;
        loadVector (a, x + i);
        loadVector (b, x + i + 4);
        if constexpr (Weighted)
        {
            FloatV4 wa, wb;
            loadVector (wa, w + i);
            loadVector (wb, w + i + 4);
            a *= wa;
            b *= wb;
        }
        lo += a;
        hi += b;
    }
    for (int lane = 0; i < count; ++i, ++lane)
    {
        const float v = Weighted ? x[i] * w[i] : x[i];
        if (lane < 4)
            lo[lane] += v;
        else
            hi[lane - 4] += v;
    }
    // Sums i and i + 4, then i and i + 2, then the two that are left.
    const FloatV4 quarter = lo + hi;
    const FloatV4 half = quarter + __builtin_shufflevector (quarter, quarter, 2, 3, 0, 1);
    return half[0] + half[1];
}
} // namespace

float bandSum (const float* x, int count) noexcept
{
    return eightSums<false> (x, nullptr, count);
}

float bandDot (const float* x, const float* w, int count) noexcept
{
    return eightSums<true> (x, w, count);
}

float bandMax (const float* x, int count, float floor) noexcept
{
    FloatV4 top = FloatV4 {} + floor;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        FloatV4 v;
        loadVector (v, x + i);
        top = v > top ? v : top; // NaN compares false
    }
    float largest = floor;
    for (int lane = 0; lane < 4; ++lane)
        largest = top[lane] > largest ? top[lane] : largest;
    for (; i < count; ++i)
        largest = x[i] > largest ? x[i] : largest;
    return largest;
}

void powBands (const float* x, float exponent, float* out, int count) noexcept
{
    // Square roots and squares are exact in one step (correctly rounded, as powf there).
    if (exponent == 1.0f)
    {
        std::copy (x, x + count, out);
    }
    else if (exponent == 0.5f)
    {
        for (int i = 0; i < count; ++i)
        {
            const float root = std::sqrt (x[i]); // NaN for a negative number
            out[i] = x[i] == 0.0f ? 0.0f : root;
        }
    }
    else if (exponent == 2.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            const float square = x[i] * x[i];
            out[i] = x[i] >= 0.0f ? square : __builtin_nanf ("");
        }
    }
    else
    {
        runBands<Op::pow> (x, out, count, double (exponent));
    }
}
} // namespace velmor::dsp
