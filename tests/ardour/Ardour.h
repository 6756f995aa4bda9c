#pragma once

#include "hosting/PluginHost.h"
#include "safe/Xml.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>

/** Debian's Ardour, driven headless through its Lua session tool (ardour7-lua) with the Dummy
    backend: every step is a process of its own, so that each reopening starts from the saved
    session file. Each test has a private Ardour of its own (home, caches, plug-in folders and
    export preset) under the build folder: a user's setup is never read or written. */
namespace ardour
{
inline constexpr double sessionRate = 48000.0;
/** The input region and the span exported: the region and a second of its tail. */
inline constexpr int regionSamples = 96000;
inline constexpr int exportSamples = 144000;

/** What one Ardour process did: the step's name, whether it ended well, and what it printed. */
struct Step
{
    juce::String name;
    bool done = false;
    juce::String output;
};

inline std::ostream& operator<< (std::ostream& out, const Step& step)
{
    return out << "step \"" << step.name << "\" " << (step.done ? "done" : "failed") << "; Ardour printed:\n"
               << step.output.getLastCharacters (3000);
}

/** The known input: a click on both channels, a burst of noise unlike on each, and a click on the
    left alone, so that a channel swapped or a sample moved shows. */
inline juce::AudioBuffer<float> inputSignal()
{
    juce::AudioBuffer<float> input (2, regionSamples);
    input.clear();
    input.setSample (0, 2400, 0.9f);
    input.setSample (1, 2400, 0.9f);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 24000; i < 33600; ++i)
            input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    input.setSample (0, 48000, 0.5f);
    return input;
}

/** The FPU features Ardour may use: every one this CPU has but AVX-512, whose mix routines in
    Ardour 7.3 corrupt the heap during exports (a measured crash, fixed in later versions). */
inline juce::String fpuFlags()
{
    int flags = 0;
    if (juce::SystemStats::hasSSE2())
        flags |= 0x1 | 0x2 | 0x4 | 0x8; // flush to zero, denormals are zero, SSE, SSE2
    if (juce::SystemStats::hasAVX())
        flags |= 0x10;
    if (juce::SystemStats::hasFMA3())
        flags |= 0x40;
    return "0x" + juce::String::toHexString (flags);
}

class Workspace
{
public:
    /** A fresh private Ardour under the build folder, with copies of the built bundles. */
    explicit Workspace (const juce::String& name)
        : root (juce::File (ZEVERU_ARDOUR_WORK).getChildFile (name))
    {
        root.deleteRecursively();
        for (const auto* folder : { "home/config/ardour7/export", "home/cache", "home/data", "vst3", "lv2", "empty" })
            root.getChildFile (folder).createDirectory();
        const juce::File lua (ZEVERU_ARDOUR_LUA_DIR);
        for (const auto* preset : { "F32-raw.format", "F32-raw.preset" })
            lua.getSiblingFile ("export").getChildFile (preset).copyFileTo (
                root.getChildFile ("home/config/ardour7/export").getChildFile (preset));

        const juce::File vst3 (ZEVERU_VST3_BUNDLE), lv2 (ZEVERU_LV2_BUNDLE);
        const auto vst3Copy = root.getChildFile ("vst3").getChildFile (vst3.getFileName());
        vst3.copyDirectoryTo (vst3Copy);
        lv2.copyDirectoryTo (root.getChildFile ("lv2").getChildFile (lv2.getFileName()));
        // Ardour counts its VST3 cache only when it is strictly newer, in whole seconds, than the
        // module: a scan in the second of the copy would leave the plug-in unknown (measured).
        const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
        for (const auto& entry :
            juce::RangedDirectoryIterator (vst3Copy, true, "*", juce::File::findFilesAndDirectories))
            entry.getFile().setLastModificationTime (earlier);
        scanned = run ("scan the VST3",
            { "env", "LD_LIBRARY_PATH=" ZEVERU_ARDOUR_LIBS, ZEVERU_ARDOUR_SCANNER, "-f", "-v",
                vst3Copy.getFullPathName() });
    }

