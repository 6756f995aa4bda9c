#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace family
{
/** K-weighted mean-square power of a block (the ITU-R BS.1770 pre-filter), for gain match. */
struct LoudnessWeigher final
{
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        std::array<std::array<double, 2>, 2> state {}; // [channel][s1, s2]

        double process (double x, int channel) noexcept;
    };

    /** Of the first two channels; the filters are designed anew when the rate changes. */
    double power (const juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;
    void clearState() noexcept;

    Biquad shelf, highPass;
    double designedRate = 0;
};
} // namespace family
