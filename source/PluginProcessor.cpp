#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "family/ScalingEditor.h"
#include "room/dsp/TimelineClock.h"
#include "room/files/RoomShape.h"
#include "room/files/RoomText.h"
#include "room/tables/Spec.h"

#include <limits>

namespace
{
constexpr int parameterVersion = 1;
constexpr int stateLayout = 2; // five spaces; states without it come from before "Room file" moved to index 4

/** Offline, a room is reshaped at most this often in the render's time, as often as the timer
    reshapes it live. */
constexpr double reshapeGridSeconds = 0.1;

/** Far beyond any song (a million years at 384 kHz), near enough to zero that nothing counted
    from a host's position can overflow. */
constexpr int64_t farthestPosition = int64_t { 1 } << 62;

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
    , parameters (*this, nullptr, "STATE", createLayout())
    , themeState (parameters.state)
{
    stage.bindParameters (parameters.getRawParameterValue (ids::inGain), parameters.getRawParameterValue (ids::outGain),
        parameters.getRawParameterValue (ids::gainMatch), parameters.getRawParameterValue (ids::bypass));

    startTimer (100);
}

RoomAudioProcessor::~RoomAudioProcessor()
{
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
    return 10.0;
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
    return parameters.getParameter (ids::bypass);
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

    if (getLatencySamples() != 0)
        setLatencySamples (0);

    // Without memory for its buffers the reverb stays out of the signal until a later
    // preparation succeeds; the host never sees an exception.
    try
    {
        engineReady = false;
        engine.prepare (sampleRate);
        roomPlayer.prepare (sampleRate, maximumExpectedSamplesPerBlock);
        engineReady = true;
    }
    catch (const std::bad_alloc&)
    {
    }
    roomModeActive = false;
    transportPlaying = false;
    renderPosition = engineDueAt = roomDueAt = 0;
    nextReshapeAt = std::numeric_limits<int64_t>::min();
    reshapeGridSamples = std::max<int64_t> (1, std::llround (reshapeGridSeconds * sampleRate));

    // The convolver keeps its room at the same rate and prepares it again at a new one: only a
    // shape that moved meanwhile needs a rebuild.
    const juce::ScopedLock lock (roomLock);
    if (installedRoom != nullptr && roomShapeMoved())
        rebuildConvolution();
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
    followTheTransport();

    // The stage's dry rings hold ringLength samples: a longer block (offline renders send them)
    // runs as several frames so that the bypass never plays overwritten input.
    for (int start = 0; start < numSamples; start += family::IoStage::ringLength)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, start,
            std::min (family::IoStage::ringLength, numSamples - start));
        processFrame (view, midi);
    }
}

void RoomAudioProcessor::followTheTransport() noexcept
{
    // Where the transport starts playing (and where an offline render starts), the modulation
    // takes its phase from the timeline, so that a render from a position plays what playback
    // through it plays; while it plays, loops and jumps leave the modulation running on.
    std::optional<int64_t> position;
    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition(); info.hasValue() && info->getIsPlaying())
            if (const auto samples = info->getTimeInSamples(); samples.hasValue())
                position = std::clamp<int64_t> (*samples, -farthestPosition, farthestPosition);

    const bool offline = isNonRealtime();
    if (position && (! transportPlaying || (offline && ! renderingOffline)))
    {
        engine.followTimeline (*position);
        roomPlayer.followTimeline (*position);
        renderPosition = engineDueAt = roomDueAt = *position;
        nextReshapeAt = std::numeric_limits<int64_t>::min();
    }
    transportPlaying = position.has_value();
    renderingOffline = offline;
}

void RoomAudioProcessor::processFrame (juce::AudioBuffer<float>& view, juce::MidiBuffer& midi)
{
    const int latency = getLatencySamples();
    if (! stage.processInput (view, latency))
    {
        renderPosition += view.getNumSamples();
        return;
    }

    processMain (view, midi);
    stage.processOutput (view, latency);
}

RoomAudioProcessor::SafeValue::SafeValue (juce::AudioProcessorValueTreeState& state, const char* id)
    : raw (state.getRawParameterValue (id))
{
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
    return c;
}

