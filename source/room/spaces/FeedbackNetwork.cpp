#include "room/spaces/FeedbackNetwork.h"

#include "room/dsp/OnePole.h"
#include "room/tables/Primes.h"
#include "room/tables/Voicing.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace room
{
namespace
{
constexpr float ln1000th = -6.9078f; // ln 0.001: a gain of exp (ln1000th L / (sr T)) falls 60 dB in T seconds

/** How much of the diffused input each line takes, and that as power. */
constexpr float inputGain = 0.3f;
constexpr float inputPower = 0.09f;

/** The tail's output level: its energy is brought to this gain squared. */
constexpr float outputLevel = 0.8f;

/** A line's recirculating energy is counted at most 1 / 0.02 = 50 times its input, so the norm
    stays finite as the gains approach 1. */
constexpr float leastEnergyLoss = 0.02f;

constexpr float allpassCoef = 0.5f;
constexpr float bassSplitHz = 500.0f;

/** The closest a modulated line may read: its four-point read needs a sample on each side. */
constexpr float shortestDelaySamples = 4.0f;

/** Lines whose bits 0 and 2 agree take the input in phase, the others inverted. */
constexpr float inputSign (int line)
{
    return ((line & 1) == ((line >> 2) & 1)) ? 1.0f : -1.0f;
}

/** Each line's share of the modulation depth, 0.6 + 0.1 ((7 i mod 256) mod 5): the five factors
    0.6, 0.8, 1, 0.7, 0.9 in turn, so that neighbouring lines never swing alike. */
constexpr std::array<float, FeedbackNetwork::numLines> depthShares()
{
    std::array<float, FeedbackNetwork::numLines> shares {};
    for (int i = 0; i < FeedbackNetwork::numLines; ++i)
        shares[(size_t) i] = (float) (0.6 + 0.1 * ((7 * i % 256) % 5));
    return shares;
}
constexpr auto depthShare = depthShares();
} // namespace

void FeedbackNetwork::prepare (double sr)
{
    sampleRate = sr;
    wide = wideVectors();
    lineRingLength = 0;
    for (int k = 0; k < numSpaces; ++k)
    {
        // Sixteen prime lengths spread geometrically from the shortest line to the longest.
        const Spec& s = spec (k);
        const float ratio = s.lineMaxMs / s.lineMinMs;
        for (int l = 0; l < numLines; ++l)
        {
            const float ms = s.lineMinMs * std::pow (ratio, (float) l / 15.0f);
            const int length = primeLineLength ((double) ms * 0.001 * sr);
            lengths[(size_t) k][(size_t) l] = length;

            // Room for the largest size factor and 6 ms of modulation.
            lineRingLength
                = std::max (lineRingLength, (int) std::ceil (length * maxSizeFactor) + (int) (0.006 * sr) + 8);
        }
    }

    lineStride = (lineRingLength + 3 + 7) / 8 * 8; // each ring starts on a 32-byte boundary
    lineMemory.assign ((size_t) (lineStride * numLines), 0.0f);

    // One allpass per line, from 2.9 ms to 11.15 ms.
    int allpassTotal = 0;
    for (int i = 0; i < numLines; ++i)
    {
        allpassLengths[i] = primeAllpassLength ((2.9 + 0.55 * i) * 0.001 * sr);
        allpassStart[i] = allpassTotal;
        allpassTotal += allpassLengths[i];
    }
    allpassMemory.assign ((size_t) allpassTotal, 0.0f);

    bassCoef = onePoleCoefficient (bassSplitHz, sr);
    splitSpace = -1; // the lengths change with the rate
    decaySet = false;
    clear();
}

void FeedbackNetwork::clear() noexcept
{
    std::fill (lineMemory.begin(), lineMemory.end(), 0.0f);
    std::fill (allpassMemory.begin(), allpassMemory.end(), 0.0f);
    std::fill (std::begin (allpassPosition), std::end (allpassPosition), 0);
    std::fill (std::begin (bassState), std::end (bassState), 0.0f);
    std::fill (std::begin (highState), std::end (highState), 0.0f);
    writeIndex = 0;
}

void FeedbackNetwork::hold (bool shouldHold) noexcept
{
    holding = shouldHold;
    decaySet = false; // the next update sets the gains as they now must be
}

void FeedbackNetwork::setDecay (int space, float s, float decaySeconds, float bass, float highs) noexcept
{
    if (holding)
    {
        // Frozen: the lines pass what they hold unchanged, at the level it was heard at.
        if (! decaySet)
        {
            std::fill (std::begin (gain), std::end (gain), 1.0f);
            std::fill (std::begin (bassBoost), std::end (bassBoost), 0.0f);
            highCoef = 1.0f;
            decaySet = true;
            decayInputs = {};
        }
        return;
    }

    const std::array inputs { (std::uint32_t) space, std::bit_cast<std::uint32_t> (s),
        std::bit_cast<std::uint32_t> (decaySeconds), std::bit_cast<std::uint32_t> (bass),
        std::bit_cast<std::uint32_t> (highs) };
    if (decaySet && inputs == decayInputs)
        return;
    decaySet = true;
    decayInputs = inputs;

    const float middleSeconds = voicing::decayStretch * decaySeconds;
    const float lowSeconds = middleSeconds * voicing::lowDecayRatio (bass);
    const float sr = (float) sampleRate;

    float energy = 0.0f;
    for (int i = 0; i < numLines; ++i)
    {
        const float loopSamples = (float) allpassLengths[i] + (float) lengths[(size_t) space][(size_t) i] * s;
        const float e = ln1000th * loopSamples / sr;
        const float g = std::exp (e / middleSeconds);
        const float gl = std::exp (e / lowSeconds);
        gain[i] = g;
        bassBoost[i] = gl / g - 1.0f;

        // The line's input, recirculated: a geometric series in the mean power gain of its two bands.
        energy += inputPower / std::max (1.0f - 0.5f * (gl * gl + g * g), leastEnergyLoss);
    }

    // Longer tails hold more energy: play them quieter.
    tailNorm = outputLevel / std::sqrt (std::max (energy, 0.001f));
    highCoef = onePoleCoefficient (std::min (0.45f * sr, voicing::highDampingHz (highs)), sampleRate);
}

void FeedbackNetwork::splitDelays (int space, float s) noexcept
{
    // The read position then keeps a millionth of a sample, where a float position thousands of
    // samples into the ring would keep only a thousandth.
    for (int i = 0; i < numLines; ++i)
    {
        const double d = (double) lengths[(size_t) space][(size_t) i] * (double) s;
        const double whole = std::floor (d);
        delayWhole[i] = (int) whole;
        const auto fraction = (float) (d - whole);
        const float rounded = fraction < 0.5f ? 0.0f : 1.0f;
        delayFraction[i] = wholeness >= 1.0f ? rounded
            : wholeness > 0.0f               ? fraction + wholeness * (rounded - fraction)
                                             : fraction;
    }
    splitSize = s;
    splitSpace = space;
}

template<bool fused>
void FeedbackNetwork::processWith (
    const float in[2], int space, float s, float depth, const float* swings, float& left, float& right) noexcept
{
    // The sixteen lines side by side: each loop runs across the lines, so the compiler can keep
    // them in vector registers; only the reads and writes at each line's own position are scalar.
    alignas (16) float read[numLines], damped[numLines];
    readLines<fused> (space, s, depth, swings, read);
    dampLines<fused> (read, damped);
    feedBack<fused> (in, damped, left, right);
}

template<bool fused>
void FeedbackNetwork::readLines (int space, float s, float depth, const float* swings, float* y) noexcept
{
    if (s != splitSize || space != splitSpace)
        splitDelays (space, s);

    alignas (16) float frac[numLines], xm[numLines], x0[numLines], x1[numLines], x2[numLines];
    alignas (16) int index[numLines];

    const int write = writeIndex, ring = lineRingLength;
    for (int i = 0; i < numLines; ++i)
    {
        // The delay is whole + t, t a few samples either way; the read sits ceil(t) - t past the
        // sample whole + ceil(t) back.
        const int whole = delayWhole[i];
        const float t = std::max (multiplyAdd<fused> (swings[i] * depthShare[(size_t) i], depth, delayFraction[i]),
            shortestDelaySamples - (float) whole);
        const int truncated = (int) t;
        const int up = truncated + ((float) truncated < t ? 1 : 0);
        frac[i] = (float) up - t;
        const int i0 = write - whole - up;
        index[i] = i0 + (i0 < 0 ? ring : 0); // the delay is always shorter than the ring
    }

    const float* const rings = lineMemory.data();
    const int stride = lineStride;
    for (int i = 0; i < numLines; ++i)
    {
        const float* p = rings + i * stride + index[i]; // samples index - 1 .. index + 2
        xm[i] = p[0];
        x0[i] = p[1];
        x1[i] = p[2];
        x2[i] = p[3];
    }

    // Four-point Hermite interpolation.
    for (int i = 0; i < numLines; ++i)
    {
        const float c = 0.5f * (x1[i] - xm[i]);
        const float v = x0[i] - x1[i];
        const float w = c + v;
        const float a = w + v + 0.5f * (x2[i] - x0[i]);
        const float b = w + a;
        y[i]
            = multiplyAdd<fused> (multiplyAdd<fused> (multiplyAdd<fused> (a, frac[i], -b), frac[i], c), frac[i], x0[i]);
    }
}

template<bool fused> void FeedbackNetwork::dampLines (const float* y, float* o) noexcept
{
    alignas (16) float held[numLines], fresh[numLines];
    alignas (16) int slot[numLines];
    float* const allpassRings = allpassMemory.data();
    for (int i = 0; i < numLines; ++i)
        slot[i] = allpassStart[i] + allpassPosition[i];
    for (int i = 0; i < numLines; ++i)
        held[i] = allpassRings[slot[i]];

    for (int i = 0; i < numLines; ++i)
    {
        const float u = multiplyAdd<fused> (-allpassCoef, held[i], y[i]);
        fresh[i] = u; // the allpass's new memory
        const float a = multiplyAdd<fused> (allpassCoef, u, held[i]);

        // Two bands: below 500 Hz the line is corrected towards its own decay; then the highs roll off.
        bassState[i] = multiplyAdd<fused> (a - bassState[i], bassCoef, bassState[i]);
        const float z = multiplyAdd<fused> (bassState[i], bassBoost[i], a);
        highState[i] = multiplyAdd<fused> (z - highState[i], highCoef, highState[i]);
        o[i] = highState[i] * gain[i];
    }

    for (int i = 0; i < numLines; ++i)
        allpassRings[slot[i]] = fresh[i];
    for (int i = 0; i < numLines; ++i)
    {
        const int next = allpassPosition[i] + 1;
        allpassPosition[i] = next >= allpassLengths[i] ? 0 : next;
    }
}

template<bool fused> void FeedbackNetwork::feedBack (const float in[2], float* o, float& left, float& right) noexcept
{
    // The outputs' sign patterns, (-1)^i on the left and + + - - on the right, are rows 1 and 2
    // of the mixing matrix: its butterflies sum them on the way, and only the 0.25 is undone.
    hadamard16 (o);
    left = tailNorm * 4.0f * o[1];
    right = tailNorm * 4.0f * o[2];
    for (int i = 0; i < numLines; ++i)
        o[i] = multiplyAdd<fused> (inputGain * inputSign (i), in[i & 1], o[i]);

    float* const rings = lineMemory.data();
    const int stride = lineStride, write = writeIndex, ring = lineRingLength;
    for (int i = 0; i < numLines; ++i)
        rings[i * stride + write + 1] = o[i];
    if (write == ring - 1) // the guard before the ring
        for (int i = 0; i < numLines; ++i)
            rings[i * stride] = o[i];
    if (write < 2) // the two after it
        for (int i = 0; i < numLines; ++i)
            rings[i * stride + ring + 1 + write] = o[i];

    if (++writeIndex >= lineRingLength)
        writeIndex = 0;
}

void FeedbackNetwork::process (
    const float in[2], int space, float s, float depth, const float* swings, float& left, float& right) noexcept
{
    if (wide)
        processWide (in, space, s, depth, swings, left, right);
    else
        processBaseline (in, space, s, depth, swings, left, right);
}

void FeedbackNetwork::processBaseline (
    const float in[2], int space, float s, float depth, const float* swings, float& left, float& right) noexcept
{
    processWith<false> (in, space, s, depth, swings, left, right);
}

ZEVERU_WIDE_TARGET void FeedbackNetwork::processWide (
    const float in[2], int space, float s, float depth, const float* swings, float& left, float& right) noexcept
{
    processWith<true> (in, space, s, depth, swings, left, right);
}

} // namespace room
