#include "family/TruePeak.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace family
{
TruePeak::TruePeak()
{
    // A Blackman-windowed sinc cut at the original Nyquist frequency, 127 points, split into four
    // phases of 32 taps; each phase is scaled to unity gain at DC so that a constant reads as itself.
    constexpr int length = taps * phases;
    std::array<double, length> h {};

    for (int n = 0; n < length - 1; ++n)
    {
        const double x = (n - 63) * 0.25 * juce::MathConstants<double>::pi;
        const double sinc = n == 63 ? 1.0 : std::sin (x) / x;
        const double window = 0.42 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / 126.0)
            + 0.08 * std::cos (4.0 * juce::MathConstants<double>::pi * n / 126.0);
        h[(size_t) n] = sinc * window;
    }

    for (int p = 0; p < phases; ++p)
    {
        float sum = 0.0f;
        for (int k = 0; k < taps; ++k)
            sum += static_cast<float> (h[(size_t) (4 * k + p)]);

        for (int k = 0; k < taps; ++k)
            coefficients[(size_t) (4 * k + p)] = static_cast<float> (h[(size_t) (4 * k + p)]) / sum;
    }
}

float TruePeak::push (float x) noexcept
{
    writeIndex = (writeIndex + 1) % taps;
    history[(size_t) writeIndex] = history[(size_t) (writeIndex + taps)] = x;

    // The four phases side by side, each adding its taps newest first: their sums run as one
    // vector, each lane in the order a phase alone would add them.
    const float* newest = history.data() + writeIndex + taps;
    float y[phases] {};
    for (int k = 0; k < taps; ++k)
        for (int p = 0; p < phases; ++p)
            y[p] += coefficients[(size_t) (4 * k + p)] * newest[-k];

    float largest = 0.0f;
    for (float v : y)
        largest = std::max (largest, std::abs (v));
    return largest;
}
} // namespace family
