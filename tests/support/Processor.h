#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>
#include <string>

/** A processor driven in process as a host drives it: parameters by plain value, audio in blocks. */
namespace test
{
inline juce::RangedAudioParameter& parameter (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* found = state.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *found;
}

/** Sets a parameter to a plain value (a choice's index) as automation does. */
inline void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto& p = parameter (state, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

/** The plain value the audio thread reads. */
inline float plainValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    parameter (state, id);
    return state.getRawParameterValue (id)->load();
}

/** The state a host would save, and handing one back. */
inline juce::MemoryBlock savedState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Plays audio through the processor in place, in blocks of at most blockSize samples. */
inline void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
            std::min (blockSize, audio.getNumSamples() - start));
        processor.processBlock (view, midi);
    }
}
} // namespace test
