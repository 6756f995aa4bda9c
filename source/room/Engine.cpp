#include "room/Engine.h"

#include "room/Primes.h"
#include "room/Spec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace room
{
namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr float ln1000th = -6.9078f; // ln 0.001: a gain of exp (ln1000th L / (sr T)) falls 60 dB in T seconds

constexpr float diffuserMs[2][Engine::maxDiffusers] { { 4.7f, 7.9f, 11.3f, 16.7f, 23.1f, 29.9f },
                                                      { 5.1f, 8.6f, 12.1f, 17.9f, 24.7f, 31.9f } };

float onePole (float cutoffHz, double sampleRate)
{
    return 1.0f - std::exp (-twoPi * cutoffHz / (float) sampleRate);
}

void zero (std::vector<float>& v) noexcept
{
    std::fill (v.begin(), v.end(), 0.0f);
}

/** Linear read d samples behind the write position of a ring. */
float readLinear (const std::vector<float>& ring, int write, float d) noexcept
{
    const int length = (int) ring.size();
    float pos = (float) write - d;
    if (pos < 0.0f)
        pos += (float) length;
    int i0 = (int) pos;
    const float f = pos - (float) i0;
    if (i0 >= length) // a position a hair below zero can round up to the length itself
        i0 -= length;
    const int i1 = i0 + 1 >= length ? 0 : i0 + 1;
    return (1.0f - f) * ring[(size_t) i0] + f * ring[(size_t) i1];
}

/** The send EQ: each stage always runs and is faded in by its weight. */
float sendEq (SendEq& eq, float x, int channel, float lowCut, float highCut, float dip) noexcept
{
    float y = x + lowCut * (eq[0].process (x, channel) - x);
    y = y + highCut * (eq[1].process (y, channel) - y);
    return y + dip * (eq[2].process (y, channel) - y);
}

/** Lines whose bits 0 and 2 agree take the input in phase, the others inverted. */
constexpr float inputSign (int line)
{
    return ((line & 1) == ((line >> 2) & 1)) ? 1.0f : -1.0f;
}

/** In place: 0.25 times the 16 x 16 Sylvester Hadamard matrix, an orthogonal (energy-keeping) mix. */
void hadamard16 (float* x) noexcept
{
    for (int half = 1; half < Engine::numLines; half *= 2)
        for (int i = 0; i < Engine::numLines; i += 2 * half)
            for (int j = i; j < i + half; ++j)
            {
                const float a = x[j], b = x[j + half];
                x[j] = a + b;
                x[j + half] = a - b;
            }
    for (int i = 0; i < Engine::numLines; ++i)
        x[i] *= 0.25f;
}
} // namespace


const std::array<float, Engine::numLines> Engine::modRate { 0.17f, 0.23f, 0.29f, 0.31f, 0.37f, 0.41f, 0.43f, 0.47f,
                                                            0.53f, 0.59f, 0.61f, 0.67f, 0.71f, 0.73f, 0.79f, 0.83f };
const std::array<float, Engine::numLines> Engine::modPhase { 0.0f, 0.8f, 1.7f, 2.4f, 3.1f, 3.9f, 4.6f, 5.5f,
                                                             0.4f, 1.3f, 2.9f, 4.2f, 5.1f, 0.2f, 2.1f, 3.6f };

double Engine::modulationPhase (int line, double clockSeconds) noexcept
{
    // In double precision: a float clock near 100 s is 8 us coarse, a turn of the phase of 4e-5.
    return (double) modRate[(size_t) line] * clockSeconds * juce::MathConstants<double>::twoPi
         + (double) modPhase[(size_t) line];
}

float Engine::modulation (int line, double clockSeconds) noexcept
{
    return (float) std::sin (modulationPhase (line, clockSeconds));
}

//==============================================================================
void Engine::Line::resize (int newLength)
{
    length = newLength;
    memory.assign ((size_t) newLength + 3, 0.0f);
}

void Engine::Line::clear() noexcept
{
    zero (memory);
}