    /** Runs a script of tests/ardour/lua with these arguments in the private Ardour. */
    Step lua (const juce::String& step, const juce::String& script, const juce::StringArray& arguments) const
    {
        juce::StringArray command { ZEVERU_ARDOUR_LUA_TOOL, "--",
            juce::File (ZEVERU_ARDOUR_LUA_DIR).getChildFile (script).getFullPathName() };
        command.addArray (arguments);
        return run (step, command);
    }

    juce::File root;
    Step scanned;

private:
    Step run (const juce::String& step, const juce::StringArray& command) const
    {
        const auto home = root.getChildFile ("home").getFullPathName();
        juce::StringArray line { "env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data",
            "VST3_PATH=" + root.getChildFile ("vst3").getFullPathName(),
            "LV2_PATH=" + root.getChildFile ("lv2").getFullPathName(),
            "LADSPA_PATH=" + root.getChildFile ("empty").getFullPathName(), "ARDOUR_FPU_FLAGS=" + fpuFlags(),
            juce::String ("ZEVERU_ARDOUR_LUA=") + ZEVERU_ARDOUR_LUA_DIR };
        line.addArray (command);

        Step result { step, false, {} };
        juce::ChildProcess process;
        if (! process.start (line, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            result.output = "could not start " + command[0];
            return result;
        }
        result.output = process.readAllProcessOutput();
        if (! process.waitForProcessToFinish (120000))
        {
            process.kill();
            result.output << "\n(stopped after two minutes)";
            return result;
        }
        result.done = process.getExitCode() == 0;
        return result;
    }
};

/** The plug-in's own state XML as Ardour saved it, and a way to replace it: what a project
    edited elsewhere (a room added on another machine) brings. */
struct SavedState
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::String where; // what was read, for messages
};

/** Where the plug-in's state starts inside what a host keeps: JUCE's binary XML (the magic, a
    length, the text and a zero), or the size when it is not there. */
inline size_t stateStart (const juce::MemoryBlock& bytes)
{
    const char magic[] { 'V', 'C', '2', '!' };
    static_assert (sizeof (magic) == sizeof (safe::xmlBinaryMagic));
    return (size_t) (std::search (bytes.begin(), bytes.end(), std::begin (magic), std::end (magic)) - bytes.begin());
}

inline size_t stateLength (const juce::MemoryBlock& bytes, size_t start)
{
    return 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes.begin() + start + 4);
}

inline std::unique_ptr<juce::XmlElement> stateInside (const juce::MemoryBlock& bytes)
{
    const auto at = stateStart (bytes);
    return at + 8 > bytes.getSize() ? nullptr : safe::parseXmlFromBinary (bytes.begin() + at, bytes.getSize() - at);
}

class Session
{
public:
    /** A new session of one stereo track "In", with the known input as a region when asked. */
    Session (const Workspace& ardour, const juce::String& sessionName, bool withInput = true)
        : workspace (ardour)
        , name (sessionName)
        , folder (ardour.root.getChildFile ("sessions").getChildFile (sessionName))
    {
        created = workspace.lua ("create the session", "create.lua",
            { folder.getFullPathName(), name, juce::String (withInput ? regionSamples : 0) });
        if (created.done && withInput)
            created = fillRegion();
    }

    /** A copy of a saved session, to reopen. */
    Session (const Workspace& ardour, const juce::File& saved)
        : workspace (ardour)
        , name (saved.getFileName())
        , folder (ardour.root.getChildFile ("sessions").getChildFile (name))
    {
        created = { "copy the saved session", saved.copyDirectoryTo (folder), {} };
    }

    Step addPlugin (const juce::String& format, const juce::StringArray& settings) const
    {
        juce::StringArray arguments { folder.getFullPathName(), name, format };
        arguments.addArray (settings);
        return workspace.lua (
            "add the " + format + " and set " + settings.joinIntoString (" "), "add_plugin.lua", arguments);
    }

