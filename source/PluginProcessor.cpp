#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "family/ScalingEditor.h"
#include "room/tables/Spec.h"
#include "safe/Xml.h"

namespace
{
constexpr int parameterVersion = 1;

/** The parameters projects of 1.8.1 and before do not hold. */
constexpr std::array appendedAfter181 { ids::width, ids::predelaySync, ids::duck, ids::freeze };

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const room::Parameter& p)
{
    const juce::ParameterID id { p.id, parameterVersion };
    switch (p.kind)
    {
    case room::ParameterKind::floating:
        return std::make_unique<juce::AudioParameterFloat> (id, p.name,
            juce::NormalisableRange<float> (p.start, p.end, p.step, p.skew, false), p.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (p.label));
    case room::ParameterKind::choice:
        return std::make_unique<juce::AudioParameterChoice> (
            id, p.name, juce::StringArray (p.choices.data(), (int) p.choices.size()), (int) p.defaultValue);
    case room::ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue > 0.5f);
    }
    return nullptr;
}
} // namespace

RoomAudioProcessor::RoomAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, room::stateKeys::root, createLayout())
    , themeState (parameters.state)
{
    stage.bindParameters (parameters.getRawParameterValue (ids::inGain), parameters.getRawParameterValue (ids::outGain),
        parameters.getRawParameterValue (ids::gainMatch), parameters.getRawParameterValue (ids::bypass));

    startTimer (room::Reverb::reshapeIntervalMs);
}

RoomAudioProcessor::~RoomAudioProcessor()
{
    // The callback uses the reverb, so the timer stops before the members are torn down.
    stopTimer();
}

juce::AudioProcessorValueTreeState::ParameterLayout RoomAudioProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& p : room::parameterTable)
        layout.add (makeParameter (p));
    return layout;
}

//==============================================================================
const juce::String RoomAudioProcessor::getName() const
{
    return "VE Zeveru";
}
double RoomAudioProcessor::getTailLengthSeconds() const
{
    return room::Reverb::tailSeconds;
}
bool RoomAudioProcessor::acceptsMidi() const
{
    return false;
}
bool RoomAudioProcessor::producesMidi() const
{
    return false;
}
bool RoomAudioProcessor::hasEditor() const
{
    return true;
}
int RoomAudioProcessor::getNumPrograms()
{
    return 1;
}
int RoomAudioProcessor::getCurrentProgram()
{
    return 0;
}
void RoomAudioProcessor::setCurrentProgram (int) { }
void RoomAudioProcessor::changeProgramName (int, const juce::String&) { }
void RoomAudioProcessor::releaseResources() { }

// The VST3 wrapper lists the one program; a nameless program fails conformance checks.
const juce::String RoomAudioProcessor::getProgramName (int)
{
    return "Default";
}

juce::AudioProcessorParameter* RoomAudioProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* RoomAudioProcessor::createEditor()
{
    return new family::ScalingEditor (*this, std::make_unique<RoomAudioProcessorEditor> (*this));
}

bool RoomAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    const bool monoOrStereo = input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
    // Mono to mono and stereo to stereo pass; mono to stereo does not, because the audio is
    // processed in place on the same channels.
    return monoOrStereo && output == input;
}

juce::AudioProcessorValueTreeState& RoomAudioProcessor::ioState()
{
    return parameters;
}
family::IoStage& RoomAudioProcessor::ioStage()
{
    return stage;
}
const char* RoomAudioProcessor::ioOutputId() const
{
    return ids::outGain;
}
bool RoomAudioProcessor::ioHasMatch() const
{
    return false;
}
bool RoomAudioProcessor::ioDark() const
{
    return themeState.isDark();
}

//==============================================================================
void RoomAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    stage.prepare (sampleRate, family::truePeakPreferred());

    // No delay is reported to the host, and processFrame() hands the same figure to the stage.
    if (getLatencySamples() != 0)
        setLatencySamples (0);

    reverb.prepare (sampleRate, maximumExpectedSamplesPerBlock, readControls());
}

void RoomAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels
        = std::min (getBus (false, 0) != nullptr ? getChannelCountOfBus (false, 0) : 0, buffer.getNumChannels());

    if (numSamples <= 0 || numChannels <= 0)
    {
        processMain (buffer, midi);
        return;
    }
    reverb.followTransport (playingPosition(), isNonRealtime());
    reverb.followTempo (tempo());

    // The stage's dry rings hold ringLength samples: a longer block (offline renders send them)
    // runs as several frames so that the bypass never plays overwritten input.
    for (int start = 0; start < numSamples; start += family::IoStage::ringLength)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, start,
            std::min (family::IoStage::ringLength, numSamples - start));
        processFrame (view, midi);
    }
}