void Engine::Line::write (int index, float value) noexcept
{
    // Sample i lives at i + 1; sample length - 1 also at 0, samples 0 and 1 also past the end.
    memory[(size_t) index + 1] = value;
    if (index == length - 1)
        memory[0] = value;
    if (index < 2)
        memory[(size_t) (length + 1 + index)] = value;
}

void Engine::EarlyRing::resize (int newLength)
{
    length = newLength;
    memory.assign ((size_t) (newLength + maxChunk + 1), 0.0f);
}

void Engine::EarlyRing::clear() noexcept
{
    zero (memory);
}

void Engine::EarlyRing::write (int index, float value) noexcept
{
    memory[(size_t) index] = value;
    if (index <= maxChunk)
        memory[(size_t) (index + length)] = value;
}

//==============================================================================
void Engine::prepare (double newSampleRate)
{
    const double sr = newSampleRate;
    sampleRate = sr;
    lineBufferLength = earlyBufferLength = maxDiffuserLength = 0;
    splitSpace = -1; // the lines' lengths change with the rate

    for (int k = 0; k < numSpaces; ++k)
    {
        const Spec& s = spec (k);
        taps[(size_t) k] = makeEarlyTaps (k);

        // Sixteen prime lengths spread geometrically from the shortest line to the longest.
        const float ratio = s.lineMaxMs / s.lineMinMs;
        for (int l = 0; l < numLines; ++l)
        {
            const float ms = s.lineMinMs * std::pow (ratio, (float) l / 15.0f);
            lineLength[k][l] = primeLineLength ((double) ms * 0.001 * sr);

            // Room for the largest size factor (1.9) and 6 ms of modulation.
            lineBufferLength = std::max (lineBufferLength, (int) std::ceil (lineLength[k][l] * 1.9) + (int) (0.006 * sr) + 8);
        }

        earlyBufferLength = std::max (earlyBufferLength, (int) std::ceil ((double) s.earlyWindowMs * 0.001 * 1.9 * sr) + 8);

        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < maxDiffusers; ++j)
            {
                diffuserLength[k][c][j] = primeAllpassLength ((double) diffuserMs[c][j] * 0.001 * sr);
                maxDiffuserLength = std::max (maxDiffuserLength, diffuserLength[k][c][j]);
            }
    }

    for (auto& line : lines)
        line.resize (lineBufferLength);

    // Per-line allpasses from 2.9 ms to 11.15 ms.
    for (int i = 0; i < numLines; ++i)
    {
        lineAllpassLength[i] = primeAllpassLength ((2.9 + 0.55 * i) * 0.001 * sr);
        lineAllpass[(size_t) i].assign ((size_t) lineAllpassLength[i], 0.0f);

        // One sample's turn of each modulation sine.
        const double step = juce::MathConstants<double>::twoPi * modRate[(size_t) i] / sr;
        stepSin[i] = (float) std::sin (step);
        stepCos[i] = (float) std::cos (step);
    }

    // A chunk longer than the reach, so that writing a whole chunk before reading it loses nothing.
    for (auto& channel : earlyBuffers)
        for (auto& band : channel)
            band.resize (earlyBufferLength + maxChunk);

    predelayLength = (int) std::ceil (0.25 * sr) + 8; // the parameter's 250 ms
    tailDelayLength = (int) std::ceil (0.06 * sr) + 8;
    for (int c = 0; c < 2; ++c)
    {
        predelayBuffers[c].assign ((size_t) predelayLength, 0.0f);
        tailDelay[c].assign ((size_t) tailDelayLength, 0.0f);
    }

    for (int j = 0; j < maxDiffusers; ++j)
    {
        diffuserL[j].assign ((size_t) maxDiffuserLength + 2, 0.0f);
        diffuserR[j].assign ((size_t) maxDiffuserLength + 2, 0.0f);
    }

    const auto start = [sr] (juce::SmoothedValue<float>& v, double rampSeconds, float value)
    {
        v.reset (sr, rampSeconds);
        v.setCurrentAndTargetValue (value);
    };
    start (smoothed.size, 1.0, 1.02225244f);
    start (smoothed.decay, 0.3, 1.6f);
    start (smoothed.bass, 0.2, 0.0f);
    start (smoothed.highs, 0.2, 55.0f);
    start (smoothed.early, 0.05, 0.7f);
    start (smoothed.mod, 0.2, 0.3f);
    start (smoothed.mix, 0.03, 0.25f);
    start (smoothed.predelay, 0.3, 0.0f);

    bassCoef = onePole (500.0f, sr);
    earlyCoef1 = onePole (4000.0f, sr);
    earlyCoef2 = onePole (2000.0f, sr);
    dcCoef = onePole (60.0f, sr);

    preEq = makeSendEq (sr);
    postEq = preEq;
    start (lowCutAmount, 0.03, 0.0f);
    start (highCutAmount, 0.03, 0.0f);
    start (dipAmount, 0.03, 0.0f);

    requestedSpace = activeSpace = 0;
    lastMix = -1.0f;
    reset();
    startAtControls = true;
}

