// zeveru-host: a command-line VST3 host for batch processing and for testing the plug-in as a
// host sees it. It knows the plug-in only through its VST3 bundle.

#include "DemoSignal.h"
#include "hosting/PluginHost.h"
#include "presets/UserPresets.h"

#include <iostream>

namespace
{
// Turns a command line into one of four commands: describing the plug-in, rendering a file through
// it, listing presets, or writing test audio. main gathers the words, parse sorts them into an
// Arguments value, and the first positional word picks the function that receives it. Those
// functions do their plug-in and audio work through the hosting functions and return the exit
// status, 0 or the 1 that fail gives. In render the order of steps matters, because state, preset,
// room and single settings are laid over one another.
constexpr const char* usage = R"(usage:
  zeveru-host info   [--plugin BUNDLE]
  zeveru-host render INPUT OUTPUT.wav [--plugin BUNDLE] [--set NAME=VALUE]... [--block N]
                     [--no-tail] [--state-in FILE] [--state-out FILE] [--preset NAME] [--room FILE]
  zeveru-host presets
  zeveru-host demo   OUTPUT.wav [ROOM.wav]
  zeveru-host --help

  info    prints the plug-in's identity, buses, tail, latency and parameters
  render  plays a WAV, AIFF or FLAC file through the plug-in into a 32-bit float WAV at the
          file's rate, with the plug-in's tail appended. NAME is a parameter's name as a host
          shows it and VALUE its plain value: --set Decay=2.5 --set Space=Hall (choices in
          any case; a number out of range is brought into it, with a warning)
          --state-in restores a saved state before the --set values; --state-out saves the
          state after the render. --room plays through a room (an impulse response, WAV,
          AIFF or FLAC): it selects "Room file" and sets Decay to the room's length, before
          the --set values. --preset loads a factory or user preset by name (in any
          case) after --state-in, before --room and the --set values
  presets lists the factory presets by category and the user's own, with their folder
  demo    writes a short dry test signal (clicks, a tone burst, noise, a chord), and a
          small synthetic room to play it through where ROOM.wav is given

  BUNDLE defaults to the bundle this host was built with, else ~/.vst3/VE Zeveru.vst3
)";

// The length, in seconds of samples to render, from which render shows progress. At 48000 Hz that
// is 1,440,000 samples.
constexpr double longFileSeconds = 30.0;

juce::File defaultBundle()
{
    // The path is fixed at compile time. A VST3 bundle is a folder, hence the test for a
    // directory; where that folder is absent, the per-user path is returned without a check, and a
    // bad path shows up when the bundle is loaded.
    const juce::File built (ZEVERU_DEFAULT_BUNDLE);
    if (built.isDirectory())
        return built;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/VE Zeveru.vst3");
}

// Returns the exit status as well as printing, so a command can end with "return fail (...)".
// Messages go to stderr, which keeps stdout for results.
int fail (const juce::String& message)
{
    std::cerr << "zeveru-host: " << message << "\n";
    return 1;
}

// A relative path is taken from the working directory, while an absolute one comes back as it is,
// since getChildFile accepts both. juce::File's own constructor expects an absolute path.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The command line after parsing. The other fields may be used only when error is empty, which
// main checks before it picks a command.
struct Arguments
{
    // Words that are neither options nor their values. The command itself is element 0, so its
    // first file is element 1.
    juce::StringArray positional;
    // NAME=VALUE texts in the order given. They are applied in that order, so after Decay=2 and
    // Decay=3 the parameter ends at 3.
    juce::StringArray settings;
    juce::File bundle = defaultBundle();
    // A default-constructed File means the option was not given.
    juce::File stateIn, stateOut, roomFile;
    juce::String preset;
    int blockSize = 512;
    bool tail = true;
    juce::String error;
};

// Options may stand before or after the command and its files. An error does not stop the loop; it
// is kept in the result for main to report.
Arguments parse (const juce::StringArray& args)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the word after the option and moves i onto it, so the loop does not read it again
        // as a positional word. For "--block 256 in.wav" it returns 256 and the loop goes on at
        // in.wav. The next word is taken whatever it looks like, even if it starts with dashes.
        const auto value = [&]() -> juce::String
        {
            if (i + 1 >= args.size())
            {
                parsed.error = arg + " needs a value";
                return {};
            }
            return args[++i];
        };

        if (arg == "--plugin")
            parsed.bundle = fileArgument (value());
        else if (arg == "--set")
            parsed.settings.add (value());
        else if (arg == "--block")
            parsed.blockSize = value().getIntValue();
        else if (arg == "--no-tail")
            parsed.tail = false;
        else if (arg == "--state-in")
            parsed.stateIn = fileArgument (value());
        else if (arg == "--state-out")
            parsed.stateOut = fileArgument (value());
        else if (arg == "--room")
            parsed.roomFile = fileArgument (value());
        else if (arg == "--preset")
            parsed.preset = value();
        else if (arg.startsWith ("--"))
            parsed.error = "unknown option " + arg;
        else
            parsed.positional.add (arg);
    }

    // getIntValue gives 0 for text that is not a number, so "--block abc" is refused here too.
    if (parsed.blockSize < 1 || parsed.blockSize > (1 << 20))
        parsed.error = "--block takes a size from 1 to 1048576";
    return parsed;
}

