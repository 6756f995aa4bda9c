/*
 * Finds and instantiates a VST3 or LV2 plug-in, then reads and changes its parameters and saved
 * state and runs audio through it. Loading yields a Loaded, whose instance the other functions
 * take by reference. State work goes through one path: the host's bytes are unwrapped into a
 * HostState, its XML is read or edited, and withChunk wraps the result again for
 * setStateInformation. Rendering checks the input first, then sets the layout, prepares the
 * plug-in, streams blocks and releases it. Failures come back as false, null or an empty optional,
 * often with a reason in error.
 */
#include "PluginHost.h"
#include "family/JuceCompat.h"

#include "room/files/RoomFile.h"
#include "room/files/RoomShape.h"
#include "room/files/RoomText.h"
#include "room/tables/Parameters.h"
#include "room/tables/Spec.h"
#include "safe/Xml.h"

#include <cmath>
#include <cstdlib>

namespace hosting
{
namespace
{
juce::String channelSetName (const juce::AudioChannelSet& set)
{
    if (set.isDisabled())
        return "disabled";
    return set.getDescription() + " (" + juce::String (set.size()) + ")";
}

// Joins the buses of one direction, for example "Input: Stereo (2), Sidechain: disabled", or gives
// "none" when there are none. A bus index that yields null is skipped.
juce::String busesText (juce::AudioPluginInstance& plugin, bool isInput)
{
    juce::StringArray buses;
    for (int i = 0; i < plugin.getBusCount (isInput); ++i)
        if (auto* bus = plugin.getBus (isInput, i))
            buses.add (bus->getName() + ": " + channelSetName (bus->getCurrentLayout()));
    return buses.isEmpty() ? juce::String ("none") : buses.joinIntoString (", ");
}
} // namespace

namespace
{
// Shared by both loaders: the format scans fileOrIdentifier, which is a path for VST3 and a URI
// for LV2, while bundle serves only the error text. When several plug-ins are found, the first is
// taken.
std::optional<Loaded> instantiate (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier,
    const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);

    if (types.isEmpty())
    {
        error = "no " + format.getName() + " plug-in found in " + bundle.getFullPathName();
        return std::nullopt;
    }

    Loaded loaded;
    // Copied, because the array owns the descriptions and deletes them on return.
    loaded.description = *types.getFirst();
    loaded.instance = format.createInstanceFromDescription (loaded.description, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
    {
        // A reason given by the format is kept; the general text stands in only when it left none.
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";
        return std::nullopt;
    }
    return loaded;
}
} // namespace

std::optional<Loaded> load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    // A file or a folder will do here, since a VST3 can be either; loadLv2 insists on a folder.
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return std::nullopt;
    }
    juce::VST3PluginFormat format;
    return instantiate (format, bundle.getFullPathName(), bundle, sampleRate, blockSize, error);
}

#if JUCE_PLUGINHOST_LV2
std::optional<Loaded> loadLv2 (
    const juce::File& bundle, const juce::String& uri, double sampleRate, int blockSize, juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return std::nullopt;
    }
    // The instance keeps what it needs of the format's lilv world.
    juce::LV2PluginFormat format;
    // The search takes folders that hold bundles, so it is given the parent and not the bundle
    // itself. It has to run before the scan in instantiate, which looks the URI up among what was
    // found.
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    return instantiate (format, uri, bundle, sampleRate, blockSize, error);
}
#endif

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // Case and the spaces around the wanted name are ignored, and the first match wins. The
    // pointer belongs to the plug-in and must not outlive it.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (256).equalsIgnoreCase (name.trim()))
            return parameter;
    return nullptr;
}

namespace
{
/** A plain number, all of the text and finite; nothing else ("abc", "2,5", "nan"). */
std::optional<double> plainNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // Empty text needs its own test: strtod then stops at the start, which is also the end. "2,5"
    // stops at the comma and fails the second test; "nan" is consumed whole and fails the third.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

/** The names of a switch or a choice, in order: a hosted VST3 lists none of its own. */
juce::StringArray choiceNames (const juce::AudioProcessorParameter& parameter)
{
    juce::StringArray names;
    const int steps = parameter.getNumSteps();
    // Asks for the text at evenly spaced normalised values: three steps are read at 0, 0.5 and 1.
    // The max keeps a single step from dividing by zero.
    for (int i = 0; i < steps; ++i)
        names.add (parameter.getText ((float) i / (float) std::max (1, steps - 1), 64));
    return names;
}
} // namespace

