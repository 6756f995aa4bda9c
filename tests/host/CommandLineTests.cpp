// The command-line host run as a user runs it: wrong input is refused with a clear message and a
// non-zero exit before anything is written; what can be mended is mended with a warning.

#include "hosting/PluginHost.h"
#include "presets/UserPresets.h"
#include "support/AudioFiles.h"
#include "support/CommandLine.h"
#include "support/Presets.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using test::runHost;

/** A folder with a short dry file, a state the plug-in wrote, and files that are not states. */
class CommandLine : public testing::Test
{
protected:
    // GoogleTest runs this once for each suite built on the fixture, so the refusals, the headers
    // and the help requests each start with a fresh folder. The order matters: dry.wav has to
    // exist before makeHeaderCases edits copies of it and before the host renders it.
    static void SetUpTestSuite()
    {
        // TemporaryFile only picks an unused name; the folder itself is made at that path by the
        // next call.
        folder = std::make_unique<juce::TemporaryFile>();
        folder->getFile().createDirectory();
        auto dry = test::silence (2, 4800);
        dry.setSample (0, 100, 0.5f);
        juce::String error;
        ASSERT_TRUE (hosting::writeWav (file ("dry.wav"), dry, 48000.0, error)) << error;
        file ("random.bin").replaceWithText ("VC2!\x12\x34 not a state at all");
        makeHeaderCases();
        // One run with default settings gives both made.wav, the reference other renders are
        // compared with, and good.state, the state behind that very render.
        const auto made = runHost (
            { "render", path ("dry.wav"), path ("made.wav"), "--no-tail", "--state-out", path ("good.state") });
        ASSERT_EQ (made.exitCode, 0) << made.output;
    }

    // The folder still holds files, and TemporaryFile's own clean-up does not empty a directory,
    // hence the recursive delete.
    static void TearDownTestSuite() { folder->getFile().deleteRecursively(); }

    /** Inputs whose header says more than the file holds, or gives a rate: "dry.wav" (4800
        frames) and one second of noise as FLAC, edited. */
    static void makeHeaderCases()
    {
        using test::chunkAt;
        const auto wav = [] (const char* name, std::function<void (juce::MemoryBlock&)> edit)
        { test::editedCopy (file ("dry.wav"), file (name), edit); };
        // In a WAV chunk the size follows the four-letter name, so it sits 4 bytes in. A frame
        // here takes 8 bytes, so 4294967295 bytes read as 536870911 whole frames, the number the
        // warning must give.
        wav ("ones.wav", [] (auto& b) { test::putLittleEndian32 (b, chunkAt (b, "data") + 4, 0xffffffffu); });
        // The 4800 frames take 38400 bytes; the header now claims 76800, which is 9600 frames.
        wav ("twice.wav",
            [] (auto& b) { test::putLittleEndian32 (b, chunkAt (b, "data") + 4, 2 * test::wavDataBytes (b)); });
        // 8000 and 384000 are the ends of the accepted range, and the other two lie outside it.
        // The rate is 12 bytes into the "fmt " chunk, after its name, its size, the format tag and
        // the channel count. The name's temporary string lives until the call to wav returns, so
        // the raw pointer holds.
        for (const juce::uint32 rate : { 4000u, 8000u, 384000u, 660000000u })
            wav ((juce::String (rate) + ".wav").toRawUTF8(),
                [rate] (auto& b) { test::putLittleEndian32 (b, chunkAt (b, "fmt ") + 12, rate); });

        juce::FlacAudioFormat flac;
        const auto noise = test::writeAudioFile (file ("noise.flac"), flac, test::noise (2, 48000, 3), 48000.0, 16);
        // Only the length in the header changes: the audio is still 48000 frames.
        test::editedCopy (noise, file ("twice.flac"), [] (auto& b) { test::putFlacLength (b, 96000); });
        // The first half of the bytes stays, header included, so the file still promises 48000
        // frames and probably ends inside a block.
        test::editedCopy (noise, file ("cut.flac"), [] (auto& b) { b.setSize (b.getSize() / 2); });
    }

    static juce::File file (const juce::String& name) { return folder->getFile().getChildFile (name); }
    static juce::String path (const juce::String& name) { return file (name).getFullPathName(); }

