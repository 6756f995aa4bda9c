/*
 * Renders the reverb one sample at a time from plain ring buffers. prepare sizes the buffers from
 * the sample rate and has to run before process, which indexes them and divides by the rate. For
 * each sample, process delays the input, hands it to earlyStep and tailStep, high-passes and fades
 * their sum and blends it with the dry signal; the send EQ sits before or after that path. The
 * four write positions shared by both channels move only at the end of a sample, so a read at
 * delay zero finds what was just written. A change of space waits for the fade, then clears the
 * old space's memories.
 */
#include "room/spaces/reference/ReferenceEngine.h"

#include "room/tables/Primes.h"
#include "room/tables/Spec.h"

#include <algorithm>
#include <cmath>

namespace reference
{
using namespace room;

namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr float ln1000th = -6.9078f; // ln 0.001: a gain of exp (ln1000th L / (sr T)) falls 60 dB in T seconds

// Milliseconds, one row per channel. Each right-hand stage is a little longer than its left-hand
// partner, so the same input is smeared differently on the two sides.
constexpr float diffuserMs[2][Engine::maxDiffusers] { { 4.7f, 7.9f, 11.3f, 16.7f, 23.1f, 29.9f },
    { 5.1f, 8.6f, 12.1f, 17.9f, 24.7f, 31.9f } };

// The step a in y += (x - y) * a. For 500 Hz at 48 kHz it is 1 - exp (-0.0654), about 0.063.
float onePole (float cutoffHz, double sampleRate)
{
    return 1.0f - std::exp (-twoPi * cutoffHz / (float) sampleRate);
}

void zero (std::vector<float>& v) noexcept
{
    std::fill (v.begin(), v.end(), 0.0f);
}

/** Linear read d samples behind the write position of a ring: whole samples back, then the rest
    of the way towards the next older one. */
float readLinear (const std::vector<float>& ring, int write, float d) noexcept
{
    // d has to lie between 0 and the length less one, since the index is wrapped only once. In a
    // ring of 10 with write at 1, d = 2.25 reads 0.75 of slot 9 and 0.25 of slot 8.
    const int length = (int) ring.size();
    const int whole = (int) d;
    const float f = d - (float) whole;
    int newer = write - whole;
    if (newer < 0)
        newer += length;
    const int older = newer == 0 ? length - 1 : newer - 1;
    return (1.0f - f) * ring[(size_t) newer] + f * ring[(size_t) older];
}

/** Four-point Hermite read at fractional position r of a ring. */
float readHermite (const std::vector<float>& ring, double r) noexcept
{
    const int length = (int) ring.size();
    int i0 = (int) r;
    const float f = (float) std::max (0.0, r - (double) i0);
    // Adding the ring's length to a tiny negative position can round to the length itself, which
    // stands for slot 0.
    if (i0 >= length)
        i0 -= length;

    const auto at = [&] (int i) { return ring[(size_t) (i < 0 ? i + length : (i >= length ? i - length : i))]; };
    const float xm = at (i0 - 1), x0 = at (i0), x1 = at (i0 + 1), x2 = at (i0 + 2);
    const float c = 0.5f * (x1 - xm);
    const float v = x0 - x1;
    const float w = c + v;
    const float a = w + v + 0.5f * (x2 - x0);
    const float b = w + a;
    // At f = 0 this gives x0, and at f = 1 it gives x1, because a - b + c equals -v. A gliding
    // delay therefore crosses from one slot to the next without a step.
    return ((a * f - b) * f + c) * f + x0;
}

/** The send EQ: each stage always runs and is faded in by its weight. */
float sendEq (SendEq& eq, float x, int channel, float lowCut, float highCut, float dip) noexcept
{
    // The stages are in series, so the dip works on what both cuts have left. A weight of 0 passes
    // the signal through, while the filter's memory stays up to date for the next fade-in.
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
    // Four passes of sums and differences, over distances 1, 2, 4 and 8. Each doubles the energy,
    // 16 times in all, which the factor 0.25 (squared, 1/16) takes back.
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

// In Hz, all multiples of 0.01, so every line completes whole cycles in 100 s: 0.17 Hz makes 17 of
// them.
const std::array<float, Engine::numLines> Engine::modRate { 0.17f, 0.23f, 0.29f, 0.31f, 0.37f, 0.41f, 0.43f, 0.47f,
    0.53f, 0.59f, 0.61f, 0.67f, 0.71f, 0.73f, 0.79f, 0.83f };
// In radians; the lines start at different points of their sines.
const std::array<float, Engine::numLines> Engine::modPhase { 0.0f, 0.8f, 1.7f, 2.4f, 3.1f, 3.9f, 4.6f, 5.5f, 0.4f, 1.3f,
    2.9f, 4.2f, 5.1f, 0.2f, 2.1f, 3.6f };

// The sine is worked out from the clock alone, with no state carried over, so no error can build
// up from sample to sample.
double Engine::modulation (int line, double clockSeconds) noexcept
{
    return std::sin (
        (double) modRate[(size_t) line] * clockSeconds * 2.0 * 3.141592653589793 + (double) modPhase[(size_t) line]);
}

void Engine::prepare (double newSampleRate)
{
    const double sr = newSampleRate;
    sampleRate = sr;
    spaceFade.prepare (sr);
    // The maxima below only grow, so they start from 0 again. Otherwise a lower rate would keep
    // the lengths of a higher one.
    lineBufferLength = earlyBufferLength = maxDiffuserLength = 0;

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
            lineBufferLength
                = std::max (lineBufferLength, (int) std::ceil (lineLength[k][l] * 1.9) + (int) (0.006 * sr) + 8);
        }

        earlyBufferLength
            = std::max (earlyBufferLength, (int) std::ceil ((double) s.earlyWindowMs * 0.001 * 1.9 * sr) + 8);

        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < maxDiffusers; ++j)
            {
                // The delays come from one table whatever the space, so these lengths are equal
                // for every k. Spaces differ in how many stages they use.
                diffuserLength[k][c][j] = primeAllpassLength ((double) diffuserMs[c][j] * 0.001 * sr);
                maxDiffuserLength = std::max (maxDiffuserLength, diffuserLength[k][c][j]);
            }
    }

    // One set of lines serves every space, so each is as long as the longest needs; a switch then
    // allocates nothing.
    for (auto& line : lines)
        line.assign ((size_t) lineBufferLength, 0.0f);

    // Per-line allpasses from 2.9 ms to 11.15 ms.
    for (int i = 0; i < numLines; ++i)
    {
        lineAllpassLength[i] = primeAllpassLength ((2.9 + 0.55 * i) * 0.001 * sr);
        // The ring is exactly as long as the delay: the slot at the current position holds the
        // value from one full length ago, to be read before it is overwritten.
        lineAllpass[(size_t) i].assign ((size_t) lineAllpassLength[i], 0.0f);
    }

    for (auto& channel : earlyBuffers)
        for (auto& band : channel)
            band.assign ((size_t) earlyBufferLength, 0.0f);

    predelayLength = (int) std::ceil (0.25 * sr) + 8; // the parameter's 250 ms
    // At 48 kHz this is 2880 + 8 = 2888 samples.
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
    // The first block's controls replace these values without a glide, so what lasts from here is
    // the ramp times.
    start (smoothed.size, 1.0, 1.02225244f);
    start (smoothed.decay, 0.3, 1.6f);
    start (smoothed.bass, 0.2, 0.0f);
    start (smoothed.highs, 0.2, 55.0f);
    start (smoothed.early, 0.05, 0.7f);
    start (smoothed.mod, 0.2, 0.3f);
    start (smoothed.mix, 0.03, 0.25f);
    start (smoothed.predelay, 0.3, 0.0f);

    // These four depend on the rate alone, unlike highCoef, which follows a control and is renewed
    // in updateControlRate.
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
    reset();
    // Set here and not in reset: a reset alone silences the engine but keeps the control values
    // where they have glided to.
    firstBlock = true;
}

