// The bell cascade: coefficient design at the control hop and the per-sample loops.
//
// The loops run band by band over a whole piece (a band's output buffer is the next band's
// input), because a band's own recursion is short while the chain through 60 bands within
// one sample is long. Several bands are in flight at once as a wavefront: vector lane
// groups and vectors hold consecutive bands, each one sample behind the band before it, so
// independent recursions fill the pipeline. Every band and sample still performs exactly the
// arithmetic of the serial order (band 0 first), in the same operation order, so the result
// is bit for bit that of a plain scalar loop. No fused multiply-add is ever used.
#include "engine/BellCascade.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#define VELMOR_INLINE [[gnu::always_inline]] inline

namespace velmor::dsp
{
namespace
{
using V1 = double __attribute__ ((vector_size (8)));
using V2 = double __attribute__ ((vector_size (16)));
using V4 = double __attribute__ ((vector_size (32)));
using V8 = double __attribute__ ((vector_size (64)));

constexpr int kChunkFrames = 256; // stereo frames interleaved per pass over the bands

V2 loadPair (const double* p) noexcept
{
    V2 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

void storePair (double* p, V2 v) noexcept { std::memcpy (p, &v, sizeof (v)); }
} // namespace

// The engine copies a whole cascade for the stereo-mode crossfade: fixed arrays only.
static_assert (std::is_trivially_copyable_v<BellCascade>);

struct BellCascade::Kernels
{
    // The per-sample state of W lanes; lane l of a vector holds channel l % C of band
    // l / C of its group of W / C consecutive bands.
    template <typename V>
    struct Lanes
    {
        V a1, a1Step, m1, m1Step, g, s1, s2;
    };

    template <typename V>
    static constexpr int width = int (sizeof (V) / sizeof (double));

    // One sample through one bell: x in, y out. The bell is the linear state-variable filter
    // discretised with the trapezoidal rule (topology-preserving: s1 and s2 are the two
    // integrators' trapezoidal states), in its peaking form: g = tan (pi fc / fs), damping
    // k = 1 / (A Q), a1 = 1 / (1 + g (g + k)); the band-pass v1 = a1 s1 + g a1 (x - s2), the
    // low-pass v2 = s2 + g v1 and y = x + k (A^2 - 1) v1, so m1 = k (A^2 - 1). The updates are
    // folded: m = 2 g a1, v = 2 v1 - s1 is the new s1, v1 itself is (v + s1) / 2, and the new
    // s2 = 2 v2 - s2.
    template <bool Ramping, typename V>
    VELMOR_INLINE static void bell (Lanes<V>& b, V& x) noexcept
    {
        if constexpr (Ramping)
            b.a1 = b.a1 + b.a1Step;
        const V m = 2.0 * b.g * b.a1;
        const V v = m * (x - b.s2) + (2.0 * b.a1 - 1.0) * b.s1;
        if constexpr (Ramping)
            b.m1 = b.m1 + b.m1Step;
        const V y = x + b.m1 * 0.5 * (v + b.s1);
        const V mg = m * b.g;
        b.s2 = m * b.s1 + mg * x + (1.0 - mg) * b.s2;
        b.s1 = v;
        x = y;
    }

    // The input samples of one frame (C channels) placed in the top C lanes of h.
    template <typename V, int C>
    VELMOR_INLINE static void frameInTop (const double* frame, V& h) noexcept
    {
        double lanes[width<V>];
        for (int l = 0; l < width<V>; ++l)
            lanes[l] = frame[l % C];
        std::memcpy (&h, lanes, sizeof (V));
    }

    // The next step's input of a vector: the top C lanes of carry (the newest sample into
    // its first band), then the vector's own outputs moved up by one band.
    template <typename V, int C>
    VELMOR_INLINE static void shiftIn (const V& carry, const V& out, V& in) noexcept
    {
        if constexpr (width<V> == C)
            in = carry;
        else if constexpr (width<V> == 2)
            in = __builtin_shufflevector (carry, out, 1, 2);
        else if constexpr (width<V> == 4 && C == 2)
            in = __builtin_shufflevector (carry, out, 2, 3, 4, 5);
        else if constexpr (width<V> == 4)
            in = __builtin_shufflevector (carry, out, 3, 4, 5, 6);
        else if constexpr (C == 2)
            in = __builtin_shufflevector (carry, out, 6, 7, 8, 9, 10, 11, 12, 13);
        else
            in = __builtin_shufflevector (carry, out, 7, 8, 9, 10, 11, 12, 13, 14);
    }