bool setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& plainText,
    juce::String& error, juce::String* warning)
{
    auto* parameter = findParameter (plugin, name);
    if (parameter == nullptr)
    {
        error = "no parameter named \"" + name + "\"";
        return false;
    }
    const auto text = plainText.trim();
    const auto shownName = parameter->getName (64);

    // Discrete parameters are matched by name and never reach the number parsing below, so "2" is
    // accepted here only if a choice is called "2".
    if (parameter->isDiscrete())
    {
        const auto names = choiceNames (*parameter);
        for (int i = 0; i < names.size(); ++i)
            if (names[i].equalsIgnoreCase (text))
            {
                // Must use the same spacing as choiceNames, so that the index of a name leads back
                // to the value it was read from: the second of three names sets 0.5.
                parameter->setValueNotifyingHost ((float) i / (float) std::max (1, names.size() - 1));
                return true;
            }
        error = shownName + " takes one of " + names.joinIntoString (", ") + "; not \"" + text + "\"";
        return false;
    }

    const auto value = plainNumber (text);
    if (! value)
    {
        error = shownName + " takes a number; not \"" + text + "\"";
        return false;
    }

    // The plain range is taken from the texts at both ends of the normalised range, read as
    // numbers. std::clamp needs the first to be no greater than the second. With ends of 0.1 and
    // 10, a request for 12 becomes 10.
    const double lowest = parameter->getText (0.0f, 64).getDoubleValue();
    const double highest = parameter->getText (1.0f, 64).getDoubleValue();
    const double used = std::clamp (*value, lowest, highest);
    if (used != *value && warning != nullptr)
    {
        const auto unit = parameter->getLabel().trim();
        *warning = shownName + " goes from " + parameter->getText (0.0f, 64) + " to " + parameter->getText (1.0f, 64)
            + (unit.isEmpty() ? "" : " " + unit) + ": " + text + " is played as " + juce::String (used);
    }
    // The parameter itself turns the plain text into a normalised value, so a skewed range needs
    // no knowledge here. The limit keeps the result within the 0 to 1 that hosts may send.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->getValueForText (juce::String (used))));
    return true;
}

// Needs a Loaded with a live instance, as load and loadLv2 return it; the pointer is not tested.
juce::String describe (const Loaded& loaded)
{
    auto& plugin = *loaded.instance;
    const auto& d = loaded.description;
    juce::String text;
    text << "name: " << d.name << "\n"
         << "vendor: " << d.manufacturerName << "\n"
         << "version: " << d.version << "\n"
         << "format: " << d.pluginFormatName << "\n"
         << "category: " << d.category << "\n"
         << "inputs: " << busesText (plugin, true) << "\n"
         << "outputs: " << busesText (plugin, false) << "\n"
         << "tail: " << plugin.getTailLengthSeconds() << " s\n"
         << "latency: " << plugin.getLatencySamples() << " samples\n";

    const auto& parameters = plugin.getParameters();
    text << "parameters: " << parameters.size() << "\n";
    for (auto* p : parameters)
    {
        const float defaultValue = p->getDefaultValue();
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (p);
        // Only hosted parameters carry an ID from the format. For others the index stands in,
        // counted from 0, while the number at the start of the line counts from 1.
        const auto id = hosted != nullptr ? hosted->getParameterID() : juce::String (p->getParameterIndex());
        text << "  " << juce::String (p->getParameterIndex() + 1).paddedLeft (' ', 2) << "  "
             << p->getName (64).paddedRight (' ', 18) << " id " << id.paddedRight (' ', 11) << " range "
             << p->getText (0.0f, 32) << " .. " << p->getText (1.0f, 32)
             << (p->getLabel().isNotEmpty() ? " " + p->getLabel() : juce::String()) << "   default "
             << p->getText (defaultValue, 32) << " (normalised " << juce::String (defaultValue, 6) << ")\n";
    }
    return text;
}

