#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "PluginEditor.h"

namespace
{
constexpr int parameterVersion = 1;
constexpr int roomFileSpace = 4;
constexpr int stateLayout = 2; // five spaces; states without it come from before "Room file" moved to index 4

juce::ParameterID pid (const char* id)
{
    return { id, parameterVersion };
}

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, float start, float end,
                                                           float step, float skew, float defaultValue, const char* label)
{
    return std::make_unique<juce::AudioParameterFloat> (pid (id), name,
                                                        juce::NormalisableRange<float> (start, end, step, skew, false),
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterChoice> choiceParameter (const char* id, const char* name,
                                                             const juce::StringArray& choices)
{
    return std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, 0);
}
} // namespace

RoomAudioProcessor::RoomAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createLayout()),
      themeState (parameters.state)
{
    stage.bindParameters (parameters.getRawParameterValue (ids::inGain),
                          parameters.getRawParameterValue (ids::outGain),
                          parameters.getRawParameterValue (ids::gainMatch),
                          parameters.getRawParameterValue (ids::bypass));

    sizeValue = parameters.getRawParameterValue (ids::size);
    decayValue = parameters.getRawParameterValue (ids::decay);
    spaceValue = parameters.getRawParameterValue (ids::space);
    earlyValue = parameters.getRawParameterValue (ids::early);
    bassValue = parameters.getRawParameterValue (ids::bass);
    highsValue = parameters.getRawParameterValue (ids::highs);
    modValue = parameters.getRawParameterValue (ids::mod);
    predelayValue = parameters.getRawParameterValue (ids::predelay);
    mixValue = parameters.getRawParameterValue (ids::mix);
    sendEqValue = parameters.getRawParameterValue (ids::sendEq);
    sendEqPostValue = parameters.getRawParameterValue (ids::sendEqPost);

    startTimer (100);
}

RoomAudioProcessor::~RoomAudioProcessor()
{
    stopTimer();
}

juce::AudioProcessorValueTreeState::ParameterLayout RoomAudioProcessor::createLayout()
{
    // The skews put 1.8 s at the middle of the decay travel and 35 ms at the middle of the pre-delay.
    constexpr float decaySkew = 0.382451594f;
    constexpr float predelaySkew = 0.35254699f;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (choiceParameter (ids::space, "Space", { "Room", "Chamber", "Hall", "Plate", "Room file" }));
    layout.add (floatParameter (ids::size, "Size", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, "%"));
    layout.add (floatParameter (ids::decay, "Decay", 0.2f, 10.0f, 0.01f, decaySkew, 1.6f, "s"));
    layout.add (floatParameter (ids::predelay, "Pre-delay", 0.0f, 250.0f, 0.5f, predelaySkew, 8.0f, "ms"));
    layout.add (floatParameter (ids::early, "Early", 0.0f, 100.0f, 1.0f, 1.0f, 70.0f, "%"));
    layout.add (floatParameter (ids::bass, "Bass", -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, "%"));
    layout.add (floatParameter (ids::highs, "Highs", 0.0f, 100.0f, 1.0f, 1.0f, 55.0f, "%"));
    layout.add (floatParameter (ids::mod, "Mod", 0.0f, 100.0f, 1.0f, 1.0f, 30.0f, "%"));
    layout.add (floatParameter (ids::mix, "Mix", 0.0f, 100.0f, 1.0f, 1.0f, 25.0f, "%"));
    layout.add (choiceParameter (ids::sendEq, "Send EQ", { "Off", "A", "B", "C", "D" }));
    layout.add (choiceParameter (ids::sendEqPost, "Send EQ Position", { "Pre", "Post" }));
    layout.add (floatParameter (ids::inGain, "Input Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB"));
    layout.add (floatParameter (ids::outGain, "Output Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB"));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (ids::bypass), "Bypass", false));
    return layout;
}

//==============================================================================
const juce::String RoomAudioProcessor::getName() const { return "VE Zeveru"; }
double RoomAudioProcessor::getTailLengthSeconds() const { return 10.0; }
bool RoomAudioProcessor::acceptsMidi() const { return false; }
bool RoomAudioProcessor::producesMidi() const { return false; }
bool RoomAudioProcessor::hasEditor() const { return true; }
int RoomAudioProcessor::getNumPrograms() { return 1; }
int RoomAudioProcessor::getCurrentProgram() { return 0; }
void RoomAudioProcessor::setCurrentProgram (int) {}
void RoomAudioProcessor::changeProgramName (int, const juce::String&) {}
void RoomAudioProcessor::releaseResources() {}

// The VST3 wrapper lists the one program; a nameless program fails conformance checks.
const juce::String RoomAudioProcessor::getProgramName (int) { return "Default"; }