    // The top C lanes (the last band of the vector) written to one frame.
    template <typename V, int C>
    VELMOR_INLINE static void storeTop (double* frame, const V& out) noexcept
    {
        for (int c = 0; c < C; ++c)
            frame[c] = out[width<V> - C + c];
    }

    template <typename V, int C>
    VELMOR_INLINE static void load (const BellCascade& cascade, int firstBand, Lanes<V>& b) noexcept
    {
        constexpr int w = width<V>;
        double a1[w], a1Step[w], m1[w], m1Step[w], g[w], s1[w], s2[w];
        for (int l = 0; l < w; ++l)
        {
            const int i = firstBand + l / C, c = l % C;
            a1[l] = cascade.a1Now[i][c];
            a1Step[l] = cascade.a1Step[i][c];
            m1[l] = cascade.m1Now[i][c];
            m1Step[l] = cascade.m1Step[i][c];
            g[l] = cascade.g[i];
            s1[l] = cascade.s1[i][c];
            s2[l] = cascade.s2[i][c];
        }
        std::memcpy (&b.a1, a1, sizeof (V));
        std::memcpy (&b.a1Step, a1Step, sizeof (V));
        std::memcpy (&b.m1, m1, sizeof (V));
        std::memcpy (&b.m1Step, m1Step, sizeof (V));
        std::memcpy (&b.g, g, sizeof (V));
        std::memcpy (&b.s1, s1, sizeof (V));
        std::memcpy (&b.s2, s2, sizeof (V));
    }

    template <typename V, int C>
    VELMOR_INLINE static void store (BellCascade& cascade, int firstBand, const Lanes<V>& b) noexcept
    {
        for (int l = 0; l < width<V>; ++l)
        {
            const int i = firstBand + l / C, c = l % C;
            cascade.a1Now[i][c] = b.a1[l];
            cascade.m1Now[i][c] = b.m1[l];
            cascade.s1[i][c] = b.s1[l];
            cascade.s2[i][c] = b.s2[l];
        }
    }

    // One step of the wavefront: every lane takes one sample. In masked steps (while the
    // wavefront fills and drains) lanes whose sample lies outside 0..n-1 keep their state.
    template <typename V, int C, int P, bool Ramping, bool Masked>
    VELMOR_INLINE static void step (Lanes<V> (&b)[P], V (&out)[P], const V& head,
                                    const V (&laneBand)[P], int t, int n) noexcept
    {
        V in[P];
        shiftIn<V, C> (head, out[0], in[0]);
        for (int p = 1; p < P; ++p)
            shiftIn<V, C> (out[p - 1], out[p], in[p]);

        for (int p = 0; p < P; ++p)
        {
            if constexpr (Masked)
            {
                const Lanes<V> before = b[p];
                bell<Ramping> (b[p], in[p]);
                const V time = V {} + double (t);
                const auto valid = (time >= laneBand[p]) & (time < laneBand[p] + double (n));
                b[p].s1 = valid ? b[p].s1 : before.s1;
                b[p].s2 = valid ? b[p].s2 : before.s2;
                if constexpr (Ramping)
                {
                    b[p].a1 = valid ? b[p].a1 : before.a1;
                    b[p].m1 = valid ? b[p].m1 : before.m1;
                }
            }
            else
            {
                bell<Ramping> (b[p], in[p]);
            }
            out[p] = in[p];
        }
    }

    // One vector of a step while the wavefront fills (Drain false: step t = Offset, lanes
    // of band offset <= t are running) or drains (Drain true: step t = n + Offset, lanes of
    // band offset > Offset are running), with the lanes known at compile time: a vector with
    // no running lane is skipped (its outputs reach no running lane), one with all lanes
    // running takes a plain step, and only a vector in between blends its states.
    template <typename V, int C, bool Ramping, bool Drain, int Offset, int Vector>
    VELMOR_INLINE static void edgeVector (Lanes<V>& b, V& out, const V& in) noexcept
    {
        constexpr int bandsPerVector = width<V> / C;
        constexpr int first = Vector * bandsPerVector, last = first + bandsPerVector - 1;
        constexpr auto running = [] (int band) { return Drain ? band > Offset : band <= Offset; };
        if constexpr (! running (first) && ! running (last))
            return;
        V x = in;
        if constexpr (running (first) && running (last))
        {
            bell<Ramping> (b, x);
        }
        else
        {
            const Lanes<V> before = b;
            bell<Ramping> (b, x);
            using Mask = decltype (V {} < V {});
            Mask keep {};
            for (int l = 0; l < width<V>; ++l)
                keep[l] = running (first + l / C) ? -1 : 0;
            b.s1 = keep ? b.s1 : before.s1;
            b.s2 = keep ? b.s2 : before.s2;
            if constexpr (Ramping)
            {
                b.a1 = keep ? b.a1 : before.a1;
                b.m1 = keep ? b.m1 : before.m1;
            }
        }
        out = x;
    }