// Overwrites without resizing, so it can run in the middle of a block. The positions may stay
// where they are, as every slot of a ring of zeros is alike.
void Engine::zeroSpaceMemories() noexcept
{
    for (auto& line : lines)
        zero (line);
    for (auto& allpass : lineAllpass)
        zero (allpass);
    for (auto& channel : earlyBuffers)
        for (auto& band : channel)
            zero (band);
    for (int c = 0; c < 2; ++c)
        zero (tailDelay[c]);
    for (int j = 0; j < maxDiffusers; ++j)
    {
        zero (diffuserL[j]);
        zero (diffuserR[j]);
    }
}

// Needs the buffers from prepare. It clears what the signal has left behind and returns positions
// and clock to zero, but leaves the active space, the smoothed controls and the EQ weights alone.
void Engine::reset() noexcept
{
    zeroSpaceMemories();
    for (int c = 0; c < 2; ++c)
        zero (predelayBuffers[c]);

    modClock = 0;
    lineWrite = earlyWrite = predelayWrite = tailDelayWrite = 0;
    for (auto* eq : { &preEq, &postEq })
        for (auto& stage : *eq)
            stage.clear();
    std::fill (std::begin (lineAllpassPos), std::end (lineAllpassPos), 0);
    std::fill (std::begin (diffuserPosL), std::end (diffuserPosL), 0);
    std::fill (std::begin (diffuserPosR), std::end (diffuserPosR), 0);
    // Three filter states for each of two channels, cleared as one run of six.
    std::fill (&earlyState[0][0], &earlyState[0][0] + 6, 0.0f);
    std::fill (std::begin (dcState), std::end (dcState), 0.0f);
    std::fill (std::begin (bassState), std::end (bassState), 0.0f);
    std::fill (std::begin (highState), std::end (highState), 0.0f);
    spaceFade.restart();
}