void Engine::jumpToTargets() noexcept
{
    // Memories are empty after a preparation, so a fade from "Room" or a glide from fixed values
    // would only cost the first second of a render its sound.
    for (auto* v : { &smoothed.size, &smoothed.decay, &smoothed.bass, &smoothed.highs, &smoothed.early, &smoothed.mod,
             &smoothed.mix, &smoothed.predelay, &lowCutAmount, &highCutAmount, &dipAmount })
        v->setCurrentAndTargetValue (v->getTargetValue());
    activeSpace = requestedSpace;
    spaceFade = 1.0f;
}

void Engine::clearSpaceMemories() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& allpass : lineAllpass)
        zero (allpass);
    for (auto& channel : earlyBuffers)
        for (auto& band : channel)
            band.clear();
    for (auto& buffer : tailDelay)
        zero (buffer);
    for (int j = 0; j < maxDiffusers; ++j)
    {
        zero (diffuserL[j]);
        zero (diffuserR[j]);
    }
    std::fill (std::begin (bassState), std::end (bassState), 0.0f);
    std::fill (std::begin (highState), std::end (highState), 0.0f);
}

void Engine::reset() noexcept
{
    clearSpaceMemories();
    for (auto& buffer : predelayBuffers)
        zero (buffer);

    modClock = 0;
    syncModulation();
    lineWrite = earlyWrite = earlyRingWrite = predelayWrite = tailDelayWrite = 0;
    for (auto* eq : { &preEq, &postEq })
        for (auto& stage : *eq)
            stage.clear();
    std::fill (std::begin (lineAllpassPos), std::end (lineAllpassPos), 0);
    std::fill (std::begin (diffuserPosL), std::end (diffuserPosL), 0);
    std::fill (std::begin (diffuserPosR), std::end (diffuserPosR), 0);
    std::fill (&earlyState[0][0], &earlyState[0][0] + 6, 0.0f);
    std::fill (std::begin (dcState), std::end (dcState), 0.0f);
    spaceFade = 1.0f;
}

void Engine::switchSpace() noexcept
{
    // The new space starts from empty memories; the pre-delay, the early band states and the wet
    // low cut carry on, since they do not belong to a space.
    clearSpaceMemories();
    sampleCounter = 0;
}

void Engine::syncModulation() noexcept
{
    // The sines turn by rotation between control-rate updates and are set exactly at each one,
    // so rounding never accumulates past 32 samples.
    for (int i = 0; i < numLines; ++i)
    {
        // The phase (never negative) is reduced to one turn in double precision; float's sine is
        // exact enough there.
        const double phase = modulationPhase (i, modClock);
        const double turn = phase - juce::MathConstants<double>::twoPi * (double) (long long) (phase / juce::MathConstants<double>::twoPi);
        modSin[i] = std::sin ((float) turn);
        modCos[i] = std::cos ((float) turn);
    }
}