namespace
{
/** The plug-in's own state inside what a host keeps, and how to put an edited one back. */
struct HostState
{
    std::unique_ptr<juce::XmlElement> pluginXml; // null where the host state holds none of ours
    // Builds a complete host state around a new chunk without touching the plug-in. It is empty
    // when no chunk was found, and calling it then throws, so callers test holdsPluginState first.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& chunk)> withChunk;
};

/** The wrapper holds the plug-in's state in JUCE's base 64, four characters for three bytes,
    beside a little of its own. */
constexpr juce::int64 largestVst3StateBytes = safe::largestXmlBytes / 3 * 4 + 1024 * 1024;

/** JUCE's VST3 hosting keeps the plug-in's chunk, base-64, in the "IComponent" element of a
    "VST3PluginState", with the VST3 wrapper's private data after the chunk. Both are read through
    the guard: JUCE's hosting parses the wrapper again when the state is handed back. */
HostState readVst3State (const juce::MemoryBlock& hostState)
{
    // Shared and not unique, because the lambda below captures it and std::function needs a
    // copyable target. The capture also keeps alive the tree that component points into.
    std::shared_ptr<juce::XmlElement> wrapper (
        safe::parseXmlFromBinary (hostState.getData(), hostState.getSize(), largestVst3StateBytes));
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    // Nine bytes is the least a chunk can take: eight of header and the closing zero. The test
    // also makes the length at offset 4 readable.
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText().trim())
        || componentState.getSize() < 9)
        return {};

    // The chunk has the layout of copyXmlToBinary: four bytes of marker, a little-endian text
    // length, the text and a zero. A length of 100 gives 8 + 100 + 1 = 109, so in a component
    // state of 150 bytes the last 41 are the wrapper's private data.
    const auto chunkSize
        = 8 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (componentState.getData(), 4)) + 1;
    // A length that runs past the data is refused; otherwise the subtraction in withChunk would
    // wrap round to a huge size.
    if (chunkSize > componentState.getSize())
        return {};

    HostState state;
    state.pluginXml = safe::parseXmlFromBinary (componentState.getData(), componentState.getSize());
    state.withChunk = [wrapper, component, componentState, chunkSize] (const juce::MemoryBlock& chunk)
    {
        // The new chunk may have another length, so the private data is appended right behind it
        // and not written at its old offset. It comes from the untouched componentState, so
        // repeated calls do not build on each other.
        auto edited = chunk;
        edited.append (
            juce::addBytesToPointer (componentState.getData(), chunkSize), componentState.getSize() - chunkSize);
        // The old text has to go first, since addTextElement adds to what is there.
        component->deleteAllTextElements();
        component->addTextElement (edited.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*wrapper, result);
        return result;
    };
    return state;
}

/** lilv keeps an LV2 plug-in's state as a Turtle preset; JUCE's LV2 wrapper stores the chunk in
    it as one string property, "<uri>:StateString", in JUCE's base-64 (which has no quote in it). */
HostState readLv2State (const juce::MemoryBlock& hostState)
{
    const auto text = hostState.toString();
    const juce::String property (":StateString> \"");
    const int begin = text.indexOf (property);
    // The search starts behind the opening quote, so it finds the closing one. A missing property
    // and a missing closing quote both leave end at -1, which one test below covers.
    const int end = begin < 0 ? -1 : text.indexOfChar (begin + property.length(), '"');
    juce::MemoryBlock chunk;
    if (end < 0 || ! chunk.fromBase64Encoding (text.substring (begin + property.length(), end)))
        return {};

    HostState state;
    state.pluginXml = safe::parseXmlFromBinary (chunk.getData(), chunk.getSize());
    // The positions count characters in this exact text, so the text is captured with them. The
    // property string is 15 characters long: found at 40, the base 64 starts at 55 and is replaced
    // up to end, leaving the rest of the preset as it was.
    state.withChunk = [text, from = begin + property.length(), end] (const juce::MemoryBlock& edited)
    {
        const auto result = text.replaceSection (from, end - from, edited.toBase64Encoding());
        return juce::MemoryBlock (result.toRawUTF8(), result.getNumBytesAsUTF8());
    };
    return state;
}

// The one test of whether a HostState can be used. XML with another root tag counts as foreign,
// and a true result implies that withChunk is set, because both readers set the two together.
bool holdsPluginState (const HostState& state)
{
    return state.pluginXml != nullptr && state.pluginXml->getTagName().equalsIgnoreCase (room::stateKeys::root);
}
} // namespace

bool isPluginState (const juce::MemoryBlock& hostState)
{
    // Tries the VST3 layout alone, without the LV2 fallback of currentState.
    return holdsPluginState (readVst3State (hostState));
}

namespace
{
/** The plug-in's state inside what the host keeps now, VST3 or LV2. */
HostState currentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto state = readVst3State (hostState);
    // The two layouts are told apart by trying them, not by asking the plug-in its format. The LV2
    // result is returned even if it holds nothing, so callers must still test it.
    return holdsPluginState (state) ? std::move (state) : readLv2State (hostState);
}
} // namespace