std::optional<double> RoomAudioProcessor::tempo() const
{
    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition(); info.hasValue())
            if (const auto bpm = info->getBpm(); bpm.hasValue())
                return *bpm;
    return std::nullopt;
}

std::optional<int64_t> RoomAudioProcessor::playingPosition() const
{
    // Nothing is returned without a play head, while stopped, or when the host gives no time in
    // samples. The play head may be asked only during processBlock().
    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition(); info.hasValue() && info->getIsPlaying())
            if (const auto samples = info->getTimeInSamples(); samples.hasValue())
                return *samples;
    return std::nullopt;
}

void RoomAudioProcessor::processFrame (juce::AudioBuffer<float>& view, juce::MidiBuffer& midi)
{
    const int latency = getLatencySamples();
    // When the stage returns false, the reverb's processing and processOutput() are left out, and
    // the reverb is told how many samples went by.
    if (! stage.processInput (view, latency))
    {
        reverb.skip (view.getNumSamples());
        return;
    }

    processMain (view, midi);
    stage.processOutput (view, latency);
}

RoomAudioProcessor::SafeValue::SafeValue (juce::AudioProcessorValueTreeState& state, const char* id)
    : raw (state.getRawParameterValue (id))
{
    // Looked up once here, so that reading a value needs no search by id on the audio thread.
    auto* parameter = state.getParameter (id);
    jassert (raw != nullptr && parameter != nullptr);
    const auto range = parameter->getNormalisableRange();
    lowest = range.start;
    highest = range.end;
    fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
}

float RoomAudioProcessor::SafeValue::operator()() const noexcept
{
    const float value = raw->load (std::memory_order_relaxed);
    // The finite test comes first because std::clamp lets NaN through, as each comparison with it
    // is false. Infinity also gives the default, not the end of the range.
    return std::isfinite (value) ? std::clamp (value, lowest, highest) : fallback;
}

room::Controls RoomAudioProcessor::readControls() const noexcept
{
    room::Controls c;
    c.space = spaceValue();
    c.size = sizeValue();
    c.decay = decayValue();
    c.predelay = predelayValue();
    c.early = earlyValue();
    c.bass = bassValue();
    c.highs = highsValue();
    c.mod = modValue();
    c.mix = mixValue();
    c.sendEq = sendEqValue();
    c.sendEqPost = sendEqPostValue();
    c.width = widthValue();
    c.predelaySync = predelaySyncValue();
    c.duck = duckValue();
    c.freeze = freezeValue();
    return c;
}

void RoomAudioProcessor::processMain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A fading tail runs into denormal numbers, which are slow on many processors; they are
    // flushed to zero for this call.
    juce::ScopedNoDenormals noDenormals;

    const int busChannels = getBus (false, 0) != nullptr ? getChannelCountOfBus (false, 0) : 0;
    const int channels = std::min ({ busChannels, buffer.getNumChannels(), 2 });
    if (channels < 1 || buffer.getNumSamples() < 1)
        return;
    reverb.process (buffer.getWritePointer (0), channels == 2 ? buffer.getWritePointer (1) : nullptr,
        buffer.getNumSamples(), readControls());
}

void RoomAudioProcessor::timerCallback()
{
    // JUCE timers run on the message thread, so this work stays off the audio callback.
    reverb.followRoomShape (readControls(), isNonRealtime());
}

int RoomAudioProcessor::spaceIndex() const noexcept
{
    // Rounded, not cut off: a choice held as 2.9999 is index 3, where a plain cast would give 2.
    return (int) std::lround (spaceValue());
}

//==============================================================================
std::shared_ptr<const RoomAudioProcessor::LoadedRoom> RoomAudioProcessor::loadedRoom() const
{
    return reverb.installedRoom();
}

void RoomAudioProcessor::setRoom (std::vector<float> samples, double sampleRate, const juce::String& name)
{
    room::Responses responses;
    responses.push_back (std::move (samples));
    setRoom (std::move (responses), sampleRate, name);
}

void RoomAudioProcessor::setRoom (room::Responses responses, double sampleRate, const juce::String& name)
{
    reverb.setRoom (std::move (responses), sampleRate, name, readControls());
}

