#pragma once

#include "family/IoHost.h"
#include "family/IoStage.h"
#include "family/Settings.h"
#include "room/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in as the host sees it: parameters, bus layouts, the block frame around the reverb,
    the host answers and the project state. */
class RoomAudioProcessor final : public juce::AudioProcessor,
                                 public family::IoHost,
                                 private juce::Timer
{
public:
    RoomAudioProcessor();
    ~RoomAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState& ioState() override;
    family::IoStage& ioStage() override;
    const char* ioOutputId() const override;
    bool ioHasMatch() const override;
    bool ioDark() const override;

    /** The reverb itself, in place on the block, between the stage's input and output sides. */
    void processMain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    juce::AudioProcessorValueTreeState parameters;
    family::IoStage stage;
    ThemeState themeState;

private:
    void timerCallback() override;
    void processFrame (juce::AudioBuffer<float>& view, juce::MidiBuffer& midi);
    room::Controls readControls() const noexcept;

    room::Engine engine;
    bool engineReady = false; // false until a preparation has found memory for every buffer

    std::atomic<float>* sizeValue = nullptr;
    std::atomic<float>* decayValue = nullptr;
    std::atomic<float>* spaceValue = nullptr;
    std::atomic<float>* earlyValue = nullptr;
    std::atomic<float>* bassValue = nullptr;
    std::atomic<float>* highsValue = nullptr;
    std::atomic<float>* modValue = nullptr;
    std::atomic<float>* predelayValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* sendEqValue = nullptr;
    std::atomic<float>* sendEqPostValue = nullptr;

    bool roomModeActive = false; // the previous block played the room file

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomAudioProcessor)
};