// The caller owns the returned tree. Changing it has no effect on the plug-in; editPluginState is
// the way to do that.
std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
{
    auto state = currentState (plugin);
    return holdsPluginState (state) ? std::move (state.pluginXml) : nullptr;
}

// When no state of the family is found, edit is not called and the plug-in is left alone. True
// means that a state was handed back, not that edit achieved what it set out to do, so a caller
// who needs to know must record it, as loadRoom does.
bool editPluginState (juce::AudioPluginInstance& plugin, const std::function<void (juce::XmlElement&)>& edit)
{
    auto state = currentState (plugin);
    if (! holdsPluginState (state))
        return false;

    edit (*state.pluginXml);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state.pluginXml, chunk);
    const auto edited = state.withChunk (chunk);
    plugin.setStateInformation (edited.getData(), (int) edited.getSize());
    return true;
}

// Hands nothing to the plug-in. The chunk is not parsed or checked, so damaged bytes can be
// wrapped too; only the plug-in's present state has to be recognised.
std::optional<juce::MemoryBlock> hostStateWithChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    const auto state = currentState (plugin);
    if (! holdsPluginState (state))
        return std::nullopt;
    return state.withChunk (chunk);
}

bool loadPreset (juce::AudioPluginInstance& plugin, const room::Preset& preset)
{
    // The assignment replaces the whole root element, attributes and children included; nothing of
    // the current state is merged in.
    return editPluginState (plugin, [&preset] (juce::XmlElement& xml) { xml = *room::presetToXml (preset); });
}

bool addRoomToState (juce::XmlElement& state, const juce::File& roomFile, juce::String& error, juce::String* reading)
{
    // Read before anything is written, so a file that cannot be used leaves the state as it was.
    auto room = room::readRoomFile (roomFile);
    if (! room)
    {
        error = "cannot use " + roomFile.getFullPathName()
            + " as a room: it needs to be a WAV, AIFF or FLAC file of 64 samples or more at 8 to 768 kHz";
        return false;
    }
    // Has to come before writeStoredRoom, which stores the responses as they are at that moment.
    room::normaliseRoom (room->responses);
    if (reading != nullptr)
        *reading = room->reading;

    // "Space" and "Decay" change in the state itself, in plain units, as the room arrives: a
    // format whose host names choices differently (or not at all) sets the same values.
    room::writeStoredRoom (state, room->responses, room->sampleRate, room->name);
    const auto param = [&state] (const char* id)
    {
        // Finds the parameter's element by its id or creates it, so a state that lacks one still
        // receives the value.
        auto* child = state.getChildByAttribute ("id", id);
        if (child == nullptr)
            child = state.createNewChildElement (room::stateKeys::param);
        child->setAttribute ("id", id);
        return child;
    };
    // The decay below depends on the size, so that is read from this state and not from the live
    // parameter. The default serves where the state gives no value.
    const float size = (float) param (ids::size)->getDoubleAttribute ("value", room::defaultOf (ids::size));
    param (ids::space)->setAttribute ("value", room::roomFileSpace);
    param (ids::decay)->setAttribute ("value", room::roomDecaySeconds (room->length(), room->sampleRate, size));
    return true;
}

bool loadRoom (
    juce::AudioPluginInstance& plugin, const juce::File& roomFile, juce::String& error, juce::String* reading)
{
    bool added = false;
    // Two results are kept apart: edited tells whether there was a state to edit, added whether
    // the room went in. If the room file fails, the unchanged state is handed back and
    // addRoomToState's reason stays in error.
    const bool edited = editPluginState (
        plugin, [&] (juce::XmlElement& xml) { added = addRoomToState (xml, roomFile, error, reading); });
    if (! edited)
        error = "the plug-in's state is not one a room can be added to";
    return edited && added;
}

bool useChannels (juce::AudioPluginInstance& plugin, int numChannels)
{
    // One channel gives mono and two give stereo. The layout asks for exactly one input and one
    // output bus, and the plug-in may refuse it. Call this before prepareToPlay, as render does.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return plugin.setBusesLayout (layout);
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    // blockSize must be above zero or the loop does not advance. The caller prepares the plug-in
    // beforehand, for blocks at least this long.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // Refers to audio's own memory, so the plug-in's output lands in place. The last block is
        // shorter: 1000 samples at 512 run as 512 and 488.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
            std::min (blockSize, audio.getNumSamples() - start));
        plugin.processBlock (block, midi);
        midi.clear();
    }
}

