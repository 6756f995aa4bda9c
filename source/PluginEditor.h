#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RoomAudioProcessor;

/** The reverb's own panel, inside the family's scaling frame. */
class RoomAudioProcessorEditor final : public juce::Component
{
public:
    explicit RoomAudioProcessorEditor (RoomAudioProcessor& owner);

    void paint (juce::Graphics& g) override;

    static constexpr int width = 800, height = 540;

private:
    RoomAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomAudioProcessorEditor)
};