    /** What the host wrote, every channel; nothing when no reader takes it. */
    static juce::AudioBuffer<float> readBack (const juce::String& name)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        if (reader == nullptr)
            return {};
        // The buffer takes its shape from the file, so a test can check the channel count the host
        // wrote. The empty buffer returned above has no samples, which callers catch with an
        // assertion before measuring.
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // Static because the set-up and tear-down of a suite are static; all tests of a suite share
    // these files, so each writes its output under a name of its own.
    static inline std::unique_ptr<juce::TemporaryFile> folder;
};

struct Refusal : test::Row
{
    std::vector<const char*> options; // after "render dry.wav OUT.wav --no-tail"; "@x" is the folder's file x
    const char* message;
};

// CommandLine is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CommandLineRefuses : public CommandLine, public testing::WithParamInterface<Refusal>
{
};

TEST_P (CommandLineRefuses, WrongInputAndWritesNothing)
{
    const auto& row = GetParam();
    // The row's name keeps the outputs apart, so a file found at the end can only come from this
    // run.
    const auto out = file (juce::String ("refused-") + row.name + ".wav");
    juce::StringArray arguments { "render", path ("dry.wav"), out.getFullPathName(), "--no-tail" };
    // The table is written before the temporary folder has a path, so "@" marks what to resolve
    // here: "@none.wav" becomes the full path of a file that does not exist, while "Space=3" goes
    // through as it is.
    for (juce::String option : row.options)
        arguments.add (option.startsWithChar ('@') ? path (option.substring (1)) : option);

    const auto run = runHost (arguments);
    EXPECT_NE (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (row.message)) << run.output;
    EXPECT_FALSE (out.exists());
}

// Some rows guard against lenient parsing: "2,5" must not pass as 2, and "nan" and "inf" are words
// many number parsers accept. StateIntoAFile asks for a folder below dry.wav, which is a file, so
// the folder cannot be made. The messages are matched as parts of the output, so a row may give
// just the beginning.
INSTANTIATE_TEST_SUITE_P (Table, CommandLineRefuses,
    testing::Values (
        Refusal { "UnknownSpace", { "--set", "Space=Cathedral" }, "Space takes one of Room, Chamber, Hall" },
        Refusal { "SpaceByIndex", { "--set", "Space=3" }, "Space takes one of" },
        Refusal { "UnknownSwitchPosition", { "--set", "Bypass=maybe" }, "Bypass takes one of" },
        Refusal { "Word", { "--set", "Decay=abc" }, "Decay takes a number; not \"abc\"" },
        Refusal { "DecimalComma", { "--set", "Decay=2,5" }, "Decay takes a number" },
        Refusal { "NotANumber", { "--set", "Size=nan" }, "Size takes a number" },
        Refusal { "Infinity", { "--set", "Mix=inf" }, "Mix takes a number" },
        Refusal { "UnknownParameter", { "--set", "Nonsense=1" }, "no parameter named" },
        Refusal { "RandomBytesAsState", { "--state-in", "@random.bin" }, "is not a state of VE Zeveru" },
        Refusal { "AudioAsState", { "--state-in", "@dry.wav" }, "is not a state of VE Zeveru" },
        Refusal { "MissingState", { "--state-in", "@none.state" }, "no such file" },
        Refusal { "MissingRoom", { "--room", "@none.wav" }, "no such file" },
        Refusal { "StateIntoAFile", { "--state-out", "@dry.wav/sub/state.bin" }, "cannot write into" }),
    test::RowName());

/** An input file's header against what the file holds: played as far as the audio goes, with a
    warning, or refused with nothing written. */
struct HeaderCase : test::Row
{
    const char* input;
    int exitCode;
    const char* message;
    // Both are the same where the frame count is known exactly; they differ only for the cut FLAC,
    // whose last whole block depends on how the noise was compressed.
    int fewestFrames, mostFrames; // written with --no-tail; -1: no output file at all
};

class CommandLineHeaders : public CommandLine, public testing::WithParamInterface<HeaderCase>
{
};