int info (const Arguments& args)
{
    juce::String error;
    auto loaded = hosting::load (args.bundle, 48000.0, 512, error);
    if (! loaded)
        return fail (error);

    std::cout << hosting::describe (*loaded) << std::flush;
    return 0;
}

/** Every preset by name: the factory's by category, then the user's. */
juce::StringArray presetLines (const room::UserPresets::Listing& user)
{
    juce::StringArray lines;
    for (const auto& preset : room::factoryPresets)
        lines.add (juce::String (room::categoryName (preset.category)) + ": " + preset.name);
    for (const auto& name : user.names)
        lines.add ("User: " + name);
    return lines;
}

int presets (const Arguments&)
{
    const room::UserPresets user;
    const auto listing = user.list();
    for (const auto& skipped : listing.skipped)
        std::cerr << "zeveru-host: warning: " << skipped << "\n";
    std::cout << presetLines (listing).joinIntoString ("\n") << "\n"
              << "user presets: " << user.folder().getFullPathName() << "\n";
    return 0;
}

/** A factory or user preset by its name in any case; factory names first. */
std::optional<room::Preset> findPreset (const juce::String& name, juce::String& error)
{
    // Factory presets are searched first, so a user preset whose name differs from a factory one
    // only in case cannot be reached by name.
    for (const auto& preset : room::factoryPresets)
        if (name.equalsIgnoreCase (preset.name))
            return room::presetOf (preset);
    const room::UserPresets user;
    const auto listing = user.list();
    // The match ignores case, but the preset is loaded by the name as listed, not as typed.
    for (const auto& userName : listing.names)
        if (name.equalsIgnoreCase (userName))
            return user.load (userName, error);
    error = "no preset named \"" + name + "\"; the presets are:\n  " + presetLines (listing).joinIntoString ("\n  ");
    return std::nullopt;
}

/** An output file can be written: its folder exists or can be made, and it is not a folder. */
bool prepareOutput (const juce::File& file, juce::String& error)
{
    // The result is read from error, so the caller must pass an empty string. A missing folder is
    // created here, before anything is rendered.
    const auto folder = file.getParentDirectory();
    if (file.isDirectory())
        error = file.getFullPathName() + " is a folder";
    else if (! folder.createDirectory() || ! folder.hasWriteAccess())
        error = "cannot write into " + folder.getFullPathName();
    return error.isEmpty();
}

