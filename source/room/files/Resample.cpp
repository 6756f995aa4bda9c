/*
 * Resamples a whole buffer in a single pull through JUCE's resampling source.
 */
#include "room/files/Resample.h"

#include <algorithm>

namespace room
{
juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& samples, double from, double to)
{
    if (from == to)
        return samples;

    const auto ratio = from / to;
    // MemoryAudioSource takes a non-const buffer, hence the copy.
    juce::AudioBuffer<float> original = samples;
    juce::MemoryAudioSource source (original, false);
    juce::ResamplingAudioSource resampler (&source, false, samples.getNumChannels());
    // From 96000 to 48000 the ratio is 2, so 1000 samples become 500; the result has at least one.
    const auto length = juce::roundToInt (std::max (1.0, samples.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, from);
    juce::AudioBuffer<float> result (samples.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &result, 0, length });
    return result;
}
} // namespace room