void Engine::switchSpace() noexcept
{
    // The new space starts from empty memories; the pre-delay, the early band states and the wet
    // low cut carry on, since they do not belong to a space.
    zeroSpaceMemories();
    // A zero counter makes process call updateControlRate in this same sample. Without it the new
    // space's lines would run on the old space's gains for up to 31 samples.
    sampleCounter = 0;
    std::fill (std::begin (bassState), std::end (bassState), 0.0f);
    std::fill (std::begin (highState), std::end (highState), 0.0f);
}

// Turns the glided controls into the line gains, the bass correction, the output level and the
// high damping, which tailStep then uses unchanged until the next call.
void Engine::updateControlRate (float s, float decaySeconds, float bass, float highs) noexcept
{
    // The lows last 0.4 times (bass -100) to 2 times (bass +100) as long as the middle.
    const float b = bass < -100.0f ? -1.0f : std::min (bass, 100.0f) * 0.01f;
    // Bass 50 gives 2^0.5, about 1.41 times the middle's decay, and -50 gives 0.4^0.5, about 0.63
    // times.
    const float ratio = b >= 0.0f ? std::pow (2.0f, b) : std::pow (0.4f, -b);
    const float middleSeconds = 1.19f * decaySeconds;
    const float lowSeconds = middleSeconds * ratio;
    const float sr = (float) sampleRate;

    float energy = 0.0f;
    for (int i = 0; i < numLines; ++i)
    {
        // Size stretches the line but not its allpass. A loop of 2400 samples at 48 kHz with a
        // middle decay of 1.904 s gives g = exp (-0.3454 / 1.904), about 0.834, or -1.58 dB a
        // pass.
        const float loopSamples = (float) lineAllpassLength[i] + (float) lineLength[activeSpace][i] * s;
        const float e = ln1000th * loopSamples / sr;
        const float g = std::exp (e / middleSeconds);
        const float gl = std::exp (e / lowSeconds);
        lineGain[i] = g;
        // tailStep adds this share of the low band before multiplying by g. For a very low tone
        // the band equals the signal, and the total gain becomes g * gl / g = gl.
        bassBoost[i] = gl / g - 1.0f;
        // An estimate of the energy each line gathers: its input gain of 0.3 squared, over the
        // loss per pass averaged across the two bands. The floor of 0.02 limits a line's share to
        // 4.5 when the gains come close to 1.
        energy += 0.09f / std::max (1.0f - 0.5f * (gl * gl + g * g), 0.02f);
    }

    // Longer tails hold more energy: play them quieter.
    tailNorm = 0.8f / std::sqrt (std::max (energy, 0.001f));

    // Highs 0 gives 1500 Hz, 50 about 4900 Hz and 100 gives 16 kHz, equal steps in pitch.
    const float cutoffHz = highs < 0.0f ? 1500.0f : 1500.0f * std::pow (10.666667f, std::min (highs, 100.0f) * 0.01f);
    // The cutoff stays under half the sample rate: at 8 kHz it stops at 3600 Hz.
    highCoef = 1.0f - std::exp (-twoPi * std::min (0.45f * sr, cutoffHz) / sr);
}