void Engine::updateControlRate (float s, float decaySeconds, float bass, float highs) noexcept
{
    // The lows last 0.4 times (bass -100) to 2 times (bass +100) as long as the middle.
    const float b = bass < -100.0f ? -1.0f : std::min (bass, 100.0f) * 0.01f;
    const float ratio = b >= 0.0f ? std::pow (2.0f, b) : std::pow (0.4f, -b);
    const float middleSeconds = 1.19f * decaySeconds;
    const float lowSeconds = middleSeconds * ratio;
    const float sr = (float) sampleRate;

    float energy = 0.0f;
    for (int i = 0; i < numLines; ++i)
    {
        const float loopSamples = (float) lineAllpassLength[i] + (float) lineLength[activeSpace][i] * s;
        const float e = ln1000th * loopSamples / sr;
        const float g = std::exp (e / middleSeconds);
        const float gl = std::exp (e / lowSeconds);
        lineGain[i] = g;
        bassBoost[i] = gl / g - 1.0f;
        energy += 0.09f / std::max (1.0f - 0.5f * (gl * gl + g * g), 0.02f);
    }

    // Longer tails hold more energy: play them quieter.
    tailNorm = 0.8f / std::sqrt (std::max (energy, 0.001f));

    const float cutoffHz = highs < 0.0f ? 1500.0f : 1500.0f * std::pow (10.666667f, std::min (highs, 100.0f) * 0.01f);
    highCoef = 1.0f - std::exp (-twoPi * std::min (0.45f * sr, cutoffHz) / sr);
}

