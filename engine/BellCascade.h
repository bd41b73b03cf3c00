#pragma once
// The filter that makes the cuts: per channel one bell (peaking) filter on every active band
// centre, all in series, in double precision. Each bell is a linear trapezoidal
// state-variable filter with a fixed Q whose gain arrives once per control hop; the damping
// glides towards a new gain with a time constant of half a period of the band centre and
// the coefficients move in straight lines across each hop, so gain changes never click.
//
// The object holds fixed arrays only (no heap, no pointers): copying it is a plain memory
// copy, which the engine uses to keep an old cascade playing during a stereo-mode crossfade.
#include "engine/BandLayout.h"

namespace velmor::dsp
{
class BellCascade
{
public:
    static constexpr int kChannels = 2;

    /** One band of one channel, as read by tests and diagnostics. */
    struct BandState
    {
        double a1Now, m1Now;       // coefficients in force now
        double a1Target, m1Target; // where the ramps arrive at the end of the hop
        double a1Step, m1Step;     // per-sample ramp increments
        double kSmoothed, kTarget; // damping 1/(A q): smoothed so far, and for the latest gain
        double aSquared;           // A^2 of the latest gain
        double s1, s2;             // filter states
        float lastGainDb;          // latest gain accepted
        bool settled;              // kSmoothed has reached kTarget
    };

    /** Unset coefficients, all ramps and states 0, 61 active bands, everything settled.
        Passes any signal unchanged until set up. */
    BellCascade() noexcept;

    /** Takes the band count, g and Q of every band from the layout and each band's centre
        (that of the highest active band beyond the active count), sets the damping
        smoothing of every band for a control hop of hopSeconds, then resets. */
    void setup (const BandLayout& layout, double hopSeconds) noexcept;

    /** Unity gain on both channels, every band settled, filter states 0. */
    void reset() noexcept;

    /** Zeroes the filter states of one channel; its coefficients and ramps stay. */
    void clearChannel (int channel) noexcept;

    /** Accepts one gain per band (dB, negative cuts) for the next rampSamples samples: the
        ramps of the last hop end where they were aimed, the damping of every band whose
        gain moved by 0.002 dB or more, or that is still gliding, takes one smoothing step,
        and the coefficients ramp to the new values over rampSamples (at least 1). A band
        whose gain is not finite keeps its last gain. */
    void setBandGains (int channel, const float gainsDb[kPaddedBands], int rampSamples) noexcept;

    /** Filters channel 0 in place. */
    void processMono (double* x, int count) noexcept;

    /** Filters channel 0 on x0 and channel 1 on x1 in place. */
    void processStereo (double* x0, double* x1, int count) noexcept;

    /** Holds every band of both channels where its ramp stands now (targets = present
        values, steps 0): the frozen cascade of a stereo-mode crossfade. */
    void freezeRamps() noexcept;

    /** Ends the ramps of one channel at their targets (steps 0): all that a hop needs when
        the channel is settled and its gains did not move. */
    void stopRamps (int channel) noexcept;

    /** Channel `to` takes channel `from`'s coefficients, ramps, damping, last gains and
        settled flags; the filter states of both channels stay. */
    void copyChannelGains (int from, int to) noexcept;

    /** Converts the filter states of the channel pair between Left/Right and Mid/Side:
        into Mid/Side a' = (a + b) / 2, b' = (a - b) / 2; out of it a' = a + b, b' = a - b. */
    void convertStates (bool toMidSide) noexcept;

    /** Every band of the channel was settled at its last gain update. */
    [[nodiscard]] bool channelSettled (int channel) const noexcept { return settledChannel[channel]; }
    [[nodiscard]] int activeCount() const noexcept { return bandCount; }
    [[nodiscard]] BandState band (int channel, int index) const noexcept;

private:
    int bandCount = kBandCount; // bands that are filtered

    // Per band; the hop-rate arrays are padded to 64 so the smoothing step runs two bands
    // at a time (entries 61 to 63 unused).
    double g[kPaddedBands] {};         // tan(pi f / sampleRate)
    double q[kPaddedBands] {};         // bell Q
    double centreHz[kPaddedBands] {};  // used only for the smoothing factors
    double smoothing[kPaddedBands] {}; // per-hop one-pole factor of the damping

    // Per-sample state, indexed [band][channel]: the two channels of a band sit side by side
    // so one 16-byte load holds a band's pair and one 32-byte load two bands' pairs.
    alignas (32) double a1Now[kBandCount][kChannels] {};
    alignas (32) double a1Step[kBandCount][kChannels] {};
    alignas (32) double m1Now[kBandCount][kChannels] {};
    alignas (32) double m1Step[kBandCount][kChannels] {};
    alignas (32) double s1[kBandCount][kChannels] {};
    alignas (32) double s2[kBandCount][kChannels] {};

    // Hop-rate state, indexed [channel][band] so the smoothing step runs over contiguous
    // arrays of one channel.
    double a1Target[kChannels][kPaddedBands] {};
    double m1Target[kChannels][kPaddedBands] {};
    double kSmoothed[kChannels][kPaddedBands] {};
    double kTarget[kChannels][kPaddedBands] {};
    double aSquared[kChannels][kPaddedBands] {};
    float lastGainDb[kChannels][kBandCount] {};
    bool settled[kChannels][kBandCount] {};
    bool settledChannel[kChannels] {};

    struct Kernels; // the per-sample loops (BellCascade.cpp)
};
} // namespace velmor::dsp
