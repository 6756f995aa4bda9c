#pragma once

#include "hosting/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

/** What the hosting tests share: a plug-in loaded as a host loads it, test signals, and the
    measure two renders are compared by. */
namespace test
{
inline constexpr double hostRate = 48000.0;
inline constexpr int hostBlock = 512;

inline hosting::Loaded loadVst3()
{
    juce::String error;
    auto loaded = hosting::load (juce::File (ZEVERU_VST3_BUNDLE), hostRate, hostBlock, error);
    if (! loaded)
        throw std::runtime_error (error.toStdString());
    return std::move (*loaded);
}

inline juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
    return buffer;
}

/** Half a second of decaying noise at the host's rate: a small room. */
inline void writeRoomFile (const juce::File& file)
{
    juce::AudioBuffer<float> room (1, 24000);
    juce::Random random (12);
    for (int i = 0; i < room.getNumSamples(); ++i)
        room.setSample (0, i, std::exp (-(float) i / 4000.0f) * (random.nextFloat() - 0.5f));
    juce::String error;
    if (! hosting::writeWav (file, room, hostRate, error))
        throw std::runtime_error (error.toStdString());
}

/** Prepares the plug-in and plays it silence for about 100 blocks of real time, in which the
    convolution prepares a room in the background. */
inline void settle (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (hostRate, hostBlock);
    for (int i = 0; i < 200; ++i)
    {
        juce::AudioBuffer<float> silence (2, hostBlock);
        silence.clear();
        hosting::processInBlocks (plugin, silence, hostBlock);
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }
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
inline float differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const float peak = a.getMagnitude (0, a.getNumSamples());
    return 20.0f * std::log10 (std::max (largestDifference (a, b), 1e-30f) / std::max (peak, 1e-30f));
}
} // namespace test
