/*
 * Runs up to two channels through a high shelf and then a high-pass, and returns the mean of the
 * squared results. Coefficients are designed inside power() when the rate differs from the last
 * one, while the filter memories carry over from block to block until clearState() zeroes them, so
 * consecutive blocks count as one unbroken signal.
 */
#include "family/Loudness.h"

#include <algorithm>
#include <cmath>

namespace family
{
double LoudnessWeigher::Biquad::process (double x, int channel) noexcept
{
    auto& s = state[(size_t) channel];
    const double y = b0 * x + s[0];
    // Transposed form: s[0] takes in the old s[1], so it has to be updated before the next line
    // overwrites that.
    s[0] = b1 * x - a1 * y + s[1];
    s[1] = b2 * x - a2 * y;
    return y;
}

void LoudnessWeigher::clearState() noexcept
{
    shelf.state = {};
    highPass.state = {};
}

double LoudnessWeigher::power (const juce::AudioBuffer<float>& buffer, double rate) noexcept
{
    // designedRate starts at 0, so the first positive rate designs both filters. A later change
    // replaces the coefficients but keeps the filter memories.
    if (rate != designedRate)
    {
        designedRate = rate;

        // Stage one: the +4 dB high shelf at 1681.97 Hz (Q 0.70717524).
        {
            const double w = 10568.157151291465 / rate;
            const double cosW = std::cos (w);
            const double alpha = std::sin (w) / 1.41435048;
            // The square root of the shelf's linear gain: squared it is about 1.585, which is +4
            // dB.
            const double A = 1.258914095721333;
            const double k = 2.2440268231207336 * alpha; // 2 sqrt(A) alpha
            const double a0 = (A + 1) - (A - 1) * cosW + k;
            shelf.b0 = A * ((A + 1) + (A - 1) * cosW + k) / a0;
            shelf.b1 = -2 * A * ((A - 1) + (A + 1) * cosW) / a0;
            shelf.b2 = A * ((A + 1) + (A - 1) * cosW - k) / a0;
            shelf.a1 = 2 * ((A - 1) - (A + 1) * cosW) / a0;
            shelf.a2 = ((A + 1) - (A - 1) * cosW - k) / a0;
        }

        // Stage two: the high-pass at 38.135 Hz (Q 0.50032704).
        {
            const double w = 239.61222478638788 / rate;
            const double cosW = std::cos (w);
            const double alpha = std::sin (w) / 1.00065408;
            const double a0 = 1 + alpha;
            highPass.b0 = 0.5 * (1 + cosW) / a0;
            highPass.b1 = -(1 + cosW) / a0;
            highPass.b2 = highPass.b0;
            highPass.a1 = -2 * cosW / a0;
            highPass.a2 = (1 - alpha) / a0;
        }
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    // Guards the division at the end and the read of channel 0.
    if (numSamples <= 0 || numChannels <= 0)
        return 0.0;

    // Both channels in one pass: two independent filter chains keep the processor busy.
    double sum = 0.0;
    const float* first = buffer.getReadPointer (0);
    if (numChannels == 2)
    {
        const float* second = buffer.getReadPointer (1);
        double sumSecond = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const double y0 = highPass.process (shelf.process (first[i], 0), 0);
            const double y1 = highPass.process (shelf.process (second[i], 1), 1);
            sum += y0 * y0;
            sumSecond += y1 * y1;
        }
        sum += sumSecond;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double y = highPass.process (shelf.process (first[i], 0), 0);
            sum += y * y;
        }
    }
    // Averaged over channels too: powers of 0.2 and 0.4 give 0.3.
    return sum / (static_cast<double> (numSamples) * numChannels);
}
} // namespace family