    /** Exports the region and its tail as a 32-bit float WAV; label names the file. */
    Step exportAudio (const juce::String& label) const
    {
        return workspace.lua ("export " + label, "export.lua",
            { folder.getFullPathName(), name, exports().getFullPathName(), label, "0", juce::String (exportSamples) });
    }

    juce::AudioBuffer<float> exported (const juce::String& label) const
    {
        const auto file = exports().getChildFile (label + ".wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    /** Loads the saved session, reads the parameters back, and saves it again. */
    Step reopen() const { return workspace.lua ("reopen and save", "reopen.lua", { folder.getFullPathName(), name }); }

    SavedState pluginState() const { return replacePluginState (nullptr, {}); }

    /** Puts another state of the plug-in into the saved session, as the plug-in would have saved
        it: for the VST3, Ardour also keeps every parameter's value (from 0 to 1, by the VST3's
        parameter ID) and sets them after the state, so they go in too. */
    bool replacePluginState (const juce::XmlElement& state, const std::map<juce::String, float>& vst3Values) const
    {
        return replacePluginState (&state, vst3Values).xml != nullptr;
    }

    juce::File sessionFile() const { return folder.getChildFile (name + ".ardour"); }

    const Workspace& workspace;
    juce::String name;
    juce::File folder;
    Step created;

private:
    juce::File exports() const { return folder.getChildFile ("export"); }

    /** Ardour's bounce wrote the region's files, one per channel, with silence: the input goes
        into them in its place (7.3's Lua tool has no import). */
    Step fillRegion() const
    {
        Step step { "write the input into the region", false, {} };
        const auto input = inputSignal();
        const auto files
            = folder.getChildFile ("interchange").findChildFiles (juce::File::findFiles, true, "input*.wav");
        for (const auto& file : files)
        {
            const int channel = file.getFileName().contains ("%R") ? 1 : 0;
            juce::AudioBuffer<float> mono (1, regionSamples);
            mono.copyFrom (0, 0, input, channel, 0, regionSamples);
            juce::String error;
            if (! hosting::writeWav (file, mono, sessionRate, error))
            {
                step.output = error;
                return step;
            }
        }
        for (const auto& peak : folder.getChildFile ("peaks").findChildFiles (juce::File::findFiles, false))
            peak.deleteFile();
        step.done = files.size() == 2;
        step.output = juce::String (files.size()) + " region files";
        return step;
    }

    SavedState replacePluginState (
        const juce::XmlElement* state, const std::map<juce::String, float>& vst3Values) const;
};

inline SavedState Session::replacePluginState (
    const juce::XmlElement* replacement, const std::map<juce::String, float>& vst3Values) const
{
    auto session = juce::parseXML (sessionFile());
    if (session == nullptr)
        return { nullptr, "no session file" };
    // The first plug-in insert: a <Processor> whose type names the format.
    std::function<juce::XmlElement*(juce::XmlElement&)> find = [&find] (juce::XmlElement& e) -> juce::XmlElement*
    {
        if (e.hasTagName ("Processor")
            && (e.getStringAttribute ("type") == "vst3" || e.getStringAttribute ("type") == "lv2"))
            return &e;
        for (auto* child : e.getChildIterator())
            if (auto* found = find (*child))
                return found;
        return nullptr;
    };
    auto* processor = find (*session);
    if (processor == nullptr)
        return { nullptr, "no plug-in in the session" };

    if (processor->getStringAttribute ("type") == "vst3")
    {
        // Ardour keeps the VST3's component state, base64, in <chunk>: JUCE's wrapper wrote the
        // plug-in's state into it, followed by JUCE's private data.
        auto* chunk = processor->getChildByName ("vst3") != nullptr
            ? processor->getChildByName ("vst3")->getChildByName ("chunk")
            : nullptr;
        if (chunk == nullptr)
            return { nullptr, "no <chunk> in the VST3's processor" };
        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim()))
            return { nullptr, "the VST3 chunk is not base64" };
        const auto bytes = decoded.getMemoryBlock();
        auto state = stateInside (bytes);
        if (state == nullptr || replacement == nullptr)
            return { std::move (state), "the VST3 chunk" };

        // The chunk is a preset file's layout: a header that says where the list of chunks
        // starts, the component's state, the controller's, and the list (an ID, an offset and
        // a size each). The plug-in's state is the component's first bytes.
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*replacement, edited);
        const auto at = stateStart (bytes);
        const auto oldLength = stateLength (bytes, at);
        const auto growth = (juce::int64) edited.getSize() - (juce::int64) oldLength;
        juce::MemoryBlock replaced (bytes.begin(), at);
        replaced.append (edited.getData(), edited.getSize());
        replaced.append (bytes.begin() + at + oldLength, bytes.getSize() - at - oldLength);
        const auto int64At
            = [&replaced] (size_t where) { return juce::ByteOrder::littleEndianInt64 (replaced.begin() + where); };
        const auto putInt64 = [&replaced] (size_t where, juce::int64 value)
        { replaced.copyFrom (&value, (int) where, sizeof (value)); };
        const auto list = (size_t) (int64At (40) + growth);
        putInt64 (40, (juce::int64) list);
        const auto entries = (size_t) juce::ByteOrder::littleEndianInt (replaced.begin() + list + 4);
        for (size_t e = 0; e < entries; ++e)
        {
            const auto entry = list + 8 + e * 20;
            if (juce::String (replaced.begin() + entry, 4) == "Comp")
                putInt64 (entry + 12, int64At (entry + 12) + growth);
            else if ((size_t) int64At (entry + 4) > at)
                putInt64 (entry + 4, int64At (entry + 4) + growth);
        }
        chunk->deleteAllTextElements();
        chunk->addTextElement (juce::Base64::toBase64 (replaced.getData(), replaced.getSize()));