juce::AudioProcessorParameter* RoomAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ids::bypass);
}

juce::AudioProcessorEditor* RoomAudioProcessor::createEditor()
{
    return new RoomAudioProcessorEditor (*this);
}

bool RoomAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const bool monoOrStereo = input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
    return monoOrStereo && output == input;
}

juce::AudioProcessorValueTreeState& RoomAudioProcessor::ioState() { return parameters; }
family::IoStage& RoomAudioProcessor::ioStage() { return stage; }
const char* RoomAudioProcessor::ioOutputId() const { return ids::outGain; }
bool RoomAudioProcessor::ioHasMatch() const { return false; }
bool RoomAudioProcessor::ioDark() const { return themeState.isDark(); }

//==============================================================================
void RoomAudioProcessor::prepareToPlay (double sampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    stage.prepare (sampleRate, family::truePeakPreferred());

    if (getLatencySamples() != 0)
        setLatencySamples (0);

    // Without memory for its buffers the reverb stays out of the signal until a later
    // preparation succeeds; the host never sees an exception.
    try
    {
        engineReady = false;
        engine.prepare (sampleRate);
        engineReady = true;
    }
    catch (const std::bad_alloc&)
    {
    }
    roomModeActive = false;
}

void RoomAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (getBus (false, 0) != nullptr ? getChannelCountOfBus (false, 0) : 0,
                                      buffer.getNumChannels());

    if (numSamples <= 0 || numChannels <= 0)
    {
        processMain (buffer, midi);
        return;
    }

    // The stage's dry rings hold ringLength samples: a longer block (offline renders send them)
    // runs as several frames so that the bypass never plays overwritten input.
    for (int start = 0; start < numSamples; start += family::IoStage::ringLength)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, start,
                                       std::min (family::IoStage::ringLength, numSamples - start));
        processFrame (view, midi);
    }
}

void RoomAudioProcessor::processFrame (juce::AudioBuffer<float>& view, juce::MidiBuffer& midi)
{
    const int latency = getLatencySamples();
    if (! stage.processInput (view, latency))
        return;

    processMain (view, midi);
    stage.processOutput (view, latency);
}

room::Controls RoomAudioProcessor::readControls() const noexcept
{
    const auto read = [] (const std::atomic<float>* value) { return value->load (std::memory_order_relaxed); };
    room::Controls c;
    c.space = read (spaceValue);
    c.size = read (sizeValue);
    c.decay = read (decayValue);
    c.predelay = read (predelayValue);
    c.early = read (earlyValue);
    c.bass = read (bassValue);
    c.highs = read (highsValue);
    c.mod = read (modValue);
    c.mix = read (mixValue);
    c.sendEq = read (sendEqValue);
    c.sendEqPost = read (sendEqPostValue);
    return c;
}

void RoomAudioProcessor::processMain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int busChannels = getBus (false, 0) != nullptr ? getChannelCountOfBus (false, 0) : 0;
    const int channels = std::min ({ busChannels, buffer.getNumChannels(), 2 });
    const int numSamples = buffer.getNumSamples();
    if (channels < 1 || numSamples < 1 || ! engineReady)
        return;

    const auto controls = readControls();
    if (std::lround (controls.space) == roomFileSpace)
    {
        roomModeActive = true; // the room-file path: with no room loaded the dry signal passes
        return;
    }

    // Back from the room file: the algorithmic reverb restarts from silence.
    if (roomModeActive)
    {
        engine.reset();
        roomModeActive = false;
    }

    engine.process (buffer.getWritePointer (0), channels == 2 ? buffer.getWritePointer (1) : nullptr, numSamples,
                    controls);
}

void RoomAudioProcessor::timerCallback()
{
}

//==============================================================================
void RoomAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty ("layout", stateLayout, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void RoomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("STATE"))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    // Before "layout" existed the spaces had other indexes: 3 and 4 were both plates, 5 the room file.
    if (! state.hasProperty ("layout"))
    {
        for (auto child : state)
        {
            if (child.getProperty ("id").toString() != ids::space)
                continue;

            auto index = juce::roundToInt (static_cast<float> (child.getProperty ("value")));
            if (index == 4 || index == 5)
                --index;
            child.setProperty ("value", index, nullptr);
        }
    }

    for (const char* removed : { "tension", "excite" })
        for (int i = state.getNumChildren(); --i >= 0;)
            if (state.getChild (i).getProperty ("id").toString() == removed)
                state.removeChild (i, nullptr);

    state.removeProperty ("layout", nullptr);
    parameters.replaceState (state);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RoomAudioProcessor();
}