void RoomAudioProcessor::processMain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int busChannels = getBus (false, 0) != nullptr ? getChannelCountOfBus (false, 0) : 0;
    const int channels = std::min ({ busChannels, buffer.getNumChannels(), 2 });
    const int numSamples = buffer.getNumSamples();
    if (channels < 1 || numSamples < 1)
        return;
    const auto frameStart = std::exchange (renderPosition, renderPosition + numSamples);
    if (! engineReady)
        return;

    const auto controls = readControls();
    const bool roomFile = std::lround (controls.space) == room::roomFileSpace;
    float* right = channels == 2 ? buffer.getWritePointer (1) : nullptr;

    if (roomFile)
    {
        if (isNonRealtime())
            catchUpWithTheRoomShape (frameStart);
        if (! roomModeActive)
        {
            roomPlayer.enter (controls);
            roomModeActive = true;
        }
        keepOnTheTimeline (roomPlayer, roomDueAt, frameStart, numSamples);
        roomPlayer.process (buffer.getWritePointer (0), right, numSamples, controls, roomLoaded.load());
        return;
    }

    // Back from the room file: the algorithmic reverb restarts from silence.
    if (roomModeActive)
    {
        engine.reset();
        roomModeActive = false;
    }
    keepOnTheTimeline (engine, engineDueAt, frameStart, numSamples);
    engine.process (buffer.getWritePointer (0), right, numSamples, controls);
}

template<typename Path>
void RoomAudioProcessor::keepOnTheTimeline (Path& path, int64_t& dueAt, int64_t position, int numSamples) noexcept
{
    // A path that did not play meanwhile (bypassed, or the other path played) takes its clock up
    // where the render stands, so that what it plays does not depend on how long it rested.
    if (dueAt != position)
        path.followTimeline (position);
    dueAt = position + numSamples;
}

bool RoomAudioProcessor::roomShapeMoved() const noexcept
{
    return std::abs (decayValue() - lastDecay) > 0.005f || std::abs (sizeValue() - lastSize) > 0.4f
        || std::abs (earlyValue() - lastEarly) > 0.4f;
}

void RoomAudioProcessor::timerCallback()
{
    // A loaded room follows its knobs in every space, so that it is ready whenever it is chosen.
    // Offline the render's own blocks reshape it where its knobs cross over: a reshape from here
    // would land wherever the threads put it.
    if (isNonRealtime())
        return;
    const juce::ScopedLock lock (roomLock);
    if (installedRoom != nullptr && roomShapeMoved())
        rebuildConvolution();
}

void RoomAudioProcessor::catchUpWithTheRoomShape (int64_t position)
{
    // An offline render reshapes the room itself, never the timer, and waits for the convolver,
    // so that when a reshape sounds depends on the render alone: at most once in each step of a
    // fixed grid on the render's position (a reshape at every block would cost more than the
    // render); a move in a step that has had one waits for the next step's first block. A live
    // block never does either.
    if (position >= nextReshapeAt)
    {
        const juce::ScopedLock lock (roomLock);
        if (installedRoom != nullptr && roomShapeMoved())
        {
            rebuildConvolution();
            nextReshapeAt = position - room::positionInCycle (position, reshapeGridSamples) + reshapeGridSamples;
        }
    }
    roomPlayer.convolver.waitUntilLoaded();
}

int RoomAudioProcessor::spaceIndex() const noexcept
{
    return (int) std::lround (spaceValue());
}

//==============================================================================
std::shared_ptr<const RoomAudioProcessor::LoadedRoom> RoomAudioProcessor::loadedRoom() const
{
    const juce::ScopedLock lock (roomLock);
    return installedRoom;
}

void RoomAudioProcessor::setRoom (std::vector<float> samples, double sampleRate, const juce::String& name)
{
    room::normaliseRoom (samples);
    auto loaded = std::make_shared<LoadedRoom>();
    loaded->envelope = room::roomEnvelope (samples);
    loaded->samples = std::move (samples);
    loaded->sampleRate = sampleRate;
    loaded->name = name;
    const bool empty = loaded->samples.empty();

    const juce::ScopedLock lock (roomLock);
    installedRoom = empty ? nullptr : std::move (loaded);
    roomLoaded = ! empty;
    lastDecay = -1.0f;
    rebuildConvolution();
}

