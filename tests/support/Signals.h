#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

/** Test signals, made the same every run from fixed seeds, and the measures renders are compared by. */
namespace test
{
/** White noise, uniform within +-peak, one channel after the other from one seed. */
inline juce::AudioBuffer<float> noise (int channels, int samples, int seed, float peak = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 2.0f * peak * (random.nextFloat() - 0.5f));
    return buffer;
}

/** The same noise for one channel, as samples in a vector. */
inline std::vector<float> noiseSamples (int samples, int seed, float peak = 0.5f)
{
    const auto buffer = noise (1, samples, seed, peak);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + samples };
}

/** One channel of noise falling exponentially by nepers over its length (6.9 nepers is -60 dB):
    what a measured room looks like. */
inline juce::AudioBuffer<float> decayingNoise (int samples, int seed, float nepers = 6.9f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> room (1, samples);
    for (int i = 0; i < samples; ++i)
        room.setSample (0, i, std::exp (-nepers * (float) i / (float) samples) * (random.nextFloat() - 0.5f));
    return room;
}

inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

/** Every sample of every channel at one value. */
inline juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    return buffer;
}

/** A full-scale sine, the same on both channels, starting at a phase in radians. */
inline juce::AudioBuffer<float> sine (double hz, double rate, int samples, double phase = 0.0)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate + phase));
    return buffer;
}

/** Silence with one sample of level on every channel. */
inline juce::AudioBuffer<float> clickAt (int sample, int channels, int samples, float level = 1.0f)
{
    auto buffer = silence (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, sample, level);
    return buffer;
}

/** length samples of every channel from sample from on. */
inline juce::AudioBuffer<float> part (const juce::AudioBuffer<float>& audio, int from, int length)
{
    juce::AudioBuffer<float> result (audio.getNumChannels(), length);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, audio, ch, from, length);
    return result;
}

/** The largest difference between two buffers, sample by sample. */
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float difference = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return difference;
}

/** The largest difference between two renders, in dB of the first one's peak. */
inline float differenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    const float peak = reference.getMagnitude (0, reference.getNumSamples());
    return 20.0f * std::log10 (std::max (largestDifference (reference, other), 1e-30f) / std::max (peak, 1e-30f));
}

/** The energy of every channel from a sample on, in dB of a full-scale sample's. */
inline double energyDb (const juce::AudioBuffer<float>& audio, int from = 0)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return 10.0 * std::log10 (sum + 1e-30);
}

/** One channel's samples, copied into a buffer of their own. */
inline juce::AudioBuffer<float> asBuffer (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
    return buffer;
}

/** The measures above for one channel held in a vector. */
inline float differenceDb (const std::vector<float>& reference, const std::vector<float>& other)
{
    return differenceDb (asBuffer (reference), asBuffer (other));
}

inline double energyDb (const std::vector<float>& samples)
{
    return energyDb (asBuffer (samples));
}

/** Whether two buffers hold the same samples to the bit; a failure names the first that differs. */
inline testing::AssertionResult sameSamples (
    const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return testing::AssertionFailure()
            << actual.getNumChannels() << " x " << actual.getNumSamples() << " samples, not "
            << expected.getNumChannels() << " x " << expected.getNumSamples();
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (actual.getSample (ch, i) != expected.getSample (ch, i))
                return testing::AssertionFailure()
                    << "channel " << ch << ", sample " << i << ": " << actual.getSample (ch, i) << ", not "
                    << expected.getSample (ch, i);
    return testing::AssertionSuccess();
}

/** Whether every sample is a number; a failure names the first that is not. */
inline testing::AssertionResult allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return testing::AssertionFailure()
                    << "channel " << ch << ", sample " << i << ": " << audio.getSample (ch, i);
    return testing::AssertionSuccess();
}

/** Whether every sample is finite and either zero or a normal number: a tail left to decay must
    reach exact silence, not linger in the denormal range. */
inline testing::AssertionResult finiteAndNormal (const juce::AudioBuffer<float>& audio)
{
    if (auto finite = allFinite (audio); ! finite)
        return finite;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const float x = audio.getSample (ch, i); x != 0.0f && std::abs (x) < std::numeric_limits<float>::min())
                return testing::AssertionFailure() << "channel " << ch << ", sample " << i << ": denormal " << x;
    return testing::AssertionSuccess();
}
} // namespace test