void Engine::tailStep (float pL, float pR, float s, float mod, float& tL, float& tR) noexcept
{
    const Spec& sp = spec (activeSpace);
    const float sr = (float) sampleRate;

    tailDelay[0][(size_t) tailDelayWrite] = pL;
    tailDelay[1][(size_t) tailDelayWrite] = pR;
    const float tailD = std::clamp (sp.tailDelayMs * 0.001f * s * sr, 0.0f, (float) (tailDelayLength - 2));
    float x[2] { readLinear (tailDelay[0], tailDelayWrite, tailD), readLinear (tailDelay[1], tailDelayWrite, tailD) };

    for (int c = 0; c < 2; ++c)
    {
        auto* buffers = c == 0 ? diffuserL : diffuserR;
        int* positions = c == 0 ? diffuserPosL : diffuserPosR;
        for (int j = 0; j < sp.diffusers; ++j)
        {
            float& slot = buffers[j][(size_t) positions[j]];
            const float v = slot;
            const float w = x[c] - sp.diffusion * v;
            slot = w;
            x[c] = v + sp.diffusion * w;
            if (++positions[j] >= diffuserLength[activeSpace][c][j])
                positions[j] = 0;
        }
    }

    // The sixteen lines side by side: each loop below runs across the lines, so the compiler can
    // keep them in vector registers; only the reads and writes at each line's own position are scalar.
    constexpr float depthFactor[numLines] { 0.6f, 0.8f, 1.0f, 0.7f, 0.9f, 0.6f, 0.8f, 1.0f,
                                            0.7f, 0.9f, 0.6f, 0.8f, 1.0f, 0.7f, 0.9f, 0.6f };
    const float depth = mod * sp.modDepth * 0.0012f * sr;
    const int* lengths = lineLength[activeSpace];
    // Each line's delay at this size, split exactly into whole samples and a fraction, so that the
    // read position keeps a millionth of a sample where a float position thousands of samples into
    // the ring would keep only a thousandth. Redone only when the size or the space moves.
    if (s != splitSize || activeSpace != splitSpace)
    {
        for (int i = 0; i < numLines; ++i)
        {
            const double d = (double) lengths[i] * (double) s;
            const double whole = std::floor (d);
            delayWhole[i] = (int) whole;
            delayFraction[i] = (float) (d - whole);
        }
        splitSize = s;
        splitSpace = activeSpace;
    }

    alignas (16) float frac[numLines], y[numLines], xm[numLines], x0[numLines], x1[numLines], x2[numLines];
    alignas (16) int index[numLines];

    const int writeIndex = lineWrite, ringLength = lineBufferLength;
    for (int i = 0; i < numLines; ++i)
    {
        // The delay is whole + t, t a few samples either way; the read sits ceil(t) - t past the
        // sample whole + ceil(t) back. A delay never drops below 4 samples.
        const int whole = delayWhole[i];
        const float t = std::max (delayFraction[i] + modSin[i] * depthFactor[i] * depth, 4.0f - (float) whole);
        const int truncated = (int) t;
        const int up = truncated + ((float) truncated < t ? 1 : 0);
        frac[i] = (float) up - t;
        const int i0 = writeIndex - whole - up;
        index[i] = i0 + (i0 < 0 ? ringLength : 0); // the delay is always shorter than the ring
    }

    for (int i = 0; i < numLines; ++i)
    {
        const float* p = lines[(size_t) i].fourPointsFrom (index[i]);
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
        y[i] = ((a * frac[i] - b) * frac[i] + c) * frac[i] + x0[i];
    }

    alignas (16) float held[numLines];
    for (int i = 0; i < numLines; ++i)
        held[i] = lineAllpass[(size_t) i][(size_t) lineAllpassPos[i]];

    alignas (16) float o[numLines];
    for (int i = 0; i < numLines; ++i)
    {
        const float u = y[i] - 0.5f * held[i];
        x0[i] = u; // reused as the allpass's new memory
        const float a = held[i] + 0.5f * u;

        // Two bands: below 500 Hz the line is corrected towards its own decay; then the highs roll off.
        bassState[i] += (a - bassState[i]) * bassCoef;
        const float z = a + bassState[i] * bassBoost[i];
        highState[i] += (z - highState[i]) * highCoef;
        o[i] = highState[i] * lineGain[i];
    }

    for (int i = 0; i < numLines; ++i)
    {
        lineAllpass[(size_t) i][(size_t) lineAllpassPos[i]] = x0[i];
        if (++lineAllpassPos[i] >= lineAllpassLength[i])
            lineAllpassPos[i] = 0;
    }

    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < numLines; ++i)
    {
        left += (i & 1) ? -o[i] : o[i];
        right += (i & 2) ? -o[i] : o[i];
    }
    tL = tailNorm * left;
    tR = tailNorm * right;

    hadamard16 (o);
    for (int i = 0; i < numLines; ++i)
        lines[(size_t) i].write (lineWrite, o[i] + 0.3f * inputSign (i) * x[i & 1]);

    for (int i = 0; i < numLines; ++i)
    {
        const float sine = modSin[i], cosine = modCos[i];
        modSin[i] = sine * stepCos[i] + cosine * stepSin[i];
        modCos[i] = cosine * stepCos[i] - sine * stepSin[i];
    }
}

namespace
{
/** Where a tap reads, in the single-precision arithmetic of a plain per-sample read: the position
    write - d on a ring of the reach's length, its older neighbour's age, and the weight of the
    newer one. Rounding the position in float moves the weight by up to half a float step; keeping
    that rounding keeps the engine sample for sample with the plain version. */
struct TapRead
{
    int olderAge;    // samples behind the write position
    float newWeight; // 0..1
};

TapRead tapRead (int write, float d, int reach) noexcept
{
    const float unwrapped = (float) write - d;
    const float pos = unwrapped < 0.0f ? unwrapped + (float) reach : unwrapped;
    const int older = std::min ((int) pos, reach - 1); // a position rounded up to the length reads index 0 as the newer
    return { write >= older ? write - older : write - older + reach, pos - (float) older };
}

/** The first sample after n whose position rounds differently. x = write - d exactly, at sample n.
    The float rounding of a position depends only on the binades its arithmetic passes through,
    so the weight holds until x (or x + reach, where x is negative) crosses a power of two or zero. */
int roundingRunEnd (double x, int n, int reach) noexcept
{
    // For v >= 1: the power of two that ends v's binade, read off its exponent bits.
    const auto binadeEnd = [] (double v)
    {
        const auto exponent = (int) ((std::bit_cast<uint64_t> (v) >> 52) & 0x7ff) - 1023;
        return std::bit_cast<double> ((uint64_t) (exponent + 1 + 1023) << 52);
    };
    const auto after = [n] (double samples) { return n + std::max (1, (int) samples); };

    if (x < 1.0 && x >= 0.0)
        return n + 1;
    if (x >= 1.0)
        return after (std::ceil (binadeEnd (x) - x));

    const double magnitude = -x, pos = x + reach;
    if (magnitude < 1.0)
        return n + 1;
    return std::min ({ after (std::floor (magnitude - binadeEnd (magnitude) / 2.0) + 1.0), // |x| leaves its binade
                       after (std::ceil (binadeEnd (pos) - pos)),                         // x + reach enters the next
                       after (std::ceil (magnitude)) });                                  // x reaches zero
}
} // namespace