void RoomAudioProcessor::rebuildConvolution()
{
    const juce::ScopedLock lock (roomLock);
    if (installedRoom == nullptr)
        return;

    lastDecay = decayValue();
    lastSize = sizeValue();
    lastEarly = earlyValue();

    // Out of memory for the new shape: the previous one keeps playing.
    try
    {
        roomPlayer.convolver.load (
            room::reshapeRoom (installedRoom->samples, installedRoom->sampleRate, lastDecay, lastSize, lastEarly),
            installedRoom->sampleRate);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void RoomAudioProcessor::applyRoomLength()
{
    auto* decay = parameters.getParameter (ids::decay);
    const auto current = loadedRoom();
    if (decay == nullptr || current == nullptr)
        return;

    // Outside the room's lock: the host hears of the change at once and may call back into us.
    decay->setValueNotifyingHost (
        decay->convertTo0to1 (room::roomDecaySeconds (current->samples.size(), current->sampleRate, sizeValue())));
}

//==============================================================================
namespace
{
/** The XML of the host's state chunk (JUCE's XML-in-binary wrapper), or nothing. JUCE's own parser
    accepts a document cut short ("<STATE decay=") as an element; a project that was cut short
    must change nothing, so the text has to be valid UTF-8, end its root and parse without error. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;

    // JUCE's XML parser can read past the end of text that is not valid UTF-8.
    const auto* textStart = juce::addBytesToPointer (static_cast<const char*> (data), 8);
    const int textLength = std::min (declaredLength, sizeInBytes - 8);
    if (! juce::CharPointer_UTF8::isValidString (textStart, textLength))
        return nullptr;

    const auto text = juce::String::fromUTF8 (textStart, textLength).trimEnd();
    if (! text.endsWithChar ('>'))
        return nullptr;

    // JUCE's parser loops for ever on a processing instruction followed by text inside an
    // element. A state we write has none but its leading declaration ('<' in values is escaped).
    if (text.indexOf (text.startsWith ("<?") ? 2 : 0, "<?") >= 0)
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    return document.getLastParseError().isEmpty() ? std::move (xml) : nullptr;
}
} // namespace

void RoomAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.removeProperty (room::roomKeys::samples, nullptr); // never kept live; keeps a stale one out
    state.setProperty ("layout", stateLayout, nullptr);

    if (const auto current = loadedRoom())
    {
        state.setProperty (room::roomKeys::samples, room::encodeRoomText (current->samples), nullptr);
        state.setProperty (room::roomKeys::sampleRate, current->sampleRate, nullptr);
        state.setProperty (room::roomKeys::name, current->name, nullptr);
    }

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void RoomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        const auto xml = readStateXml (data, sizeInBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("STATE"))
            return;

        auto state = juce::ValueTree::fromXml (*xml);
        if (! state.isValid())
            return;

        const auto roomText = state.getProperty (room::roomKeys::samples).toString();
        const auto roomRate = room::storedRoomRate (state.getProperty (room::roomKeys::sampleRate));
        const auto storedRoomName = state.getProperty (room::roomKeys::name).toString();
        state.removeProperty (room::roomKeys::samples, nullptr);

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

        // A value that is not a finite number would reach the reverb as one: such a parameter
        // takes its default instead.
        for (auto child : state)
            if (child.hasProperty ("value") && ! std::isfinite ((double) child.getProperty ("value")))
                child.removeProperty ("value", nullptr);

        // JUCE resets a parameter that has no child to its default; a state that leaves one out
        // should leave it as it is.
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (! state.getChildWithProperty ("id", ranged->getParameterID()).isValid())
                    state.appendChild (juce::ValueTree ("PARAM",
                                           { { "id", ranged->getParameterID() },
                                               { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                        nullptr);

        state.removeProperty ("layout", nullptr);
        parameters.replaceState (state);
        themeState.followTree();

        if (roomText.isNotEmpty())
            if (auto samples = room::decodeRoomText (roomText))
                setRoom (std::move (*samples), roomRate, storedRoomName);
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