TEST_P (CommandLineHeaders, PlayTheFramesThereOrRefuseTheRate)
{
    const auto& row = GetParam();
    const auto out = file (juce::String ("header-") + row.name + ".wav");
    const auto run = runHost ({ "render", path (row.input), out.getFullPathName(), "--no-tail" });
    EXPECT_EQ (run.exitCode, row.exitCode) << run.output;
    EXPECT_TRUE (run.output.contains (row.message)) << run.output;
    // A refused rate must leave no file, so there is nothing to open and the test ends here.
    if (row.fewestFrames < 0)
    {
        EXPECT_FALSE (out.exists());
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
    // An assertion, since the next lines use the reader.
    ASSERT_NE (reader, nullptr);
    EXPECT_GE (reader->lengthInSamples, row.fewestFrames);
    EXPECT_LE (reader->lengthInSamples, row.mostFrames);
}

// Without a tail the output is as long as the audio played, so the frame counts show where reading
// stopped. Noise compresses at a fairly even rate, so half the bytes hold about 24000 frames; two
// blocks of 4096 either way allow 15808 to 32192.
INSTANTIATE_TEST_SUITE_P (Table, CommandLineHeaders,
    testing::Values (
        HeaderCase { "WavDataOfAllOnes", "ones.wav", 0,
            "warning: ones.wav's header promises 536870911 frames; the file holds 4800, which are played", 4800, 4800 },
        HeaderCase { "WavClaimingTwiceItsFrames", "twice.wav", 0,
            "twice.wav's header promises 9600 frames; the file holds 4800, which are played", 4800, 4800 },
        HeaderCase { "RateOf660MHz", "660000000.wav", 1,
            "the plug-in plays files at 8 to 384 kHz; this one is at 660000000 Hz", -1, -1 },
        HeaderCase {
            "RateOf4kHz", "4000.wav", 1, "the plug-in plays files at 8 to 384 kHz; this one is at 4000 Hz", -1, -1 },
        HeaderCase { "RateOf8kHz", "8000.wav", 0, "wrote", 4800, 4800 },
        HeaderCase { "RateOf384kHz", "384000.wav", 0, "wrote", 4800, 4800 },
        HeaderCase { "Flac", "noise.flac", 0, "wrote", 48000, 48000 },
        HeaderCase { "FlacClaimingTwiceItsFrames", "twice.flac", 0,
            "twice.flac's header promises 96000 frames; the file holds 48000, which are played", 48000, 48000 },
        // The whole blocks before the cut are played; an encoder's blocks are at most 4096 frames.
        HeaderCase { "FlacCutInHalf", "cut.flac", 0, "cut.flac's header promises 48000 frames; the file holds",
            24000 - 8192, 24000 + 8192 }),
    test::RowName());

TEST_F (CommandLine, MissingInputSaysSo)
{
    const auto run = runHost ({ "render", path ("absent.wav"), path ("x.wav") });
    EXPECT_NE (run.exitCode, 0);
    // The whole path is expected in the message, not just the file's name.
    EXPECT_TRUE (run.output.contains ("no such file: " + path ("absent.wav"))) << run.output;
}

TEST_F (CommandLine, ChoicesMatchInAnyCase)
{
    for (const char* written : { "Hall", "hall", "HALL" })
    {
        const auto run = runHost ({ "render", path ("dry.wav"), path (juce::String ("case-") + written + ".wav"),
            "--no-tail", "--set", juce::String ("Space=") + written });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    EXPECT_TRUE (file ("case-hall.wav").hasIdenticalContentTo (file ("case-Hall.wav")));
    EXPECT_TRUE (file ("case-HALL.wav").hasIdenticalContentTo (file ("case-Hall.wav")));
    // Without this the two comparisons above would also pass if the host ignored the option and
    // rendered the default each time.
    EXPECT_FALSE (file ("case-Hall.wav").hasIdenticalContentTo (file ("made.wav"))) << "Hall is not the default Room";

    // The choice contains a space and is given in lower case, as a single argument. No room is
    // loaded, and the run must still succeed.
    const auto roomFile = runHost (
        { "render", path ("dry.wav"), path ("case-room-file.wav"), "--no-tail", "--set", "Space=room file" });
    EXPECT_EQ (roomFile.exitCode, 0) << roomFile.output;
}

TEST_F (CommandLine, PresetsAreListedAndLoadedByNameInAnyCase)
{
    // On Linux this variable moves the user's data folder, so the host lists the presets made here
    // and not those of whoever runs the tests.
    const juce::StringArray data { "XDG_DATA_HOME=" + path ("data") };
    const room::UserPresets user (file ("data").getChildFile ("Tessaly/VE Zeveru/Presets"));
    // A copy of a factory preset under another name: rendering "MY HALL" must then give the same
    // file as "Cathedral", which shows that the user preset was really loaded.
    auto mine = test::factoryPreset ("Cathedral");
    mine.name = "My Hall";
    juce::String error;
    ASSERT_TRUE (user.save (mine, false, error)) << error;
    // Cut off inside a tag, so it cannot be parsed. The listing must name it and still succeed
    // with the other presets.
    user.folder().getChildFile ("broken.xml").replaceWithText ("<STATE presetName=");

    const auto listed = runHost ({ "presets" }, data);
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    // The line breaks pin the end of each name, so a longer name starting with "Cathedral" would
    // not match.
    for (const char* line : { "Drums: Tight Drum Room\n", "Spaces: Cathedral\n", "Special: Ghost Space\n",
             "User: My Hall\n", "broken.xml: not a preset of VE Zeveru" })
        EXPECT_TRUE (listed.output.contains (line)) << line << " in\n" << listed.output;

    for (const char* name : { "Cathedral", "cathedral", "MY HALL" })
    {
        const auto run = runHost ({ "render", path ("dry.wav"), path (juce::String ("preset-") + name + ".wav"),
                                      "--no-tail", "--preset", name },
            data);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    EXPECT_TRUE (file ("preset-cathedral.wav").hasIdenticalContentTo (file ("preset-Cathedral.wav")));
    EXPECT_TRUE (file ("preset-MY HALL.wav").hasIdenticalContentTo (file ("preset-Cathedral.wav")));
    EXPECT_FALSE (file ("preset-Cathedral.wav").hasIdenticalContentTo (file ("made.wav")));

    // An unknown name is refused, and the known presets are listed to choose from.
    const auto unknown = runHost ({ "render", path ("dry.wav"), path ("none.wav"), "--preset", "Nowhere" }, data);
    EXPECT_NE (unknown.exitCode, 0);
    EXPECT_TRUE (unknown.output.contains ("no preset named \"Nowhere\"")) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("Plates: Dark Plate")) << unknown.output;
    EXPECT_FALSE (file ("none.wav").exists());
}

// Unlike a word or an infinity, a number beyond the range is usable: 99 lies above the top of 10,
// so the render goes ahead at 10 and says so.
TEST_F (CommandLine, AValueOutOfRangeIsClampedWithAWarning)
{
    const auto run = runHost ({ "render", path ("dry.wav"), path ("clamped.wav"), "--no-tail", "--set", "Decay=99" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: Decay goes from 0.20 to 10.00 s: 99 is played as 10")) << run.output;
}

TEST_F (CommandLine, StateWrittenByStateOutIsReadByStateIn)
{
    const auto run = runHost (
        { "render", path ("dry.wav"), path ("from-state.wav"), "--no-tail", "--state-in", path ("good.state") });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // good.state was saved by the run that rendered made.wav from the same input, so playing with
    // it must give the same bytes.
    EXPECT_TRUE (file ("from-state.wav").hasIdenticalContentTo (file ("made.wav")));
}

TEST_F (CommandLine, ARoomRenderIsTheSameEveryTimeAndEachClickRingsUntilTheNext)
{
    // A 6 s room and a click every 4 s: every click's reverb is still there when the next comes,
    // and two renders are the same to the bit.
    constexpr double rate = 48000.0;
    const auto room = test::decayingNoise ((int) (6 * rate), 6);
    auto clicks = test::silence (1, (int) (16 * rate));
    // The clicks fall at 0, 4, 8 and 12 s, so the last also has 4 s to ring before the file ends
    // at 16 s.
    for (int k = 0; k < 4; ++k)
        clicks.setSample (0, (int) (4 * k * rate), 0.9f);
    juce::String error;
    ASSERT_TRUE (hosting::writeWav (file ("room6.wav"), room, rate, error)) << error;
    ASSERT_TRUE (hosting::writeWav (file ("clicks.wav"), clicks, rate, error)) << error;

    for (const char* out : { "clicks-1.wav", "clicks-2.wav" })
    {
        const auto run = runHost ({ "render", path ("clicks.wav"), path (out), "--room", path ("room6.wav"), "--set",
            "Mix=100", "--no-tail" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    EXPECT_TRUE (file ("clicks-1.wav").hasIdenticalContentTo (file ("clicks-2.wav")));

    const auto wet = readBack ("clicks-1.wav");
    ASSERT_GT (wet.getNumSamples(), 0);
    // RMS level of the first channel between two times in seconds. The floor of -200 dB gives
    // silence a finite level that can be compared.
    const auto levelDb = [&] (double from, double to)
    {
        return juce::Decibels::gainToDecibels (
            wet.getRMSLevel (0, (int) (from * rate), (int) ((to - from) * rate)), -200.0f);
    };
    for (int k = 0; k < 4; ++k)
    {
        const double click = 4.0 * k;
        // This has to come first: if the output were silent, both windows would read -200 dB and
        // the comparison below would pass, as -200 is above -250.
        ASSERT_GT (levelDb (click + 0.05, click + 0.45), -90.0) << "click " << k << " sounds in the room";
        // From the middle of one window to the middle of the other, 0.25 s to 3.7 s, a fall of 10
        // dB a second makes 34.5 dB, so the limit of 50 leaves about 15 dB to spare. For the last
        // click the late window ends at 15.9 s, still inside the file.
        EXPECT_GT (levelDb (click + 3.5, click + 3.9), levelDb (click + 0.05, click + 0.45) - 50.0)
            << "click " << k << ": -60 dB over 6 s is -37 dB at 3.7 s";
    }
}

TEST_F (CommandLine, AStereoRoomPlaysWideAndTheHostSaysHowItReadIt)
{
    // The same signal on both sides: a room folded to one would play it the same on both.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> room (2, (int) rate);
    // The changing second argument, 30 and then 31, gives each side its own noise; with equal
    // responses the sides could not be told apart in the output.
    for (int ch = 0; ch < 2; ++ch)
        room.copyFrom (ch, 0, test::decayingNoise ((int) rate, 30 + ch), 0, 0, (int) rate);
    auto input = test::silence (2, (int) (2 * rate));
    // Both calls take the same arguments, so both sides get the same 0.1 s of noise, and the
    // silence after it leaves time for the room to ring out.
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, 0, test::noise (1, 4800, 3), 0, 0, 4800);
    juce::String error;
    ASSERT_TRUE (hosting::writeWav (file ("wide.wav"), room, rate, error)) << error;
    ASSERT_TRUE (hosting::writeWav (file ("same.wav"), input, rate, error)) << error;

    const auto run = runHost ({ "render", path ("same.wav"), path ("wide-out.wav"), "--room", path ("wide.wav"),
        "--set", "Mix=100", "--no-tail" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("room wide.wav: stereo: left to left, right to right\n")) << run.output;

    auto wet = readBack ("wide-out.wav");
    ASSERT_EQ (wet.getNumChannels(), 2);
    // These buffers point into the samples of wet and copy nothing, so wet has to outlive them.
    const juce::AudioBuffer<float> left (wet.getArrayOfWritePointers(), 1, wet.getNumSamples()),
        right (wet.getArrayOfWritePointers() + 1, 1, wet.getNumSamples());
    // A room folded to one would make the two sides equal and this difference far lower, so the
    // check fails if either response is dropped or shared.
    EXPECT_GT (test::differenceDb (left, right), -10.0f) << "left and right play their own responses";
}

struct HelpRequest : test::Row
{
    const char* written;
};

class CommandLineHelp : public CommandLine, public testing::WithParamInterface<HelpRequest>
{
};

// Help is asked for with no command and no files, and unlike a mistake in the arguments it ends
// with exit code 0.
TEST_P (CommandLineHelp, PrintsTheUsageAndSucceeds)
{
    const auto run = runHost ({ GetParam().written });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("usage:")) << run.output;
}

INSTANTIATE_TEST_SUITE_P (EveryWay, CommandLineHelp,
    testing::Values (
        HelpRequest { "LongOption", "--help" }, HelpRequest { "ShortOption", "-h" }, HelpRequest { "Word", "help" }),
    test::RowName());
} // namespace
