/*
 * Turns corner frequencies, gains and Q into biquad coefficients, divided by a0 so that a filter
 * step needs no division. Each design first bounds its frequency with cornerWithinRate. The passes
 * and the dip are worked out in float, the shelves in double and rounded only at the end, hence
 * two normalising helpers. A new filter has zero state, so assigning it over a running one drops
 * that one's memory.
 */
#include "room/dsp/Biquad.h"

#include "room/tables/SendEqChoices.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

namespace room
{
namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr float butterworthTwoQ = 1.4142f; // 2Q for Q = 0.7071

Biquad normalised (float b0, float b1, float b2, float a0, float a1, float a2)
{
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}
} // namespace

// At 44100 Hz a corner of 20000 Hz comes back as 19845, while 1000 Hz passes unchanged.
double cornerWithinRate (double cornerHz, double sampleRate) noexcept
{
    // The tail's high damping keeps to the same bound.
    return std::min (cornerHz, 0.45 * sampleRate);
}

Biquad makeHighPass (float cutoffHz, double sampleRate)
{
    cutoffHz = (float) cornerWithinRate (cutoffHz, sampleRate);
    const float w0 = twoPi * cutoffHz / (float) sampleRate;
    const float cosW = std::cos (w0), alpha = std::sin (w0) / butterworthTwoQ;
    // The numerator sums to zero, so a constant input dies away.
    return normalised ((1 + cosW) / 2, -(1 + cosW), (1 + cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
}

Biquad makeLowPass (float cutoffHz, double sampleRate)
{
    cutoffHz = (float) cornerWithinRate (cutoffHz, sampleRate);
    const float w0 = twoPi * cutoffHz / (float) sampleRate;
    const float cosW = std::cos (w0), alpha = std::sin (w0) / butterworthTwoQ;
    return normalised ((1 - cosW) / 2, 1 - cosW, (1 - cosW) / 2, 1 + alpha, -2 * cosW, 1 - alpha);
}

Biquad makeDip (float centreHz, float depthDb, float q, double sampleRate)
{
    // A positive depthDb cuts: 6 gives A of about 0.708, and the gain at the centre is A squared,
    // about 0.5.
    const auto A = (float) std::pow (10.0, -depthDb / 40.0); // the cookbook's amplitude, sqrt of the gain
    centreHz = (float) cornerWithinRate (centreHz, sampleRate);
    const float w0 = twoPi * centreHz / (float) sampleRate;
    const float cosW = std::cos (w0), alpha = std::sin (w0) / (2.0f * q);
    return normalised (1 + alpha * A, -2 * cosW, 1 - alpha * A, 1 + alpha / A, -2 * cosW, 1 - alpha / A);
}

SendEqStages makeSendEq (double sampleRate)
{
    using namespace sendEqShape;
    // SendEq picks stages by index, 0 low cut, 1 high cut and 2 dip, so this order has to match
    // its weights and switches.
    return { makeHighPass (lowCutHz, sampleRate), makeLowPass (highCutHz, sampleRate),
        makeDip (dipHz, dipDepthDb, dipQ, sampleRate) };
}

namespace
{
struct ShelfTerms
{
    double A, cosW, twoRootAAlpha;
};

ShelfTerms shelfTerms (double cornerHz, double gainDb, double sampleRate)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * juce::MathConstants<double>::pi * cornerWithinRate (cornerHz, sampleRate) / sampleRate;
    const double alpha = std::sin (w0) / 1.4142;
    return { A, std::cos (w0), 2.0 * std::sqrt (A) * alpha };
}

Biquad fromDouble (double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad f;
    f.b0 = (float) (b0 / a0);
    f.b1 = (float) (b1 / a0);
    f.b2 = (float) (b2 / a0);
    f.a1 = (float) (a1 / a0);
    f.a2 = (float) (a2 / a0);
    return f;
}
} // namespace

Biquad makeLowShelf (double cornerHz, double gainDb, double sampleRate)
{
    // Gain is A squared at 0 Hz and 1 at Nyquist. At 0 dB A is 1, the numerator equals the
    // denominator, and the signal passes unchanged.
    const auto [A, c, k] = shelfTerms (cornerHz, gainDb, sampleRate);
    return fromDouble (A * ((A + 1) - (A - 1) * c + k), 2 * A * ((A - 1) - (A + 1) * c),
        A * ((A + 1) - (A - 1) * c - k), (A + 1) + (A - 1) * c + k, -2 * ((A - 1) + (A + 1) * c),
        (A + 1) + (A - 1) * c - k);
}

Biquad makeHighShelf (double cornerHz, double gainDb, double sampleRate)
{
    // The low shelf mirrored: the sign of c flips, and so does that of the middle coefficients,
    // which moves the gain of A squared to Nyquist and leaves 1 at 0 Hz.
    const auto [A, c, k] = shelfTerms (cornerHz, gainDb, sampleRate);
    return fromDouble (A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c),
        A * ((A + 1) + (A - 1) * c - k), (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c),
        (A + 1) - (A - 1) * c - k);
}
} // namespace room