    template <typename V, int C, int P, bool Ramping, bool Drain, int Offset, int... Vectors>
    VELMOR_INLINE static void edgeStep (Lanes<V> (&b)[P], V (&out)[P], double* frames, int n,
                                        std::integer_sequence<int, Vectors...>) noexcept
    {
        constexpr int lag = P * width<V> / C - 1;
        V head {};
        if constexpr (! Drain)
            frameInTop<V, C> (frames + C * Offset, head);
        V in[P];
        shiftIn<V, C> (head, out[0], in[0]);
        for (int p = 1; p < P; ++p)
            shiftIn<V, C> (out[p - 1], out[p], in[p]);
        (edgeVector<V, C, Ramping, Drain, Offset, Vectors> (b[Vectors], out[Vectors], in[Vectors]), ...);
        if constexpr (Drain)
            storeTop<V, C> (frames + C * (n + Offset - lag), out[P - 1]);
    }

    template <typename V, int C, int P, bool Ramping, bool Drain, int... Offsets>
    VELMOR_INLINE static void edgeSteps ([[maybe_unused]] Lanes<V> (&b)[P], [[maybe_unused]] V (&out)[P],
                                         [[maybe_unused]] double* frames, [[maybe_unused]] int n,
                                         std::integer_sequence<int, Offsets...>) noexcept
    {
        (edgeStep<V, C, P, Ramping, Drain, Offsets> (b, out, frames, n, std::make_integer_sequence<int, P> {}), ...);
    }

    // P vectors of W / C bands each over n frames in place. Frame t enters the first band at
    // step t and leaves the last one `lag` steps later.
    template <typename V, int C, int P, bool Ramping>
    VELMOR_INLINE static void run (Lanes<V> (&b)[P], double* frames, int n) noexcept
    {
        constexpr int bandsPerVector = width<V> / C;
        constexpr int lag = P * bandsPerVector - 1;
        V out[P] {};

        if (n > lag)
        {
            edgeSteps<V, C, P, Ramping, false> (b, out, frames, n, std::make_integer_sequence<int, lag> {});
            V head {};
            for (int t = lag; t < n; ++t)
            {
                frameInTop<V, C> (frames + C * t, head);
                step<V, C, P, Ramping, false> (b, out, head, {}, t, n);
                storeTop<V, C> (frames + C * (t - lag), out[P - 1]);
            }
            edgeSteps<V, C, P, Ramping, true> (b, out, frames, n, std::make_integer_sequence<int, lag> {});
            return;
        }

        // Pieces shorter than the wavefront: lanes masked at run time.
        V laneBand[P] {};
        for (int p = 0; p < P; ++p)
            for (int l = 0; l < width<V>; ++l)
                laneBand[p][l] = double (p * bandsPerVector + l / C);
        for (int t = 0; t < n + lag; ++t)
        {
            V head {};
            if (t < n)
                frameInTop<V, C> (frames + C * t, head);
            step<V, C, P, Ramping, true> (b, out, head, laneBand, t, n);
            if (t >= lag)
                storeTop<V, C> (frames + C * (t - lag), out[P - 1]);
        }
    }

    // One pass of P vectors over the bands from firstBand; bands whose ramps all stand
    // still take the cheaper loop with the coefficients held in registers.
    template <typename V, int C, int P>
    VELMOR_INLINE static void pass (BellCascade& cascade, int firstBand, double* frames, int n) noexcept
    {
        constexpr int bandsPerVector = width<V> / C;
        Lanes<V> b[P];
        bool ramping = false;
        for (int p = 0; p < P; ++p)
        {
            load<V, C> (cascade, firstBand + p * bandsPerVector, b[p]);
            for (int l = 0; l < width<V>; ++l)
                ramping = ramping || b[p].a1Step[l] != 0.0 || b[p].m1Step[l] != 0.0;
        }
        if (ramping)
            run<V, C, P, true> (b, frames, n);
        else
            run<V, C, P, false> (b, frames, n);
        for (int p = 0; p < P; ++p)
            store<V, C> (cascade, firstBand + p * bandsPerVector, b[p]);
    }