int render (const Arguments& args)
{
    // The count includes the command word: render, input, output.
    if (args.positional.size() != 3)
        return fail ("render takes an input file and an output file");

    // Everything the user gave is checked before a sample is rendered, so a refusal writes nothing.
    const auto input = fileArgument (args.positional[1]);
    const auto output = fileArgument (args.positional[2]);
    for (const auto& given : { input, args.stateIn, args.roomFile })
        if (given != juce::File() && ! given.existsAsFile())
            return fail ("no such file: " + given.getFullPathName());

    juce::String error;
    auto loaded = hosting::load (args.bundle, 48000.0, args.blockSize, error);
    if (! loaded)
        return fail (error);
    // The instance belongs to loaded, which must stay alive for as long as this reference is used.
    auto& plugin = *loaded->instance;

    if (args.stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! args.stateIn.loadFileAsData (state))
            return fail ("cannot read the state file " + args.stateIn.getFullPathName());
        // Checked beforehand because setStateInformation returns nothing, so a foreign file could
        // not be reported afterwards.
        if (! hosting::isPluginState (state))
            return fail (args.stateIn.getFullPathName() + " is not a state of " + loaded->description.name
                + " (--state-out writes one)");
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    if (args.preset.isNotEmpty())
    {
        const auto preset = findPreset (args.preset, error);
        if (! preset)
            return fail (error);
        if (! hosting::loadPreset (plugin, *preset))
            return fail ("cannot load a preset into " + loaded->description.name);
    }

    // Comes after the state and preset, whose "Space" and "Decay" it replaces, and before the
    // settings, so "--room r.wav --set Decay=2.5" plays the room with Decay at 2.5.
    if (args.roomFile != juce::File())
    {
        juce::String reading;
        if (! hosting::loadRoom (plugin, args.roomFile, error, &reading))
            return fail (error);
        std::cout << "room " << args.roomFile.getFileName() << ": " << reading << "\n";
    }

    for (const auto& setting : args.settings)
    {
        if (! setting.contains ("="))
            return fail ("--set takes NAME=VALUE, not " + setting);
        juce::String warning;
        // Splits at the first equals sign, so a value may itself contain one: "Decay=2.5" gives
        // "Decay" and "2.5".
        if (! hosting::setParameter (plugin, setting.upToFirstOccurrenceOf ("=", false, false),
                setting.fromFirstOccurrenceOf ("=", false, false), error, &warning))
            return fail (error);
        if (warning.isNotEmpty())
            std::cerr << "zeveru-host: warning: " << warning << "\n";
    }

    if (! prepareOutput (output, error) || (args.stateOut != juce::File() && ! prepareOutput (args.stateOut, error)))
        return fail (error);

    hosting::RenderOptions options;
    options.blockSize = args.blockSize;
    options.appendTail = args.tail;
    // The lambda is mutable because it remembers the last tenth printed between calls; starting at
    // -1 lets 0 % appear. With 720,000 of 1,440,000 samples done, tenth is 5 and "50 %" is printed
    // once. The early return for short files also keeps a total of 0 away from the division.
    options.progress = [lastTenth = -1] (juce::int64 done, juce::int64 total, double sampleRate) mutable
    {
        // Only long files get a progress line, in steps of ten per cent.
        if ((double) total < longFileSeconds * sampleRate)
            return;

        const auto tenth = (int) (10 * done / total);
        if (tenth != lastTenth)
        {
            lastTenth = tenth;
            // The carriage return rewrites the same terminal line; the line break comes only when
            // done reaches total.
            std::cerr << "\rrendering " << tenth * 10 << " %" << (done == total ? "\n" : "") << std::flush;
        }
    };

    options.warning = [] (const juce::String& warning) { std::cerr << "zeveru-host: warning: " << warning << "\n"; };

    if (! hosting::render (plugin, input, output, options, error))
        return fail (error);

    // Taken after the render, so it holds the preset, room and settings applied above. If this
    // write fails, the command returns 1 although the WAV is already there.
    if (args.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        if (! args.stateOut.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write the state file " + args.stateOut.getFullPathName());
    }

    std::cout << "wrote " << output.getFullPathName() << "\n";
    return 0;
}

int demo (const Arguments& args)
{
    // Counts the command word too, so 2 means no room file was asked for.
    if (args.positional.size() < 2 || args.positional.size() > 3)
        return fail ("demo takes an output file and, optionally, a room file");

    juce::String error;
    const auto output = fileArgument (args.positional[1]);
    if (! hosting::writeWav (output, makeDemoSignal (48000.0), 48000.0, error))
        return fail (error);
    std::cout << "wrote " << output.getFullPathName() << "\n";

    if (args.positional.size() == 3)
    {
        const auto roomOutput = fileArgument (args.positional[2]);
        if (! hosting::writeWav (roomOutput, makeDemoRoom (48000.0), 48000.0, error))
            return fail (error);
        std::cout << "wrote " << roomOutput.getFullPathName() << "\n";
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Must live until main returns: it keeps JUCE's message system up while commands create and
    // destroy plug-in instances.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray argList;
    for (int i = 1; i < argc; ++i)
        argList.add (juce::CharPointer_UTF8 (argv[i]));

    // The two dashed forms are recognised anywhere, so "render --help" prints the usage, but plain
    // "help" counts only as the first word and can still be a file name later.
    if (argList.isEmpty() || argList.contains ("--help") || argList.contains ("-h") || argList[0] == "help")
    {
        std::cout << usage;
        return 0;
    }

    const auto args = parse (argList);
    if (args.error.isNotEmpty())
        return fail (args.error + "\n\n" + usage);

    // Indexing a StringArray out of range gives an empty string, so a line with options alone
    // reaches the "no command given" message below.
    const auto command = args.positional[0];
    if (command == "info")
        return info (args);
    if (command == "render")
        return render (args);
    if (command == "demo")
        return demo (args);
    if (command == "presets")
        return presets (args);

    return fail (
        (command.isEmpty() ? juce::String ("no command given") : "unknown command " + command) + "\n\n" + usage);
}
