// Tests of the bell cascade: its vector loops against a plain scalar cascade written out
// band by band and sample by sample, unity after reset, the steady magnitude, and the gain
// state machine.
#include "engine/BandLayout.h"
#include "engine/BellCascade.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace velmor::dsp
{
namespace
{
using velmor::testing::KernelWidth;
using velmor::testing::kPi;
using velmor::testing::layoutAt;

// The cascade in its plainest form: serial bands, band 0 first, one sample at a time.
struct ReferenceCascade
{
    // Gain state of one band in one channel. The defaults describe a settled band at 0 dB:
    // aSquared is 1, so m1 is 0 and the band adds nothing to its input.
    struct Band
    {
        double a1Now = 0, m1Now = 0, a1Target = 0, m1Target = 0, a1Step = 0, m1Step = 0;
        double kSmoothed = 0, kTarget = 0, aSquared = 1;
        float lastGainDb = 0;
        bool settled = true;
    };

    int activeCount = 61;
    double g[61] {}, q[61] {}, smoothing[61] {};
    Band bands[2][61];
    bool channelSettled[2] { true, true };
    double s1[2][61] {}, s2[2][61] {};

    // Takes the coefficients of all 61 array entries from the layout and starts each band at 0 dB,
    // where the damping k is 1 / Q. The filter states stay zero from their initialisers.
    ReferenceCascade (const BandLayout& layout, double hopSeconds)
    {
        activeCount = layout.activeCount;
        for (int i = 0; i < 61; ++i)
        {
            g[i] = layout.bellG[i];
            q[i] = layout.bellQ[i];
            // Entries past the active count borrow the centre of the last active band, so the
            // smoothing factor has a usable frequency there too.
            const double f = layout.centreHz[std::min (i, activeCount - 1)];
            // One-pole factor per hop with a time constant of half a period of the centre. With
            // hops of 32 samples at 48 kHz, a 50 Hz band has 10 ms and moves 6.4 % of the way per
            // hop, while a band at 1015.94 Hz moves about 74 %.
            smoothing[i] = 1.0 - std::exp (-hopSeconds / (0.5 / std::max (1.0, f)));
            for (auto& channel : bands)
            {
                Band& b = channel[i];
                b.kSmoothed = b.kTarget = 1.0 / q[i];
                b.a1Now = b.a1Target = 1.0 / ((1.0 / q[i] + g[i]) * g[i] + 1.0);
            }
        }
    }

    // Call once per hop, before process() plays that hop. It ends the old ramp, decides for each
    // band whether the gain counts as changed, moves the damping one smoothing step and spreads
    // the new coefficients over rampSamples.
    void setBandGains (int c, const float* gains, int rampSamples)
    {
        bool all = true;
        for (int i = 0; i < activeCount; ++i)
        {
            Band& b = bands[c][i];
            // The old ramp ends exactly on its target, whatever rounding its additions collected
            // and however few of its samples were played. Without this the error would carry from
            // hop to hop.
            b.a1Now = b.a1Target;
            b.m1Now = b.m1Target;
            // The comparison is with the last accepted gain, not with that of the previous call. A
            // slow drift in tiny steps is therefore picked up as soon as it adds up to 0.002 dB.
            if (std::abs (gains[i] - b.lastGainDb) >= 0.002f)
            {
                b.lastGainDb = gains[i];
                // For -6 dB this gives a = 0.708 and aSquared = 0.501. The damping target then
                // rises from 1 / Q to about 1.41 / Q.
                const double a = std::exp (gains[i] * 0.057564627324851146);
                b.aSquared = a * a;
                b.kTarget = 1.0 / (a * q[i]);
            }
            else if (b.settled)
            {
                // Now was set to the target above, so zero steps hold the band still. Skipping the
                // rest leaves the flag for the whole channel as it was, which is right because
                // this band is settled.
                b.a1Step = b.m1Step = 0;
                continue;
            }
            b.kSmoothed += (b.kTarget - b.kSmoothed) * smoothing[i];
            // An exponential approach closes a fraction of the gap per hop and would creep on for
            // a long time. Within 0.01 % of the target the damping snaps to it, which lets the
            // next call with the same gain take the early exit.
            if (std::abs (b.kTarget - b.kSmoothed) <= 1e-4 * b.kTarget)
            {
                b.kSmoothed = b.kTarget;
                b.settled = true;
            }
            else
            {
                b.settled = false;
            }
            all = all && b.settled;
            // The squared gain applies at once but is multiplied by the smoothed damping. The
            // bell's peak is 1 + m1 / k, so the centre reaches its new gain at the end of this
            // ramp while the width of the bell is still gliding.
            b.m1Target = (b.aSquared - 1) * b.kSmoothed;
            b.a1Target = 1.0 / ((g[i] + b.kSmoothed) * g[i] + 1.0);
            b.a1Step = (b.a1Target - b.a1Now) / std::max (1, rampSamples);
            b.m1Step = (b.m1Target - b.m1Now) / std::max (1, rampSamples);
        }
        channelSettled[c] = all;
    }

    // Filters count samples of channel c in place. The coefficients move on by one step per
    // sample, so no more samples than the ramp length may follow a setBandGains() call if they are
    // to stop at the target.
    void process (int c, double* x, int count)
    {
        for (int j = 0; j < count; ++j)
        {
            double in = x[j];
            for (int i = 0; i < activeCount; ++i)
            {
                Band& b = bands[c][i];
                // The step is added before use: the first sample already has one step of the ramp
                // in it, and sample number rampSamples plays with the target values.
                const double a1 = b.a1Now + b.a1Step;
                b.a1Now = a1;
                const double m = 2 * g[i] * a1;
                // The order of operations counts here and in the lines below. The tests compare
                // bits, and an algebraically equal form that rounds differently would fail them.
                const double v = m * (in - s2[c][i]) + (2 * a1 - 1) * s1[c][i];
                const double m1 = b.m1Now + b.m1Step;
                b.m1Now = m1;
                // The mean of the old and the new first state is the band-pass output. Scaled by
                // m1 it is added to the dry input, so m1 = 0 leaves the sample as it was.
                const double y = in + m1 * 0.5 * (v + s1[c][i]);
                // This needs the old s1, so it must come before s1 is overwritten with v.
                s2[c][i] = m * s1[c][i] + m * g[i] * in + (1 - m * g[i]) * s2[c][i];
                s1[c][i] = v;
                in = y;
            }
            x[j] = in;
        }
    }
};

// Hop length in samples: 32 at 48 kHz, 64 at 96 kHz and 29 at 44.1 kHz (29.4 rounded). The clamp
// keeps extreme rates between 8 and 256.
int hopAt (double sampleRate) { return std::clamp (int (std::lround (sampleRate / 1500)), 8, 256); }

// Slowly gliding cuts on every band, different per channel, and now and then a jump.
void gliding (float* gains, int hop, int channel)
{
    for (int i = 0; i < kPaddedBands; ++i)
    {
        // The sine part runs between -12 and 0 dB, with neighbouring bands 0.37 rad apart. One
        // band in seven gets 3 dB more, and which one changes every 40 hops; that change is the
        // jump.
        const double phase = 0.013 * hop * (1 + 0.1 * channel) + 0.37 * i;
        gains[i] = float (-6.0 - 6.0 * std::sin (phase) + ((hop / 40 + i) % 7 == 0 ? 3.0 : 0.0));
    }
}

// Uniform noise in -scale to scale. The same seed gives the same samples, so a run can be repeated
// and two signals differ just by their seeds.
std::vector<double> noise (int count, unsigned seed, double scale = 0.5)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (-scale, scale);
    std::vector<double> x (static_cast<size_t> (count));
    for (double& v : x)
        v = uniform (random);
    return x;
}

::testing::AssertionResult sameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    // The bytes are compared, so +0 and -0 count as different. The loop takes its length from a,
    // so b must be at least as long.
    for (size_t j = 0; j < a.size(); ++j)
        if (std::memcmp (&a[j], &b[j], sizeof (double)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << j << ": " << a[j] << " vs " << b[j] << " (diff " << a[j] - b[j] << ")";
    return ::testing::AssertionSuccess();
}

// Amplitude of the sinusoid at frequency f in x (least squares on sine and cosine).
double amplitudeAt (const std::vector<double>& x, size_t from, double f, double sampleRate)
{
    // Sums for the two normal equations. Solving them in full, instead of assuming that sine and
    // cosine are orthogonal, keeps the result exact when the stretch does not hold a whole number
    // of periods.
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t j = from; j < x.size(); ++j)
    {
        const double s = std::sin (2 * kPi * f * double (j) / sampleRate);
        const double c = std::cos (2 * kPi * f * double (j) / sampleRate);
        ss += s * s, cc += c * c, sc += s * c, xs += x[j] * s, xc += x[j] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return std::sqrt (a * a + b * b);
}

// The level change in dB a settled cascade applies to a sine at f.
double measuredGainDb (BellCascade& cascade, double f, double sampleRate)
{
    // Half a second of a unit sine, filtered in place on channel 0 in pieces of at most 256. At 48
    // kHz that is 24000 samples: 93 full pieces and one of 192. Filter states left from an earlier
    // signal would add their own decay, so clear them first when changing tones.
    const int count = int (sampleRate * 0.5);
    std::vector<double> x (static_cast<size_t> (count));
    for (int j = 0; j < count; ++j)
        x[size_t (j)] = std::sin (2 * kPi * f * j / sampleRate);
    for (int done = 0; done < count; done += 256)
        cascade.processMono (x.data() + done, std::min (256, count - done));
    // Just the second half is measured, after the start-up transient has had a quarter of a second
    // to die away. The input amplitude is 1, so the measured amplitude is itself the gain.
    return 20 * std::log10 (amplitudeAt (x, size_t (count / 2), f, sampleRate));
}

struct KernelCase
{
    double sampleRate;
    int bits;
    int piece; // samples per process call
};

// Each case runs the cascade at one vector width and one piece length against the reference above,
// with bit equality as the criterion.
class CascadeMatchesSerialOrder : public ::testing::TestWithParam<KernelCase>
{
};

TEST_P (CascadeMatchesSerialOrder, stereoAndMonoOutputsAndStatesEqualThePlainLoopBitForBit)
{
    const auto [sampleRate, bits, piece] = GetParam();
    const BandLayout layout = layoutAt (sampleRate);
    const int hop = hopAt (sampleRate);
    // One value, rounded through float, goes to both sides. Both derive their smoothing factors
    // from it, and a difference in its last bits would show in the outputs.
    const double hopSeconds = double (float (hop / sampleRate));

    BellCascade stereo, mono;
    stereo.setup (layout, hopSeconds);
    mono.setup (layout, hopSeconds);
    const KernelWidth width (bits);
    // A processor without this width skips the case instead of failing it.
    if (! width.available())
        GTEST_SKIP() << "no " << bits << "-bit vectors on this processor";
    ReferenceCascade reference (layout, hopSeconds), referenceMono (layout, hopSeconds);

    // 120 hops pass the jumps of gliding() at hops 40 and 80.
    const int hops = 120;
    const int total = hops * hop;
    std::vector<double> left = noise (total, 1), right = noise (total, 2), single = noise (total, 3);
    std::vector<double> refLeft = left, refRight = right, refSingle = single;

    float gains[2][kPaddedBands];
    int position = 0;
    for (int h = 0; h < hops; ++h)
    {
        for (int c = 0; c < 2; ++c)
        {
            // Every fourth hop holds the gains, so settled and frozen bands mix with gliding ones.
            if (h % 4 != 3)
                gliding (gains[c], h, c);
            stereo.setBandGains (c, gains[c], hop);
            reference.setBandGains (c, gains[c], hop);
        }
        mono.setBandGains (0, gains[0], hop);
        referenceMono.setBandGains (0, gains[0], hop);

        for (int done = 0; done < hop;)
        {
            // A piece never crosses a hop, because the gains change there. With a hop of 29 and
            // pieces of 7 the calls take 7, 7, 7, 7 and 1 samples; pieces of 300 are cut to the
            // hop of 64.
            const int n = std::min (piece, hop - done);
            stereo.processStereo (left.data() + position + done, right.data() + position + done, n);
            mono.processMono (single.data() + position + done, n);
            done += n;
        }
        // The reference takes the hop in one go. It works sample by sample and so doesn't depend
        // on the split, which means equality also proves that the cascade's pieces join without a
        // seam.
        reference.process (0, refLeft.data() + position, hop);
        reference.process (1, refRight.data() + position, hop);
        referenceMono.process (0, refSingle.data() + position, hop);
        position += hop;
    }

    EXPECT_TRUE (sameBits (left, refLeft));
    EXPECT_TRUE (sameBits (right, refRight));
    EXPECT_TRUE (sameBits (single, refSingle));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < layout.activeCount; ++i)
        {
            // Equal outputs could still hide a state that has drifted and would show later, so the
            // states and ramp positions are compared as well.
            const auto b = stereo.band (c, i);
            EXPECT_EQ (b.s1, reference.s1[c][i]);
            EXPECT_EQ (b.s2, reference.s2[c][i]);
            EXPECT_EQ (b.a1Now, reference.bands[c][i].a1Now);
            EXPECT_EQ (b.m1Now, reference.bands[c][i].m1Now);
        }
}

TEST_P (CascadeMatchesSerialOrder, longPiecesAndFrozenCopiesStayExact)
{
    const auto [sampleRate, bits, piece] = GetParam();
    const BandLayout layout = layoutAt (sampleRate);
    const int hop = hopAt (sampleRate);
    BellCascade cascade;
    cascade.setup (layout, hop / sampleRate);
    const KernelWidth width (bits);
    if (! width.available())
        GTEST_SKIP() << "no " << bits << "-bit vectors on this processor";
    ReferenceCascade reference (layout, hop / sampleRate);

    float gains[kPaddedBands];
    gliding (gains, 5, 0);
    // A ramp far longer than the piece, then a frozen copy that keeps playing mid-ramp.
    for (int c = 0; c < 2; ++c)
    {
        cascade.setBandGains (c, gains, 5000);
        reference.setBandGains (c, gains, 5000);
    }
    // At most 1300 samples of a ramp of 5000, so the coefficients are still moving when the copy
    // is taken.
    const int count = 1000 + piece;
    std::vector<double> a = noise (count, 7), b = noise (count, 8);
    std::vector<double> ra = a, rb = b;
    cascade.processStereo (a.data(), b.data(), count);
    reference.process (0, ra.data(), count);
    reference.process (1, rb.data(), count);
    EXPECT_TRUE (sameBits (a, ra));
    EXPECT_TRUE (sameBits (b, rb));

    BellCascade frozen = cascade;
    frozen.freezeRamps();
    // Does by hand to the reference what freezeRamps() must do: the current coefficients become
    // the targets and the steps become zero. The filter states stay, since the frozen copy has to
    // play on from where the original stood.
    for (auto& channel : reference.bands)
        for (auto& band : channel)
        {
            band.a1Target = band.a1Now, band.m1Target = band.m1Now;
            band.a1Step = band.m1Step = 0;
        }
    a = noise (count, 9), b = noise (count, 10);
    ra = a, rb = b;
    frozen.processStereo (a.data(), b.data(), count);
    reference.process (0, ra.data(), count);
    reference.process (1, rb.data(), count);
    EXPECT_TRUE (sameBits (a, ra));
    EXPECT_TRUE (sameBits (b, rb));
    EXPECT_EQ (frozen.band (0, 10).a1Now, frozen.band (0, 10).a1Target);
    EXPECT_EQ (frozen.band (1, 10).m1Step, 0.0);
}

// Test names may hold just letters, digits and underscores and must differ within the suite, so
// two cases must not share rate, width and piece length.
std::string kernelCaseName (const ::testing::TestParamInfo<KernelCase>& info)
{
    const KernelCase& c = info.param;
    return std::to_string (int (c.sampleRate)) + "Hz_" + std::to_string (c.bits) + "bits_" + std::to_string (c.piece);
}

INSTANTIATE_TEST_SUITE_P (Kernels, CascadeMatchesSerialOrder,
                          ::testing::Values (KernelCase { 48000, 128, 32 }, KernelCase { 48000, 256, 32 },
                                             KernelCase { 48000, 512, 32 }, KernelCase { 96000, 128, 64 },
                                             KernelCase { 96000, 256, 64 }, KernelCase { 96000, 512, 64 },
                                             KernelCase { 44100, 128, 7 }, KernelCase { 44100, 256, 7 },
                                             KernelCase { 44100, 512, 7 }, KernelCase { 48000, 128, 1 },
                                             KernelCase { 48000, 256, 1 }, KernelCase { 48000, 512, 1 },
                                             KernelCase { 48000, 128, 2 }, KernelCase { 48000, 256, 3 },
                                             KernelCase { 48000, 512, 19 }, KernelCase { 48000, 512, 20 },
                                             KernelCase { 96000, 128, 300 }, KernelCase { 96000, 256, 300 },
                                             KernelCase { 96000, 512, 300 }),
                          kernelCaseName);

// Bit for bit except the sign of zero: the band adds m1 x (...) = +0, and -0 + +0 = +0.
TEST (BellCascade, passesAnySignalUnchangedAfterReset)
{
    for (const int bits : { 128, 256, 512 })
    {
        BellCascade cascade;
        cascade.setup (layoutAt (48000), 32 / 48000.0);
        const KernelWidth width (bits);
        float gains[kPaddedBands];
        gliding (gains, 3, 0);
        cascade.setBandGains (0, gains, 32);
        // Moves the coefficients off unity and fills the states, so that the reset has something
        // to undo.
        std::vector<double> warmup = noise (64, 4);
        cascade.processMono (warmup.data(), 64);
        cascade.reset();

        std::vector<double> x = noise (2000, 5, 1e6), y = noise (2000, 6, 1e-6);
        x[3] = 0.0, y[7] = 1e300, y[8] = -1e-300;
        const std::vector<double> x0 = x, y0 = y;
        cascade.processStereo (x.data(), y.data(), 2000);
        EXPECT_TRUE (sameBits (x, x0));
        EXPECT_TRUE (sameBits (y, y0));
        // The states hold signal from the stereo pass by now. The output must still equal the
        // input, because with m1 at zero they don't reach it.
        cascade.processMono (x.data(), 2000);
        EXPECT_TRUE (sameBits (x, x0));
    }
}

TEST (BellCascade, settledMagnitudeIsTheSumOfTheBellResponses)
{
    const double sr = 48000;
    const BandLayout layout = layoutAt (sr);
    BellCascade cascade;
    cascade.setup (layout, 32 / sr);
    float gains[kPaddedBands] {};
    // Bands 20 and 21 are neighbours whose bells overlap, and the list mixes boosts with cuts.
    gains[12] = 6.0f, gains[20] = -9.0f, gains[21] = -4.0f, gains[34] = -6.0f, gains[50] = -12.0f;
    gains[59] = 3.0f;
    // Two calls at least: a channel may report itself settled before it has seen the new gains.
    // The limit of 2000 stops the loop if it never settles, and the assertion below then fails.
    for (int hop = 0; hop < 2000 && (hop < 2 || ! cascade.channelSettled (0)); ++hop)
        cascade.setBandGains (0, gains, 32);
    ASSERT_TRUE (cascade.channelSettled (0));
    // No audio has played since the last call, so its ramp is still pending. Stopping it puts the
    // coefficients on their targets before measuring.
    cascade.stopRamps (0);

    for (double f : { 30.0, 80.6, 101.6, 160.0, 1015.94, 1500.0, 10000.0, 16000.0, 19000.0 })
    {
        double expected = 0;
        // Bands in series multiply their magnitudes, so their responses in dB add up.
        for (int j = 0; j < layout.activeCount; ++j)
            expected += peakingResponseDb (f, layout.centreHz[j], layout.bellQ[j], gains[j], sr);
        cascade.clearChannel (0);
        EXPECT_NEAR (measuredGainDb (cascade, f, sr), expected, 0.005) << f << " Hz";
    }
}

TEST (BellCascade, aRepeatedCutOnOneBandSettlesWithinAFewMillisecondsAndThenHoldsStill)
{
    // Band 34 is the one nearest 1 kHz (1015.94 Hz).
    const double sr = 48000;
    const BandLayout layout = layoutAt (sr);
    BellCascade cascade;
    cascade.setup (layout, 32 / sr);
    float gains[kPaddedBands] {};
    gains[34] = -6.0f;

    int hops = 0;
    // By the reference's formulas the damping starts 29 % short of its target and keeps 26 % of
    // the gap per hop. After 6 hops the gap is below 0.01 %, which is 4 ms and well inside the
    // limit below.
    do
    {
        cascade.setBandGains (0, gains, 32);
        ++hops;
        EXPECT_EQ (cascade.band (0, 34).lastGainDb, -6.0f);
    } while (! cascade.channelSettled (0) && hops < 100);
    EXPECT_LE (hops * 32 / sr, 0.008); // settled in under 8 ms
    EXPECT_TRUE (cascade.band (0, 34).settled);

    // The ramp of the last gliding hop ends at the next call; from then on nothing moves.
    cascade.setBandGains (0, gains, 32);
    const auto before = cascade.band (0, 34);
    for (int again = 0; again < 3; ++again)
    {
        cascade.setBandGains (0, gains, 32);
        const auto now = cascade.band (0, 34);
        EXPECT_EQ (now.a1Step, 0.0);
        EXPECT_EQ (now.m1Step, 0.0);
        EXPECT_EQ (now.a1Now, before.a1Now);
        EXPECT_EQ (now.m1Now, before.m1Now);
        EXPECT_EQ (now.kSmoothed, before.kSmoothed);
        EXPECT_TRUE (cascade.channelSettled (0));
    }
    EXPECT_NEAR (measuredGainDb (cascade, layout.centreHz[34], sr), -6.0, 0.005);
}

TEST (BellCascade, aGainChangeGlidesAndTheRampLandsOnItsTarget)
{
    BellCascade cascade;
    cascade.setup (layoutAt (48000), 32 / 48000.0);
    float gains[kPaddedBands] {};
    gains[5] = -20.0f; // 50 Hz: the damping glides over many hops
    cascade.setBandGains (1, gains, 32);
    EXPECT_FALSE (cascade.channelSettled (1));
    EXPECT_TRUE (cascade.channelSettled (0));
    const auto b = cascade.band (1, 5);
    EXPECT_FALSE (b.settled);
    EXPECT_NE (b.a1Step, 0.0);
    EXPECT_NE (b.m1Step, 0.0);
    EXPECT_NE (b.kSmoothed, b.kTarget);

    // Silence is enough here, because ramps advance with the number of samples and not with the
    // signal.
    std::vector<double> x (32, 0.0), y (32, 0.0);
    cascade.processStereo (x.data(), y.data(), 32);
    const auto ramped = cascade.band (1, 5);
    // 32 additions of the step leave a rounding error, hence the tolerance. The next call starts
    // from the target itself, so the check after it is exact.
    EXPECT_NEAR (ramped.a1Now, ramped.a1Target, 1e-15);
    EXPECT_NEAR (ramped.m1Now, ramped.m1Target, 1e-15);
    cascade.setBandGains (1, gains, 32);
    EXPECT_EQ (cascade.band (1, 5).a1Now, ramped.a1Target);

    // A ramp of less than one sample counts as one.
    cascade.setBandGains (1, gains, 0);
    const auto once = cascade.band (1, 5);
    EXPECT_EQ (once.a1Step, once.a1Target - once.a1Now);
}

TEST (BellCascade, changesBelowTwoThousandthsOfADecibelAreIgnoredOnASettledBand)
{
    BellCascade cascade;
    cascade.setup (layoutAt (48000), 32 / 48000.0);
    float gains[kPaddedBands] {};
    // 0.001 dB is below the threshold, so it isn't stored either: the next gain is still compared
    // with 0 dB. That is why 0.002 dB, exactly on the threshold, is accepted further down.
    gains[30] = 0.001f;
    cascade.setBandGains (0, gains, 32);
    auto b = cascade.band (0, 30);
    EXPECT_EQ (b.lastGainDb, 0.0f);
    EXPECT_EQ (b.m1Target, 0.0);
    EXPECT_EQ (b.m1Step, 0.0);
    EXPECT_EQ (b.aSquared, 1.0);

    gains[30] = 0.002f;
    cascade.setBandGains (0, gains, 32);
    b = cascade.band (0, 30);
    EXPECT_EQ (b.lastGainDb, 0.002f);
    EXPECT_GT (b.aSquared, 1.0);
    EXPECT_GT (b.m1Target, 0.0);
    EXPECT_GT (b.m1Step, 0.0);
}

TEST (BellCascade, aNonFiniteGainKeepsTheLastOne)
{
    BellCascade cascade;
    cascade.setup (layoutAt (48000), 32 / 48000.0);
    float gains[kPaddedBands] {};
    gains[10] = -3.0f;
    for (int h = 0; h < 200; ++h)
        cascade.setBandGains (0, gains, 32);
    const auto before = cascade.band (0, 10);
    // A NaN fails the threshold comparison by itself, but an infinite gain would pass it and make
    // the damping target zero or infinite. Both kinds must leave the stored gain and the target
    // alone.
    for (float bad : { NAN, INFINITY, -INFINITY })
    {
        gains[10] = bad;
        cascade.setBandGains (0, gains, 32);
        const auto b = cascade.band (0, 10);
        EXPECT_EQ (b.lastGainDb, -3.0f);
        EXPECT_EQ (b.kTarget, before.kTarget);
        EXPECT_TRUE (std::isfinite (b.a1Target) && std::isfinite (b.m1Target));
    }
}

// Drives both channels with different gains and signals so that every field differs.
BellCascade busyCascade()
{
    BellCascade cascade;
    cascade.setup (layoutAt (48000), 32 / 48000.0);
    float gains[kPaddedBands];
    for (int c = 0; c < 2; ++c)
    {
        gliding (gains, 11 + 7 * c, c);
        cascade.setBandGains (c, gains, 32);
    }
    // 20 samples of a ramp of 32, so the current values, targets and steps all still differ when
    // the tests below copy, clear or stop something.
    std::vector<double> x = noise (20, 12), y = noise (20, 13);
    cascade.processStereo (x.data(), y.data(), 20);
    return cascade;
}

// Exact comparison of all the fields, filter states included. A field added to BandState must be
// added here too, or the tests below won't notice a change in it.
bool sameBand (const BellCascade::BandState& a, const BellCascade::BandState& b)
{
    return a.a1Now == b.a1Now && a.m1Now == b.m1Now && a.a1Target == b.a1Target && a.m1Target == b.m1Target
           && a.a1Step == b.a1Step && a.m1Step == b.m1Step && a.kSmoothed == b.kSmoothed && a.kTarget == b.kTarget
           && a.aSquared == b.aSquared && a.s1 == b.s1 && a.s2 == b.s2 && a.lastGainDb == b.lastGainDb
           && a.settled == b.settled;
}

TEST (BellCascade, clearingChannelOneLeavesChannelZeroAndAllCoefficientsAlone)
{
    BellCascade cascade = busyCascade();
    const BellCascade before = cascade;
    cascade.clearChannel (1);
    for (int i = 0; i < kBandCount; ++i)
    {
        EXPECT_TRUE (sameBand (cascade.band (0, i), before.band (0, i)));
        auto expected = before.band (1, i);
        expected.s1 = expected.s2 = 0.0;
        EXPECT_TRUE (sameBand (cascade.band (1, i), expected));
    }
}

TEST (BellCascade, stoppingTheRampsOfAChannelHoldsItAtItsTargets)
{
    BellCascade cascade = busyCascade();
    const BellCascade before = cascade;
    cascade.stopRamps (0);
    for (int i = 0; i < cascade.activeCount(); ++i)
    {
        const auto b = cascade.band (0, i);
        EXPECT_EQ (b.a1Now, b.a1Target);
        EXPECT_EQ (b.m1Now, b.m1Target);
        EXPECT_EQ (b.a1Step, 0.0);
        EXPECT_EQ (b.m1Step, 0.0);
        EXPECT_TRUE (sameBand (cascade.band (1, i), before.band (1, i)));
    }
}

TEST (BellCascade, copyingChannelGainsTakesEverythingButTheFilterStates)
{
    BellCascade cascade = busyCascade();
    const BellCascade before = cascade;
    cascade.copyChannelGains (0, 1);
    EXPECT_EQ (cascade.channelSettled (1), before.channelSettled (0));
    for (int i = 0; i < kBandCount; ++i)
    {
        auto expected = before.band (0, i);
        // The target channel keeps its own filter states, since they belong to the audio that has
        // passed through it.
        expected.s1 = before.band (1, i).s1;
        expected.s2 = before.band (1, i).s2;
        EXPECT_TRUE (sameBand (cascade.band (1, i), expected));
        EXPECT_TRUE (sameBand (cascade.band (0, i), before.band (0, i)));
    }
}

TEST (BellCascade, statesConvertedToMidSideFilterMidAndSideAsTheLeftRightCascadeWould)
{
    // With the same coefficients on both channels the filters are linear and identical,
    // so converting the states and the signals commutes with filtering.
    BellCascade cascade;
    cascade.setup (layoutAt (48000), 32 / 48000.0);
    float gains[kPaddedBands];
    gliding (gains, 2, 0);
    cascade.setBandGains (0, gains, 32);
    cascade.copyChannelGains (0, 1);
    std::vector<double> l = noise (32, 14), r = noise (32, 15);
    cascade.processStereo (l.data(), r.data(), 32);
    // The first ramp is used up after 32 samples, so a new call sets the ramp for the next
    // stretch. Both channels must get the same coefficients again, or mixing the channels would no
    // longer commute with the filters.
    cascade.setBandGains (0, gains, 32);
    cascade.copyChannelGains (0, 1);

    BellCascade midSide = cascade;
    midSide.convertStates (true);
    l = noise (64, 16), r = noise (64, 17);
    std::vector<double> mid (64), side (64);
    for (int j = 0; j < 64; ++j)
        mid[size_t (j)] = 0.5 * (l[size_t (j)] + r[size_t (j)]), side[size_t (j)] = 0.5 * (l[size_t (j)] - r[size_t (j)]);
    cascade.processStereo (l.data(), r.data(), 64);
    midSide.processStereo (mid.data(), side.data(), 64);
    for (size_t j = 0; j < 64; ++j)
    {
        // Mid is half the sum and side half the difference, so mid + side is left and mid - side
        // is right. The two routes round differently, hence the small tolerance.
        EXPECT_NEAR (mid[j] + side[j], l[j], 1e-12);
        EXPECT_NEAR (mid[j] - side[j], r[j], 1e-12);
    }

    // Both cascades have filtered the same 64 samples, one as left and right and one as mid and
    // side. Converting back must therefore give the states of the other.
    midSide.convertStates (false);
    for (int i = 0; i < kBandCount; ++i)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (midSide.band (c, i).s1, cascade.band (c, i).s1, 1e-12);
            EXPECT_NEAR (midSide.band (c, i).s2, cascade.band (c, i).s2, 1e-12);
        }
}
} // namespace
} // namespace velmor::dsp
