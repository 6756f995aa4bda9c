#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace room
{
/** Every channel resampled from one rate to another with JUCE's ResamplingAudioSource, as JUCE's
    convolution resamples a response; a copy when the rates are equal. */
juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& samples, double from, double to);
} // namespace room
