#pragma once

#include "family/IoHost.h"
#include "family/IoStage.h"

namespace test
{
/** A processor with nothing to say: what a non-family product looks like to the kit. */
struct PlainProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "plain"; }
    void prepareToPlay (double, int) override { }
    void releaseResources() override { }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { }
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override { }
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override { }
    void getStateInformation (juce::MemoryBlock&) override { }
    void setStateInformation (const void*, int) override { }
};

/** A family product reduced to what the kit asks of it. Its input gain starts at -6 dB, so a
    test can tell the parameter's default from 0 dB; gain match is offered on request. */
struct FakeIoHost final : PlainProcessor, family::IoHost
{
    explicit FakeIoHost (bool withMatch = false)
        : hasMatch (withMatch)
        , state (*this, nullptr, "STATE", layout (withMatch))
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout (bool withMatch)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "inGain", 1 }, "Input Gain",
            juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), -6.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "outGain", 1 }, "Output Gain",
            juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f), 0.0f));
        if (withMatch)
            l.add (
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "gainMatch", 1 }, "Gain Match", false));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
        return l;
    }

    juce::AudioProcessorValueTreeState& ioState() override { return state; }
    family::IoStage& ioStage() override { return stage; }
    bool ioHasMatch() const override { return hasMatch; }
    bool ioDark() const override { return dark; }

    const bool hasMatch;
    bool dark = false;
    juce::AudioProcessorValueTreeState state;
    family::IoStage stage;
};
} // namespace test
