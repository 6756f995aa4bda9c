#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class RoomAudioProcessor;

/** The reverb's own panel. */
class RoomAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit RoomAudioProcessorEditor (RoomAudioProcessor& owner);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomAudioProcessorEditor)
};