void RoomAudioProcessor::loadRoom (room::Responses responses, double sampleRate, const juce::String& name)
{
    // Decay first, so that the room is shaped once, at its own length: the host hears of the
    // change at once and may call back into us.
    if (auto* decay = parameters.getParameter (ids::decay); ! responses.empty())
        decay->setValueNotifyingHost (
            decay->convertTo0to1 (room::Reverb::wholeRoomDecaySeconds (responses, sampleRate, sizeValue())));
    setRoom (std::move (responses), sampleRate, name);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> RoomAudioProcessor::stateXml (
    const room::PresetSession::Snapshot& snapshot, Keep keep)
{
    auto state = snapshot.parameters.createCopy();
    state.setProperty (room::presetKeys::layout, room::stateLayout, nullptr);

    auto xml = state.createXml();
    if (xml == nullptr)
        return nullptr;
    room::Reverb::removeRoomState (*xml); // never kept live; keeps a stale one out
    if (const auto& current = snapshot.active.room; current != nullptr && keep != Keep::parameters)
        room::Reverb::writeRoomState (*xml, *current, keep == Keep::everything);
    room::PresetSession::write (
        *xml, snapshot, keep != Keep::noSlot && keep != Keep::parameters, keep == Keep::everything);
    return xml;
}

void RoomAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Taken whole, under the lock every change to the presets takes; written without it.
    std::optional<room::PresetSession::Snapshot> saving;
    try
    {
        saving = presets.snapshot();
    }
    catch (const std::bad_alloc&)
    {
        return;
    }

    // Two rooms of four channels are tens of megabytes of text. Out of memory, the project keeps
    // less, step by step, rather than nothing: each room folded to one channel, as versions of one
    // channel keep it; then without the A/B slot; then the parameters alone.
    for (const auto keep : { Keep::everything, Keep::roomsFolded, Keep::noSlot, Keep::parameters })
    {
        try
        {
            if (const auto xml = stateXml (*saving, keep))
            {
                juce::MemoryBlock block;
                copyXmlToBinary (*xml, block);
                destData.swapWith (block);
                return;
            }
        }
        catch (const std::bad_alloc&)
        {
        }
    }
}

void RoomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        // A save on another thread sees the project before or after, never half of it.
        const juce::ScopedLock hold (presets.lock());
        const auto xml = safe::parseXmlFromBinary (data, (size_t) std::max (0, sizeInBytes));
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (room::stateKeys::root))
            return;

        // A preset from a host's browser changes only what a preset changes.
        if (xml->hasAttribute (room::presetKeys::name))
        {
            xml->setTagName (room::stateKeys::root);
            if (const auto preset = room::presetFromXml (*xml))
                presets.apply (*preset);
            return;
        }

        auto storedRoom = room::Reverb::readRoomState (*xml);
        room::Reverb::removeRoomState (*xml);
        auto state = juce::ValueTree::fromXml (*xml);
        if (! state.isValid())
            return;

        room::PresetSession::removeFrom (state);

        // Before "layout" existed the spaces had other indexes; a state with it keeps its own.
        if (! state.hasProperty (room::presetKeys::layout))
            for (auto child : state)
                if (child.getProperty ("id").toString() == ids::space)
                    child.setProperty ("value",
                        room::spaceIndexOfLayout (
                            juce::roundToInt (static_cast<float> (child.getProperty ("value"))), false),
                        nullptr);

        for (const char* removed : { "tension", "excite" })
            for (int i = state.getNumChildren(); --i >= 0;)
                if (state.getChild (i).getProperty ("id").toString() == removed)
                    state.removeChild (i, nullptr);

        // A value that is not a finite number would reach the reverb as one: such a parameter
        // takes its default instead.
        for (auto child : state)
            if (child.hasProperty ("value") && ! std::isfinite ((double) child.getProperty ("value")))
                child.removeProperty ("value", nullptr);

        // JUCE resets a parameter that has no child to its default; a state that leaves one out
        // should leave it as it is, but for those appended after 1.8.1: a project saved before
        // them plays them at their defaults, which sound as it did (an old project recalled into
        // a frozen instance must not stay frozen).
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (! state.getChildWithProperty ("id", ranged->getParameterID()).isValid())
                {
                    const auto id = ranged->getParameterID();
                    const bool appended
                        = std::ranges::any_of (appendedAfter181, [&] (const char* later) { return id == later; });
                    const float value = appended ? ranged->getDefaultValue() : ranged->getValue();
                    state.appendChild (
                        juce::ValueTree (room::stateKeys::param,
                            { { "id", ranged->getParameterID() }, { "value", ranged->convertFrom0to1 (value) } }),
                        nullptr);
                }

        state.removeProperty (room::presetKeys::layout, nullptr);
        parameters.replaceState (state);
        themeState.followTree();

        if (storedRoom)
            setRoom (std::move (storedRoom->responses), storedRoom->sampleRate, storedRoom->name);
        presets.read (*xml);
    }
    catch (const std::exception&)
    {
        // Out of memory while reading: whatever was installed stays.
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RoomAudioProcessor();
}
