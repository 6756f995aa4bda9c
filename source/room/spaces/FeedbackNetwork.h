#pragma once

#include "room/dsp/Dispatch.h"
#include "room/tables/Spec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace room
{
namespace detail
{
/** One butterfly stage of the fast Walsh-Hadamard transform, out of place and with its span
    known while compiling, so that it unrolls into vector adds and subtracts. */
template<int half> inline void hadamardStage (const float* x, float* y) noexcept
{
    for (int i = 0; i < 16; i += 2 * half)
        for (int j = i; j < i + half; ++j)
        {
            y[j] = x[j] + x[j + half];
            y[j + half] = x[j] - x[j + half];
        }
}
} // namespace detail

/** 0.25 times the 16 x 16 Sylvester Hadamard matrix, in place: an orthogonal mix, so the loop
    neither gains nor loses energy in it and every line feeds every other within one pass. */
inline void hadamard16 (float* x) noexcept
{
    alignas (32) float a[16], b[16];
    detail::hadamardStage<1> (x, a);
    detail::hadamardStage<2> (a, b);
    detail::hadamardStage<4> (b, a);
    detail::hadamardStage<8> (a, b);
    for (int i = 0; i < 16; ++i)
        x[i] = b[i] * 0.25f; // 1 / sqrt 16
}

/** The tail's sixteen delay lines in a feedback loop: each line is read at its modulated length,
    passes its own allpass and a two-band damping (the lows decay at their own rate, the highs roll
    off), is scaled to the reverb time, and all sixteen are mixed back into the lines with the
    diffused input. The output is taken from the lines before the mix. */
class FeedbackNetwork
{
public:
    static constexpr int numLines = 16;

    /** Allocates: every space's line lengths and the lines, long enough for the largest size. */
    void prepare (double sampleRate);

    /** Silences the lines, allpasses and damping; keeps lengths and gains. */
    void clear() noexcept;

    /** The control-rate update: each line's gain for the reverb time at this size, the lows'
        correction, the output level and the high damping. */
    void setDecay (int space, float sizeFactor, float decaySeconds, float bass, float highs) noexcept;

    /** Holding, every line's gain is 1 and its damping flat, and the output level stays as it
        was: the loop neither gains nor loses energy. Taken at the next setDecay(). */
    void hold (bool holding) noexcept;

    /** How far the lines' delays are rounded to whole samples, 0..1: at 1 (with no modulation)
        every read is a whole sample, which the interpolation passes exactly; a fraction of a
        sample read on every pass would dull the held tail. */
    void setWholeness (float share) noexcept
    {
        if (share != wholeness)
        {
            wholeness = share;
            splitSpace = -1; // split again at the next sample
        }
    }

    /** One sample: in[0] feeds the even lines, in[1] the odd ones; swings are the modulation's
        -1..1 per line, depthSamples its full swing. The tail's stereo output comes back in
        left and right. */
    void process (const float in[2], int space, float sizeFactor, float depthSamples, const float* swings, float& left,
        float& right) noexcept;

    int lineLength (int space, int line) const noexcept { return lengths[(std::size_t) space][(std::size_t) line]; }
    int allpassLength (int line) const noexcept { return allpassLengths[line]; }
    int ringLength() const noexcept { return lineRingLength; }
    /** The longest a sample takes to come round the loop: a line's whole ring and the longest allpass. */
    int turnLength() const noexcept { return lineRingLength + allpassLengths[numLines - 1]; }
    float lineGain (int line) const noexcept { return gain[(std::size_t) line]; }
    float lowGain (int line) const noexcept
    {
        return gain[(std::size_t) line] * (1.0f + bassBoost[(std::size_t) line]);
    }

private:
    void splitDelays (int space, float sizeFactor) noexcept;

    template<bool fused>
    ZEVERU_ALWAYS_INLINE void processWith (const float in[2], int space, float sizeFactor, float depthSamples,
        const float* swings, float& left, float& right) noexcept;
    /** The sixteen lines' outputs: each read between samples where its swing puts it. */
    template<bool fused>
    ZEVERU_ALWAYS_INLINE void readLines (
        int space, float sizeFactor, float depthSamples, const float* swings, float* read) noexcept;
    /** Each line's allpass and its two bands of decay. */
    template<bool fused> ZEVERU_ALWAYS_INLINE void dampLines (const float* read, float* damped) noexcept;
    /** The mixing matrix, the outputs taken from it, and the input added on the way back in. */
    template<bool fused>
    ZEVERU_ALWAYS_INLINE void feedBack (const float in[2], float* damped, float& left, float& right) noexcept;
    void processBaseline (const float in[2], int space, float sizeFactor, float depthSamples, const float* swings,
        float& left, float& right) noexcept;
    ZEVERU_WIDE_TARGET void processWide (const float in[2], int space, float sizeFactor, float depthSamples,
        const float* swings, float& left, float& right) noexcept;

    double sampleRate = 0;
    bool wide = false;
    std::array<std::array<int, numLines>, numSpaces> lengths {}; // samples at size factor 1

    // The sixteen rings side by side in one block, lineStride apart. Sample j of a ring lives at
    // j + 1; one guard sample before it and two after mirror the other end, so that a four-point
    // read never wraps.
    std::vector<float> lineMemory;
    int lineStride = 0;
    int lineRingLength = 0;
    int writeIndex = 0;

    // The line allpasses, one after another in one block.
    std::vector<float> allpassMemory;
    alignas (32) int allpassStart[numLines] {};
    alignas (32) int allpassLengths[numLines] {};
    alignas (32) int allpassPosition[numLines] {};

    // The inputs the gains below were last set for, bit for bit: the gains depend on nothing else,
    // so while the controls hold still the control-rate update has nothing to do.
    std::array<std::uint32_t, 5> decayInputs {};
    bool decaySet = false;

    float bassCoef = 0; // the 500 Hz split of the two decay bands
    float highCoef = 0;
    float tailNorm = 0;
    alignas (16) float bassState[numLines] {};
    alignas (16) float highState[numLines] {};
    alignas (16) float gain[numLines] {};
    alignas (16) float bassBoost[numLines] {}; // the low band's gain over the line's, minus one

    // Each line's delay at splitSize in splitSpace, split exactly into whole samples and the rest.
    alignas (16) int delayWhole[numLines] {};
    alignas (16) float delayFraction[numLines] {};
    float splitSize = -1.0f;
    int splitSpace = -1;
    float wholeness = 0.0f;
    bool holding = false;
};
} // namespace room
