#pragma once

#include "family/IoHost.h"
#include "family/IoStage.h"
#include "family/Settings.h"
#include "presets/PresetSession.h"
#include "room/Reverb.h"
#include "room/tables/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in as the host sees it: parameters, bus layouts, the block frame around the reverb,
    the host answers, the loaded room and the project state. */
class RoomAudioProcessor final : public juce::AudioProcessor,
                                 public family::IoHost,
                                 private room::PresetSession::Room,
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

    /** Installs a room (message thread): normalised, drawn, and reshaped into the convolution. One
        channel, or the responses of a mono, stereo or true-stereo room (room::Responses). */
    void setRoom (std::vector<float> samples, double sampleRate, const juce::String& name);
    void setRoom (room::Responses responses, double sampleRate, const juce::String& name) override;

    /** A room from a file: Decay goes to the room's length at this size, and the room is shaped
        once, with it. */
    void loadRoom (room::Responses responses, double sampleRate, const juce::String& name);

    using LoadedRoom = room::InstalledRoom;

    /** The room now loaded, or null. */
    std::shared_ptr<const LoadedRoom> loadedRoom() const override;

    /** The editor's Clear: everything that rings falls silent within 10 ms of the next block. */
    void clearTail() noexcept { reverb.clear(); }

    /** Whether the reverb's wet path sleeps now (room::Reverb::allowSleep); false keeps it
        computing through silence, as the reference that tests compare a sleeping reverb with. */
    void allowSleep (bool allowed) noexcept { reverb.allowSleep (allowed); }
    bool reverbAsleep() const noexcept { return reverb.isAsleep(); }

    /** The space the reverb plays, 0..4, whatever a host has written into the parameter. */
    int spaceIndex() const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    family::IoStage stage;
    ThemeState themeState;

    /** Every 100 ms: the reverb reshapes its room once decay, size or early have moved far enough. */
    void timerCallback() override;

    /** The decay, size and early the room was last reshaped with (-1 before the first). */
    room::Reverb::ShapeControls lastRebuild() const { return reverb.lastShape(); }

private:
    /** How much of a snapshot a save keeps, from all of it down to what memory still allows. */
    enum class Keep
    {
        everything,
        roomsFolded, // every room, the A/B slot's too, folded to one channel
        noSlot, // the playing room folded, and no A/B slot
        parameters // no room at all
    };
    static std::unique_ptr<juce::XmlElement> stateXml (const room::PresetSession::Snapshot& snapshot, Keep keep);

    void processFrame (juce::AudioBuffer<float>& view, juce::MidiBuffer& midi);
    std::optional<int64_t> playingPosition() const;
    std::optional<double> tempo() const;
    room::Controls readControls() const noexcept;

    room::Reverb reverb;

    // Asked for by the VST3 wrapper with every block: found once, not looked up by name each time.
    juce::AudioProcessorParameter* const bypassParameter { parameters.getParameter (ids::bypass) };

    /** A parameter's raw value as the reverb may use it: within the parameter's range, and its
        default when a host has handed over NaN or an infinity (a corrupt automation lane). */
    struct SafeValue
    {
        SafeValue (juce::AudioProcessorValueTreeState& state, const char* id);
        float operator()() const noexcept;

        const std::atomic<float>* raw;
        float lowest, highest, fallback;
    };

    SafeValue sizeValue { parameters, ids::size };
    SafeValue decayValue { parameters, ids::decay };
    SafeValue spaceValue { parameters, ids::space };
    SafeValue earlyValue { parameters, ids::early };
    SafeValue bassValue { parameters, ids::bass };
    SafeValue highsValue { parameters, ids::highs };
    SafeValue modValue { parameters, ids::mod };
    SafeValue predelayValue { parameters, ids::predelay };
    SafeValue mixValue { parameters, ids::mix };
    SafeValue sendEqValue { parameters, ids::sendEq };
    SafeValue sendEqPostValue { parameters, ids::sendEqPost };
    SafeValue widthValue { parameters, ids::width };
    SafeValue predelaySyncValue { parameters, ids::predelaySync };
    SafeValue duckValue { parameters, ids::duck };
    SafeValue freezeValue { parameters, ids::freeze };

public:
    /** The presets, mix lock and the A/B slots (message thread); after the reverb, whose room
        they take. */
    room::PresetSession presets { parameters, *this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomAudioProcessor)
};