        for (auto* port : processor->getChildByName ("vst3")->getChildWithTagNameIterator ("Port"))
            if (const auto value = vst3Values.find (port->getStringAttribute ("id")); value != vst3Values.end())
                port->setAttribute ("value", value->second);
        for (auto* control : processor->getChildWithTagNameIterator ("Controllable"))
        {
            const auto index = control->getIntAttribute ("parameter", -1);
            const auto* port = processor->getChildByName ("vst3")->getChildElement (index);
            if (port != nullptr && port->hasTagName ("Port"))
                control->setAttribute ("value", port->getStringAttribute ("value"));
        }
        return { std::make_unique<juce::XmlElement> (*replacement),
            sessionFile().replaceWithText (session->toString()) ? "the VST3 chunk" : "" };
    }

    // The LV2 keeps its state in a folder of the session, as Turtle: JUCE's wrapper stores the
    // plug-in's binary state in its own base64 as one string property.
    const auto* lv2 = processor->getChildByName ("lv2");
    const auto ttl = folder.getChildFile ("plugins")
                         .getChildFile (processor->getStringAttribute ("id"))
                         .getChildFile (lv2 == nullptr ? juce::String() : lv2->getStringAttribute ("state-dir"))
                         .getChildFile ("state.ttl");
    const auto text = ttl.loadFileAsString();
    const auto key = text.indexOf ("StateString>");
    const auto open = text.indexOfChar (key, '"');
    const auto close = text.indexOfChar (open + 1, '"');
    if (key < 0 || open < 0 || close < 0)
        return { nullptr, "no state string in " + ttl.getFullPathName() };
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (text.substring (open + 1, close)))
        return { nullptr, "the LV2 state string is not JUCE's base64" };
    auto state = stateInside (bytes);
    if (state == nullptr || replacement == nullptr)
        return { std::move (state), ttl.getFullPathName() };

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*replacement, edited);
    const auto written
        = ttl.replaceWithText (text.substring (0, open + 1) + edited.toBase64Encoding() + text.substring (close));
    return { std::make_unique<juce::XmlElement> (*replacement), written ? ttl.getFullPathName() : "" };
}

/** A parameter's value in a state, by its ID ("space", "decay"), or NaN when it is missing. */
inline double stateValue (const juce::XmlElement& state, const char* id)
{
    for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");
    return std::numeric_limits<double>::quiet_NaN();
}
} // namespace ardour