void Engine::sumEarlyReflections (int firstWrite, int firstRingWrite, int length) noexcept
{
    for (auto& channel : chunk.early)
        std::fill (channel, channel + length, 0.0f);

    const float sr = (float) sampleRate;
    const float maxDelay = (float) (earlyBufferLength - 2);
    const int ringLength = earlyBuffers[0][0].length;
    const float* sizes = chunk.sizeFactor;
    const bool steadySize = std::all_of (sizes, sizes + length, [s = sizes[0]] (float v) { return v == s; });
    const int writeWrapsAt = earlyBufferLength - firstWrite; // the first sample whose write index is 0 again

    const auto writeAt = [&] (int n) { return firstWrite + n < earlyBufferLength ? firstWrite + n : firstWrite + n - earlyBufferLength; };

    struct
    {
        alignas (16) int write[maxChunk];
        alignas (16) int ringWrite[maxChunk];
        alignas (16) float writePosition[maxChunk];
    } glide;
    if (! steadySize)
        for (int n = 0; n < length; ++n)
        {
            glide.write[n] = writeAt (n);
            glide.writePosition[n] = (float) glide.write[n];
            glide.ringWrite[n] = firstRingWrite + n < ringLength ? firstRingWrite + n : firstRingWrite + n - ringLength;
        }
    const auto source = [&] (const float* ring, int n, int olderAge)
    {
        int index = firstRingWrite + n - olderAge;
        index = index >= ringLength ? index - ringLength : (index < 0 ? index + ringLength : index);
        return ring + index; // the mirror past the end keeps a chunk's run contiguous
    };

    for (const auto& tap : taps[(size_t) activeSpace])
    {
        const int band = tap.order == 1 ? 0 : (tap.order <= 3 ? 1 : 2); // later reflections sound darker
        const float* ring = earlyBuffers[tap.path >> 1][band].memory.data();
        float* out = chunk.early[tap.path & 1];

        if (steadySize)
        {
            // The delay holds still, so the neighbours' weights hold for runs of samples: each run
            // reads the ring contiguously.
            const float d = std::clamp (tap.time * sizes[0] * sr, 0.0f, maxDelay);
            for (int n = 0; n < length;)
            {
                const int write = writeAt (n);
                const int wrapLimit = n < writeWrapsAt ? writeWrapsAt : length;
                const int end = std::min ({ length, wrapLimit, roundingRunEnd ((double) write - d, n, earlyBufferLength) });
                const auto read = tapRead (write, d, earlyBufferLength);
                const float newer = read.newWeight, older = 1.0f - newer;
                const float* src = source (ring, n, read.olderAge) - n;
                for (int k = n; k < end; ++k)
                    out[k] += (older * src[k] + newer * src[k + 1]) * tap.gain;
                n = end;
            }
        }
        else
        {
            // The size glides: every sample has its own delay. The same reads as tapRead(), laid
            // out so that the arithmetic runs four samples at a time.
            alignas (16) float weight[maxChunk];
            alignas (16) int index[maxChunk];
            const int reach = earlyBufferLength;
            const auto reachF = (float) reach;
            for (int n = 0; n < length; ++n)
            {
                const float d = std::clamp (tap.time * sizes[n] * sr, 0.0f, maxDelay);
                const float unwrapped = glide.writePosition[n] - d;
                const float pos = unwrapped + (unwrapped < 0.0f ? reachF : 0.0f);
                const int older = std::min ((int) pos, reach - 1);
                const int age = glide.write[n] - older + (glide.write[n] >= older ? 0 : reach);
                const int at = glide.ringWrite[n] - age;
                weight[n] = pos - (float) older;
                index[n] = at + (at < 0 ? ringLength : 0);
            }
            for (int n = 0; n < length; ++n)
                out[n] += ((1.0f - weight[n]) * ring[index[n]] + weight[n] * ring[index[n] + 1]) * tap.gain;
        }
    }
}