    template <typename V>
    using Half = std::conditional_t<width<V> == 8, V4, std::conditional_t<width<V> == 4, V2, V1>>;

    // Bands from firstBand on in passes of P vectors, the rest with fewer vectors and then
    // narrower ones.
    template <typename V, int C, int P>
    VELMOR_INLINE static void bandsFrom (BellCascade& cascade, int firstBand, double* frames, int n) noexcept
    {
        constexpr int bandsPerPass = P * width<V> / C;
        int i = firstBand;
        for (; i + bandsPerPass <= cascade.bandCount; i += bandsPerPass)
            pass<V, C, P> (cascade, i, frames, n);
        if (i >= cascade.bandCount)
            return;
        if constexpr (P > 1)
            bandsFrom<V, C, P - 1> (cascade, i, frames, n);
        else if constexpr (width<V> > C)
            bandsFrom<Half<V>, C, 1> (cascade, i, frames, n);
    }

    // Vectors per pass, the fastest of 2 to 6 measured at 32-sample pieces (bench/README.md).
    static void monoNarrow (BellCascade& cascade, double* x, int n) noexcept
    {
        bandsFrom<V2, 1, 5> (cascade, 0, x, n); // 10 bands per pass
    }

    static void stereoNarrow (BellCascade& cascade, double* frames, int n) noexcept
    {
        bandsFrom<V2, 2, 4> (cascade, 0, frames, n); // 4 bands per pass
    }

#if VELMOR_HAS_WIDE_KERNELS
    VELMOR_WIDE_KERNEL static void monoWide (BellCascade& cascade, double* x, int n) noexcept
    {
        bandsFrom<V4, 1, 4> (cascade, 0, x, n); // 16 bands per pass
    }

    VELMOR_WIDE_KERNEL static void stereoWide (BellCascade& cascade, double* frames, int n) noexcept
    {
        bandsFrom<V4, 2, 5> (cascade, 0, frames, n); // 10 bands per pass
    }

