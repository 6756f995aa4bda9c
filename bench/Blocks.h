#pragma once

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace bench
{
inline constexpr double sampleRate = 48000.0;

/** A stereo block of noise, the same every run. */
inline juce::AudioBuffer<float> noiseBlock (int blockSize)
{
    juce::Random random (1);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (ch, i, 0.25f * (random.nextFloat() - 0.5f));
    return block;
}

/** Plays source through the processor block after block for a number of blocks, untimed. */
inline void playBlocks (RoomAudioProcessor& processor, const juce::AudioBuffer<float>& source, int count)
{
    juce::AudioBuffer<float> block (source.getNumChannels(), source.getNumSamples());
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        block.makeCopyOf (source, true);
        processor.processBlock (block, midi);
    }
}

/** Times the processor on source, block after block; items are samples. */
inline void timeBlocks (benchmark::State& state, RoomAudioProcessor& processor, const juce::AudioBuffer<float>& source)
{
    juce::AudioBuffer<float> block (source.getNumChannels(), source.getNumSamples());
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * source.getNumSamples());
}
} // namespace bench