int Engine::chunkLength (int wanted, float fadeStep) const noexcept
{
    // A space switch may only fall on a chunk's first sample: the early pass plays one space per chunk.
    if (requestedSpace == activeSpace)
        return wanted;

    float fade = spaceFade;
    for (int n = 0; n < wanted; ++n)
    {
        fade -= fadeStep;
        if (fade <= 0.0f)
            return n == 0 ? wanted : n;
    }
    return wanted;
}

void Engine::processChunk (float* left, float* right, int length, float fadeStep) noexcept
{
    const float sr = (float) sampleRate;
    const float maxPredelay = (float) (predelayLength - 2);
    const int firstEarlyWrite = earlyWrite, firstEarlyRingWrite = earlyRingWrite;
    const int earlyRingLength = earlyBuffers[0][0].length;

    for (int n = 0; n < length; ++n)
    {
        if (requestedSpace != activeSpace)
        {
            spaceFade -= fadeStep;
            if (spaceFade <= 0.0f)
            {
                spaceFade = 0.0f;
                activeSpace = requestedSpace;
                switchSpace();
            }
        }
        else if (spaceFade < 1.0f)
        {
            spaceFade = std::min (1.0f, spaceFade + fadeStep);
        }
        chunk.fade[n] = spaceFade;

        const float s = smoothed.size.getNextValue();
        const float decaySeconds = smoothed.decay.getNextValue();
        const float bass = smoothed.bass.getNextValue();
        const float highs = smoothed.highs.getNextValue();
        chunk.earlyGain[n] = smoothed.early.getNextValue() * spec (activeSpace).earlyLevel;
        const float mod = smoothed.mod.getNextValue();
        chunk.mix[n] = smoothed.mix.getNextValue();
        const float predelayMs = smoothed.predelay.getNextValue();
        chunk.sizeFactor[n] = s;

        if ((sampleCounter & 31) == 0)
        {
            updateControlRate (s, decaySeconds, bass, highs);
            syncModulation();
        }
        sampleCounter = (sampleCounter + 1) & 31;

        const float dryL = left[n];
        const float dryR = right != nullptr ? right[n] : dryL;
        chunk.dry[0][n] = dryL;
        chunk.dry[1][n] = dryR;
        float xL = dryL, xR = dryR;

        if (! eqPost)
        {
            const float lowCut = lowCutAmount.getNextValue(), highCut = highCutAmount.getNextValue(),
                        dip = dipAmount.getNextValue();
            xL = sendEq (preEq, xL, 0, lowCut, highCut, dip);
            xR = sendEq (preEq, xR, 1, lowCut, highCut, dip);
        }

        predelayBuffers[0][(size_t) predelayWrite] = xL;
        predelayBuffers[1][(size_t) predelayWrite] = xR;
        const float predelay = std::clamp (predelayMs * 0.001f * sr, 0.0f, maxPredelay);
        const float p[2] { readLinear (predelayBuffers[0], predelayWrite, predelay),
                           readLinear (predelayBuffers[1], predelayWrite, predelay) };

        // Three bands for the early reflections: full, through a 4 kHz one-pole, and through that
        // and two 2 kHz one-poles.
        for (int c = 0; c < 2; ++c)
        {
            float* state = earlyState[c];
            state[0] += (p[c] - state[0]) * earlyCoef1;
            state[1] += (state[0] - state[1]) * earlyCoef2;
            state[2] += (state[1] - state[2]) * earlyCoef2;
            earlyBuffers[c][0].write (earlyRingWrite, p[c]);
            earlyBuffers[c][1].write (earlyRingWrite, state[0]);
            earlyBuffers[c][2].write (earlyRingWrite, state[2]);
        }

        tailStep (p[0], p[1], s, mod, chunk.tail[0][n], chunk.tail[1][n]);

        if (++lineWrite >= lineBufferLength)
            lineWrite = 0;
        if (++earlyWrite >= earlyBufferLength)
            earlyWrite = 0;
        if (++earlyRingWrite >= earlyRingLength)
            earlyRingWrite = 0;
        if (++predelayWrite >= predelayLength)
            predelayWrite = 0;
        if (++tailDelayWrite >= tailDelayLength)
            tailDelayWrite = 0;
        advanceModClock (modClock, 1.0 / sampleRate);
    }

    sumEarlyReflections (firstEarlyWrite, firstEarlyRingWrite, length);

    constexpr float halfPi = 1.5707963267948966f;
    for (int n = 0; n < length; ++n)
    {
        float w[2];
        for (int c = 0; c < 2; ++c)
        {
            w[c] = chunk.tail[c][n] + chunk.earlyGain[n] * chunk.early[c][n];
            dcState[c] += (w[c] - dcState[c]) * dcCoef; // the wet low cut at 60 Hz
            w[c] -= dcState[c];
            w[c] *= chunk.fade[n];
        }

        if (eqPost)
        {
            const float lowCut = lowCutAmount.getNextValue(), highCut = highCutAmount.getNextValue(),
                        dip = dipAmount.getNextValue();
            w[0] = sendEq (postEq, w[0], 0, lowCut, highCut, dip);
            w[1] = sendEq (postEq, w[1], 1, lowCut, highCut, dip);
        }

        // Equal power; the gains are recomputed only while the mix glides.
        if (chunk.mix[n] != lastMix)
        {
            lastMix = chunk.mix[n];
            wetGain = std::sin (lastMix * halfPi);
            dryGain = std::cos (lastMix * halfPi);
        }
        left[n] = w[0] * wetGain + chunk.dry[0][n] * dryGain;
        if (right != nullptr)
            right[n] = w[1] * wetGain + chunk.dry[1][n] * dryGain;
    }
}