void Engine::earlyStep (float pL, float pR, float s, float& eL, float& eR) noexcept
{
    const float p[2] { pL, pR };
    for (int c = 0; c < 2; ++c)
    {
        // Band 0 full, band 1 through a 4 kHz one-pole, band 2 through 4 kHz and twice 2 kHz.
        float* state = earlyState[c];
        // Each stage takes the value the one before it has just reached, so the order matters. The
        // middle state is only a step on the way and is not stored in a ring.
        state[0] += (p[c] - state[0]) * earlyCoef1;
        state[1] += (state[0] - state[1]) * earlyCoef2;
        state[2] += (state[1] - state[2]) * earlyCoef2;
        earlyBuffers[c][0][(size_t) earlyWrite] = p[c];
        earlyBuffers[c][1][(size_t) earlyWrite] = state[0];
        earlyBuffers[c][2][(size_t) earlyWrite] = state[2];
    }

    const float sr = (float) sampleRate;
    const float maxDelay = (float) (earlyBufferLength - 2);
    float out[2] { 0.0f, 0.0f };
    for (const auto& tap : taps[(size_t) activeSpace])
    {
        // A tap at 20 ms with size 1.5 reads 1440 samples back at 48 kHz. The delay stays
        // fractional, so a gliding size moves it smoothly.
        const float d = std::clamp (tap.time * s * sr, 0.0f, maxDelay);
        // Later orders read duller bands: first order the full one, second and third band 1, the
        // rest band 2.
        const int band = tap.order == 1 ? 0 : (tap.order <= 3 ? 1 : 2);
        // Bit 0 of the path picks the output side and the bit above it the input side: path 2 goes
        // from the right input to the left output.
        out[tap.path & 1] += readLinear (earlyBuffers[tap.path >> 1][band], earlyWrite, d) * tap.gain;
    }
    eL = out[0];
    eR = out[1];
}