namespace
{
/** A fresh 32-bit float WAV file, or nothing with the reason in error. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (
    const juce::File& file, double sampleRate, int numChannels, juce::String& error)
{
    file.getParentDirectory().createDirectory();
    // An output stream on an existing file starts at its end, so the old file is removed to keep
    // its content out of the new one.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return nullptr;
    }

    juce::WavAudioFormat wav;
    auto writer = family::compat::createWriter (wav, stream, sampleRate, numChannels, 32);
    if (writer == nullptr)
        error = "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
    return writer;
}
} // namespace

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    auto writer = createWavWriter (file, sampleRate, audio.getNumChannels(), error);
    // The writer is destroyed on return, which completes the WAV header with the final length.
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool render (juce::AudioPluginInstance& plugin, const juce::File& input, const juce::File& output,
    const RenderOptions& options, juce::String& error)
{
    const auto opened = room::openAudioFile (input);
    if (! opened)
    {
        error = "cannot read " + input.getFullPathName() + " as WAV, AIFF or FLAC";
        return false;
    }
    auto& reader = *opened->reader;

    const auto numChannels = (int) reader.numChannels;
    const double sampleRate = reader.sampleRate;
    if (numChannels < 1 || numChannels > 2)
    {
        error = "the plug-in plays mono or stereo files; this one has " + juce::String (numChannels) + " channels";
        return false;
    }
    // Written as a negated range so that a rate that is not a number is refused too.
    if (! (sampleRate >= lowestRenderRate && sampleRate <= highestRenderRate))
    {
        error = "the plug-in plays files at " + juce::String ((int) (lowestRenderRate / 1000)) + " to "
            + juce::String ((int) (highestRenderRate / 1000)) + " kHz; this one is at "
            + juce::String ((juce::int64) sampleRate) + " Hz";
        return false;
    }

    const auto fileSamples = (juce::int64) reader.lengthInSamples;
    if (opened->headerFrames > fileSamples && options.warning != nullptr)
        options.warning (input.getFileName() + "'s header promises " + juce::String (opened->headerFrames)
            + " frames; the file holds " + juce::String (fileSamples) + ", which are played");

    // The layout has to be settled before prepareToPlay, where the plug-in sets itself up for it.
    if (! useChannels (plugin, numChannels))
    {
        error = "the plug-in refused a " + juce::String (numChannels) + "-channel layout";
        return false;
    }

    // At least 1, so that the loop below moves forward, and at most 1048576, which bounds the
    // buffer.
    const int blockSize = juce::jlimit (1, 1 << 20, options.blockSize);
    // Rounded up so that the end of the tail is not cut: 0.5 s at 44100 Hz adds 22050 samples. A
    // negative tail counts as none.
    const auto tailSamples = options.appendTail
        ? (juce::int64) std::ceil (juce::jmax (0.0, plugin.getTailLengthSeconds()) * sampleRate)
        : 0;
    const auto total = fileSamples + tailSamples;

    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    // Opened after the checks above because it deletes an existing output file. The plug-in is
    // already prepared here, so a failure has to release it.
    auto writer = createWavWriter (output, sampleRate, numChannels, error);
    if (writer == nullptr)
    {
        plugin.releaseResources();
        return false;
    }

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        const auto length = (int) std::min<juce::int64> (blockSize, total - position);
        // The last flag reuses the memory already allocated, so the shorter last block costs no
        // new allocation.
        block.setSize (numChannels, length, false, false, true);
        // Whatever the reader does not fill must be silence, both the rest of the file's last
        // block and the whole tail. With 1000 frames, a tail of 300 and blocks of 512, the second
        // block holds 488 frames and 24 zeros, and the third is 276 zeros.
        block.clear();

        if (position < fileSamples)
            reader.read (&block, 0, (int) std::min<juce::int64> (length, fileSamples - position), position, true, true);

        plugin.processBlock (block, midi);
        // Events the plug-in put out must not return as input to the next block.
        midi.clear();
        writer->writeFromAudioSampleBuffer (block, 0, length);

        // Told after the block is processed; the last call reports position + length equal to
        // total.
        if (options.progress != nullptr)
            options.progress (position + length, total, sampleRate);
    }

    plugin.releaseResources();
    return true;
}
} // namespace hosting