void Engine::process (float* left, float* right, int numSamples, const Controls& c) noexcept
{
    eqPost = c.eqPost();
    const auto stages = c.eqStages();
    lowCutAmount.setTargetValue (stages.lowCut ? 1.0f : 0.0f);
    highCutAmount.setTargetValue (stages.highCut ? 1.0f : 0.0f);
    dipAmount.setTargetValue (stages.dip ? 1.0f : 0.0f);
    requestedSpace = std::clamp ((int) std::lround (c.space), 0, numSpaces - 1);

    smoothed.size.setTargetValue (sizeFactor (c.size));
    smoothed.decay.setTargetValue (std::clamp (c.decay, 0.2f, 10.0f));
    smoothed.predelay.setTargetValue (c.predelayMs());
    smoothed.early.setTargetValue (c.early < 0.0f ? 0.0f : std::min (c.early, 100.0f) * 0.014f);
    smoothed.bass.setTargetValue (std::clamp (c.bass, -100.0f, 100.0f));
    smoothed.highs.setTargetValue (std::clamp (c.highs, 0.0f, 100.0f));
    smoothed.mod.setTargetValue (c.modAmount());
    smoothed.mix.setTargetValue (c.mixProportion());
    if (std::exchange (startAtControls, false))
        jumpToTargets();

    const float fadeStep = (float) (1.0 / (0.02 * sampleRate)); // 20 ms
    for (int done = 0; done < numSamples;)
    {
        const int length = chunkLength (std::min (maxChunk, numSamples - done), fadeStep);
        processChunk (left + done, right != nullptr ? right + done : nullptr, length, fadeStep);
        done += length;
    }
}
} // namespace room