// Delays the input, smears it through the diffusers, reads all sixteen lines, and writes them
// last. Every line's output has to be known before the mix can feed any of them.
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
            // The slot holds w from one length ago. Using the same coefficient with opposite signs
            // in the two sums makes the stage an allpass, which keeps the energy at every
            // frequency.
            float& slot = buffers[j][(size_t) positions[j]];
            const float v = slot;
            const float w = x[c] - sp.diffusion * v;
            slot = w;
            x[c] = v + sp.diffusion * w;
            // The buffers are sized for the longest stage, so the position wraps at this stage's
            // own length and not at the buffer's end.
            if (++positions[j] >= diffuserLength[activeSpace][c][j])
                positions[j] = 0;
        }
    }

    // The peak swing in samples: with mod and modDepth both 1 it is 1.2 ms, or 57.6 samples at 48
    // kHz.
    const float depth = mod * sp.modDepth * 0.0012f * sr;
    float o[numLines];

    for (int i = 0; i < numLines; ++i)
    {
        // The factors go 0.6, 0.8, 1.0, 0.7, 0.9 and round again, so neighbouring lines swing by
        // different amounts.
        const float depthFactor = 0.6f + 0.1f * (float) ((7 * i % 256) % 5);
        // The delay and the read position in double precision, the sine exact.
        const double sine = modulation (i, modClock);
        // readHermite looks up to two slots ahead of its position. The floor of 4 keeps those
        // slots behind the write position, whose own slot is filled only at the end of this step.
        const double d
            = std::max ((double) lineLength[activeSpace][i] * s + sine * (double) (depthFactor * depth), 4.0);

        double r = (double) lineWrite - d;
        while (r < 0.0)
            r += (double) lineBufferLength;
        float y = readHermite (lines[(size_t) i], r);

        // The same allpass form as the diffusers, with a coefficient of 0.5. It sits inside the
        // loop, which is why updateControlRate counts its length.
        auto& allpass = lineAllpass[(size_t) i];
        float& slot = allpass[(size_t) lineAllpassPos[i]];
        const float m = slot;
        const float u = y - 0.5f * m;
        slot = u;
        y = m + 0.5f * u;
        if (++lineAllpassPos[i] >= lineAllpassLength[i])
            lineAllpassPos[i] = 0;

        // Two bands: below 500 Hz the line is corrected towards its own decay; then the highs roll off.
        bassState[i] += (y - bassState[i]) * bassCoef;
        const float z = y + bassState[i] * bassBoost[i];
        highState[i] += (z - highState[i]) * highCoef;
        // One value feeds both the outputs and the feedback, so even the first echo of a line is
        // damped and scaled.
        o[i] = highState[i] * lineGain[i];
    }

    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < numLines; ++i)
    {
        // Left changes sign with bit 0 of the line number and right with bit 1. The patterns agree
        // on eight lines and differ on eight, which keeps the two sides from sounding alike.
        left += (i & 1) ? -o[i] : o[i];
        right += (i & 2) ? -o[i] : o[i];
    }
    tL = tailNorm * left;
    tR = tailNorm * right;

    float mixed[numLines];
    std::copy (o, o + numLines, mixed);
    hadamard16 (mixed);
    // Even lines take the left input and odd ones the right; the mix carries each to all the
    // others from the next pass on.
    for (int i = 0; i < numLines; ++i)
        lines[(size_t) i][(size_t) lineWrite] = mixed[i] + 0.3f * inputSign (i) * x[i & 1];
}

