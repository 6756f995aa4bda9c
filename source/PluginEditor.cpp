#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "family/Palette.h"

RoomAudioProcessorEditor::RoomAudioProcessorEditor (RoomAudioProcessor& owner)
    : processor (owner)
{
    setSize (width, height);
}

void RoomAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Until the panel's controls arrive: the family background and the product's name.
    const auto palette = processor.ioDark() ? FamilyPalette::dark() : FamilyPalette::light();
    g.setGradientFill (
        { palette.backgroundTop, 0.0f, 0.0f, palette.backgroundBottom, 0.0f, (float)getHeight(), false });
    g.fillAll();
    g.setColour (palette.text);
    g.setFont (familyFont (13.0f, false));
    g.drawText ("VE Zeveru", getLocalBounds(), juce::Justification::centred);
}
