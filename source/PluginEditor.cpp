#include "PluginEditor.h"

#include "PluginProcessor.h"

RoomAudioProcessorEditor::RoomAudioProcessorEditor (RoomAudioProcessor& owner)
    : AudioProcessorEditor (owner)
{
    setSize (640, 400);
}

void RoomAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawText ("VE Zeveru", getLocalBounds(), juce::Justification::centred);
}