// Works in place, with the controls read once a block and glided per sample. A null right means
// mono: left then feeds both sides and only left is written.
void Engine::process (float* left, float* right, int numSamples, const Controls& c) noexcept
{
    eqPost = c.sendEqPost > 0.5f;
    const auto eqChoice = (int) std::lround (c.sendEq);
    // Choice 0 is off, 1 the low cut, 2 the high cut, 3 both, and 4 both with the dip.
    lowCutAmount.setTargetValue (eqChoice == 1 || eqChoice >= 3 ? 1.0f : 0.0f);
    highCutAmount.setTargetValue (eqChoice >= 2 ? 1.0f : 0.0f);
    dipAmount.setTargetValue (eqChoice >= 4 ? 1.0f : 0.0f);
    requestedSpace = recordOf ((int) std::lround (c.space));

    smoothed.size.setTargetValue (sizeFactor (c.size));
    // The lower limit also keeps updateControlRate from dividing by a decay of zero.
    smoothed.decay.setTargetValue (std::clamp (c.decay, 0.2f, 10.0f));
    smoothed.predelay.setTargetValue (std::clamp (c.predelay, 0.0f, 250.0f));
    smoothed.early.setTargetValue (c.early < 0.0f ? 0.0f : std::min (c.early, 100.0f) * 0.014f);
    smoothed.bass.setTargetValue (std::clamp (c.bass, -100.0f, 100.0f));
    smoothed.highs.setTargetValue (std::clamp (c.highs, 0.0f, 100.0f));
    smoothed.mod.setTargetValue (c.mod < 0.0f ? 0.0f : std::min (c.mod, 100.0f) * 0.01f);
    smoothed.mix.setTargetValue (c.mix < 0.0f ? 0.0f : std::min (c.mix, 100.0f) * 0.01f);

    // The first block after a preparation plays the asked space and values at once.
    if (firstBlock)
    {
        firstBlock = false;
        activeSpace = requestedSpace;
        for (auto* v : { &smoothed.size, &smoothed.decay, &smoothed.predelay, &smoothed.early, &smoothed.bass,
                 &smoothed.highs, &smoothed.mod, &smoothed.mix, &lowCutAmount, &highCutAmount, &dipAmount })
            v->setCurrentAndTargetValue (v->getTargetValue());
    }

    const float sr = (float) sampleRate;
    const float maxPredelay = (float) (predelayLength - 2);
    const float halfPi = 1.5707963267948966f;

    for (int n = 0; n < numSamples; ++n)
    {
        // The requested space is read at the moment of the swap, so of several requests made
        // during a fade the latest counts. The swap comes before anything below reads activeSpace.
        if (spaceFade.advance (requestedSpace != activeSpace))
        {
            activeSpace = requestedSpace;
            switchSpace();
        }

        const float s = smoothed.size.getNextValue();
        const float decaySeconds = smoothed.decay.getNextValue();
        const float bass = smoothed.bass.getNextValue();
        const float highs = smoothed.highs.getNextValue();
        const float earlyGain = smoothed.early.getNextValue() * spec (activeSpace).earlyLevel;
        const float mod = smoothed.mod.getNextValue();
        const float mix = smoothed.mix.getNextValue();
        const float predelayMs = smoothed.predelay.getNextValue();

        // Gains follow the glides in steps of 32 samples, about 0.67 ms at 48 kHz.
        if ((sampleCounter & 31) == 0)
            updateControlRate (s, decaySeconds, bass, highs);
        sampleCounter = (sampleCounter + 1) & 31;

        const float dryL = left[n];
        const float dryR = right != nullptr ? right[n] : dryL;
        float xL = dryL, xR = dryR;

        if (! eqPost)
        {
            // The weights advance in this branch or in the one after the reverb, but not in both,
            // so a ramp lasts as long in either position.
            const float lowCut = lowCutAmount.getNextValue(), highCut = highCutAmount.getNextValue(),
                        dip = dipAmount.getNextValue();
            xL = sendEq (preEq, xL, 0, lowCut, highCut, dip);
            xR = sendEq (preEq, xR, 1, lowCut, highCut, dip);
        }

        predelayBuffers[0][(size_t) predelayWrite] = xL;
        predelayBuffers[1][(size_t) predelayWrite] = xR;
        const float predelay = std::clamp (predelayMs * 0.001f * sr, 0.0f, maxPredelay);
        const float pL = readLinear (predelayBuffers[0], predelayWrite, predelay);
        const float pR = readLinear (predelayBuffers[1], predelayWrite, predelay);

        float eL, eR, tL, tR;
        earlyStep (pL, pR, s, eL, eR);
        tailStep (pL, pR, s, mod, tL, tR);

        float w[2] { tL + earlyGain * eL, tR + earlyGain * eR };
        for (int ch = 0; ch < 2; ++ch)
        {
            // Subtracting a 60 Hz low-pass from the signal leaves a high-pass.
            dcState[ch] += (w[ch] - dcState[ch]) * dcCoef;
            w[ch] -= dcState[ch];
            // The fade touches the wet signal alone, so the dry sound carries on through a switch.
            // It comes before the post EQ, whose filters may still ring for a moment.
            w[ch] *= spaceFade.gain();
        }

        if (eqPost)
        {
            const float lowCut = lowCutAmount.getNextValue(), highCut = highCutAmount.getNextValue(),
                        dip = dipAmount.getNextValue();
            w[0] = sendEq (postEq, w[0], 0, lowCut, highCut, dip);
            w[1] = sendEq (postEq, w[1], 1, lowCut, highCut, dip);
        }

        // The squares of the two gains add up to 1: mix 0.5 gives 0.707 each, and 0.25 gives 0.383
        // wet and 0.924 dry.
        const float wetGain = std::sin (mix * halfPi), dryGain = std::cos (mix * halfPi);
        left[n] = w[0] * wetGain + dryL * dryGain;
        if (right != nullptr)
            right[n] = w[1] * wetGain + dryR * dryGain;

        // The rings have different lengths, so each position wraps on its own.
        if (++lineWrite >= lineBufferLength)
            lineWrite = 0;
        if (++earlyWrite >= earlyBufferLength)
            earlyWrite = 0;
        if (++predelayWrite >= predelayLength)
            predelayWrite = 0;
        if (++tailDelayWrite >= tailDelayLength)
            tailDelayWrite = 0;
        advanceModClock (modClock, 1.0 / sampleRate);
    }
}
} // namespace reference