    // Four bands by two channels a vector; mono gains nothing measurable at 512 bits (the
    // 256-bit kernel already has 16 bands in flight), so it keeps that one.
    VELMOR_WIDEST_KERNEL static void stereoWidest (BellCascade& cascade, double* frames, int n) noexcept
    {
        bandsFrom<V8, 2, 5> (cascade, 0, frames, n); // 20 bands per pass
    }
#endif
};

BellCascade::BellCascade() noexcept
{
    for (int i = 0; i < kBandCount; ++i)
        for (int c = 0; c < kChannels; ++c)
        {
            aSquared[c][i] = 1.0;
            settled[c][i] = true;
        }
    settledChannel[0] = settledChannel[1] = true;
}

void BellCascade::setup (const BandLayout& layout, double hopSeconds) noexcept
{
    bandCount = std::clamp (layout.activeCount, 0, kBandCount);
    const int highest = std::max (bandCount - 1, 0);
    for (int i = 0; i < kBandCount; ++i)
    {
        g[i] = layout.bellG[i];
        q[i] = layout.bellQ[i];
        centreHz[i] = double (layout.centreHz[std::min (i, highest)]);
    }
    reset();
    for (int i = 0; i < kBandCount; ++i)
        smoothing[i] = 1.0 - std::exp (-hopSeconds / (0.5 / std::max (1.0, centreHz[i])));
}

void BellCascade::reset() noexcept
{
    for (int i = 0; i < kBandCount; ++i)
    {
        // Unity gain (A = 1): damping 1 / Q, a1 as in the bell above, m1 = 0.
        const double k = 1.0 / q[i];
        const double a1 = 1.0 / ((k + g[i]) * g[i] + 1.0);
        for (int c = 0; c < kChannels; ++c)
        {
            m1Now[i][c] = m1Target[c][i] = 0.0;
            a1Step[i][c] = m1Step[i][c] = 0.0;
            aSquared[c][i] = 1.0;
            kSmoothed[c][i] = kTarget[c][i] = k;
            a1Now[i][c] = a1Target[c][i] = a1;
            lastGainDb[c][i] = 0.0f;
            settled[c][i] = true;
            s1[i][c] = s2[i][c] = 0.0;
        }
    }
    settledChannel[0] = settledChannel[1] = true;
}

void BellCascade::clearChannel (int channel) noexcept
{
    for (int i = 0; i < kBandCount; ++i)
        s1[i][channel] = s2[i][channel] = 0.0;
}

void BellCascade::setBandGains (int channel, const float gainsDb[kPaddedBands], int rampSamples) noexcept
{
    const int c = channel;
    const int n = bandCount;

    // Accepting new gains: the last ramps end at their targets, and a band whose gain moved
    // by 0.002 dB or more takes the new A = 10^(gain / 40). A band takes a smoothing step
    // when its gain was accepted or it is still gliding.
    double amplitude[kPaddedBands]; // A of an accepted gain
    double accept[kPaddedBands];    // 1 where the gain was accepted, else 0
    double smooth[kPaddedBands];    // 1 where the band takes a smoothing step, else 0
    bool anySmooth = false;
    for (int i = 0; i < n; ++i)
    {
        a1Now[i][c] = a1Target[c][i];
        m1Now[i][c] = m1Target[c][i];
        const float gain = gainsDb[i];
        const bool accepted = std::isfinite (gain) && std::abs (gain - lastGainDb[c][i]) >= 0.002f;
        amplitude[i] = 1.0;
        if (accepted)
        {
            lastGainDb[c][i] = gain;
            amplitude[i] = std::exp (double (gain) * 0.057564627324851146); // 10^(gain / 40)
        }
        accept[i] = accepted ? 1.0 : 0.0;
        smooth[i] = accepted || ! settled[c][i] ? 1.0 : 0.0;
        anySmooth = anySmooth || smooth[i] != 0.0;
    }
    amplitude[n] = 1.0, accept[n] = smooth[n] = 0.0; // the odd lane of the last pair

    if (! anySmooth)
    {
        stopRamps (c);
        return;
    }

    // The smoothing step, two bands at a time: an accepted gain sets the depth A^2 and the
    // damping target 1 / (A q), the damping takes one step towards it, and the coefficient
    // ramps aim from where the last ones were aimed (a1Now = the old target) at the result.
    // Bands that do not smooth keep their values and get no ramp. Dividing by a power of
    // two is multiplying by its exact reciprocal (32 samples at 48 kHz).
    const int rampLength = std::max (1, rampSamples);
    const bool powerOfTwo = (rampLength & (rampLength - 1)) == 0;
    const double ramp = double (rampLength), perSample = 1.0 / ramp;
    double stepA1[kPaddedBands], stepM1[kPaddedBands], reached[kPaddedBands];
    for (int i = 0; i < n; i += 2)
    {
        if (smooth[i] == 0.0 && smooth[i + 1] == 0.0)
        {
            // Neither band moves (a settled channel mostly has one or two that do).
            stepA1[i] = stepA1[i + 1] = stepM1[i] = stepM1[i + 1] = 0.0;
            reached[i] = reached[i + 1] = 1.0;
            continue;
        }
        const auto active = loadPair (smooth + i) != 0.0;
        const V2 a = loadPair (amplitude + i);
        const auto accepted = loadPair (accept + i) != 0.0;
        const V2 target = accepted ? 1.0 / (a * loadPair (q + i)) : loadPair (kTarget[c] + i);
        const V2 depth = accepted ? a * a : loadPair (aSquared[c] + i);
        storePair (kTarget[c] + i, target);
        storePair (aSquared[c] + i, depth);
        const V2 previous = loadPair (kSmoothed[c] + i);
        V2 k = previous + (target - previous) * loadPair (smoothing + i);
        const V2 miss = target - k;
        const auto arrived = (miss < 0.0 ? -miss : miss) <= 1e-4 * target;
        k = arrived ? target : k;
        const V2 gi = loadPair (g + i);
        const V2 m1 = (depth - 1.0) * k;
        const V2 a1 = 1.0 / ((gi + k) * gi + 1.0);
        const V2 a1Old = loadPair (a1Target[c] + i), m1Old = loadPair (m1Target[c] + i);
        const V2 none {};
        const V2 a1Ramp = powerOfTwo ? (a1 - a1Old) * perSample : (a1 - a1Old) / ramp;
        const V2 m1Ramp = powerOfTwo ? (m1 - m1Old) * perSample : (m1 - m1Old) / ramp;
        storePair (stepA1 + i, active ? a1Ramp : none);
        storePair (stepM1 + i, active ? m1Ramp : none);
        storePair (a1Target[c] + i, active ? a1 : a1Old);
        storePair (m1Target[c] + i, active ? m1 : m1Old);
        storePair (kSmoothed[c] + i, active ? k : previous);
        storePair (reached + i, (active & ~arrived) ? none : none + 1.0);
    }

    bool allSettled = true;
    for (int i = 0; i < n; ++i)
    {
        a1Step[i][c] = stepA1[i];
        m1Step[i][c] = stepM1[i];
        if (smooth[i] != 0.0)
            settled[c][i] = reached[i] != 0.0;
        allSettled = allSettled && reached[i] != 0.0;
    }
    settledChannel[c] = allSettled;
}

void BellCascade::processMono (double* x, int count) noexcept
{
    if (count <= 0)
        return;
#if VELMOR_HAS_WIDE_KERNELS
    if (wideKernelsEnabled())
        return Kernels::monoWide (*this, x, count);
#endif
    Kernels::monoNarrow (*this, x, count);
}

void BellCascade::processStereo (double* x0, double* x1, int count) noexcept
{
    alignas (32) double frames[kChunkFrames * kChannels];
    for (int done = 0; done < count;)
    {
        const int n = std::min (kChunkFrames, count - done);
        for (int j = 0; j < n; ++j)
        {
            frames[2 * j] = x0[done + j];
            frames[2 * j + 1] = x1[done + j];
        }
#if VELMOR_HAS_WIDE_KERNELS
        const int bits = kernelBits();
        if (bits >= 512)
            Kernels::stereoWidest (*this, frames, n);
        else if (bits >= 256)
            Kernels::stereoWide (*this, frames, n);
        else
#endif
            Kernels::stereoNarrow (*this, frames, n);
        for (int j = 0; j < n; ++j)
        {
            x0[done + j] = frames[2 * j];
            x1[done + j] = frames[2 * j + 1];
        }
        done += n;
    }
}

void BellCascade::freezeRamps() noexcept
{
    for (int i = 0; i < kBandCount; ++i)
        for (int c = 0; c < kChannels; ++c)
        {
            a1Target[c][i] = a1Now[i][c];
            m1Target[c][i] = m1Now[i][c];
            a1Step[i][c] = m1Step[i][c] = 0.0;
        }
}

void BellCascade::stopRamps (int channel) noexcept
{
    for (int i = 0; i < bandCount; ++i)
    {
        a1Now[i][channel] = a1Target[channel][i];
        m1Now[i][channel] = m1Target[channel][i];
        a1Step[i][channel] = m1Step[i][channel] = 0.0;
    }
}

void BellCascade::copyChannelGains (int from, int to) noexcept
{
    // Array by array: the per-sample ones hold the channels side by side, the hop-rate ones
    // are whole arrays per channel.
    for (auto* perSample : { &a1Now, &a1Step, &m1Now, &m1Step })
        for (auto& band : *perSample)
            band[to] = band[from];
    std::copy (std::begin (a1Target[from]), std::end (a1Target[from]), std::begin (a1Target[to]));
    std::copy (std::begin (m1Target[from]), std::end (m1Target[from]), std::begin (m1Target[to]));
    std::copy (std::begin (kSmoothed[from]), std::end (kSmoothed[from]), std::begin (kSmoothed[to]));
    std::copy (std::begin (kTarget[from]), std::end (kTarget[from]), std::begin (kTarget[to]));
    std::copy (std::begin (aSquared[from]), std::end (aSquared[from]), std::begin (aSquared[to]));
    std::copy (std::begin (lastGainDb[from]), std::end (lastGainDb[from]), std::begin (lastGainDb[to]));
    std::copy (std::begin (settled[from]), std::end (settled[from]), std::begin (settled[to]));
    settledChannel[to] = settledChannel[from];
}

void BellCascade::convertStates (bool toMidSide) noexcept
{
    const double scale = toMidSide ? 0.5 : 1.0;
    for (auto* state : { &s1, &s2 })
        for (auto& pair : *state)
        {
            const double a = pair[0], b = pair[1];
            pair[0] = (a + b) * scale;
            pair[1] = (a - b) * scale;
        }
}

BellCascade::BandState BellCascade::band (int channel, int index) const noexcept
{
    const int i = index, c = channel;
    return { a1Now[i][c],     m1Now[i][c],     a1Target[c][i], m1Target[c][i],
             a1Step[i][c],    m1Step[i][c],    kSmoothed[c][i], kTarget[c][i],
             aSquared[c][i],  s1[i][c],        s2[i][c],       lastGainDb[c][i],
             settled[c][i] };
}
} // namespace velmor::dsp
