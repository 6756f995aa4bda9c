// Presets in the processor: loading one as hands on the controls would, mix lock, the stage and
// the theme left alone, the A/B slots and how a project keeps them, and the user's preset files.

#include "PluginProcessor.h"
#include "presets/UserPresets.h"
#include "support/HostileXml.h"
#include "support/Measure.h"
#include "support/Presets.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using test::sameSettings;

room::Preset factory (std::string_view name)
{
    return test::factoryPreset (name);
}

// Reads the state through current(), the call that also builds a preset for saving, so comparisons
// cover what a preset holds and leave out the gains, Bypass and Freeze. The empty name passed here
// is dropped with the rest of the preset.
room::PresetValues valuesOf (RoomAudioProcessor& p)
{
    return p.presets.current ("").values;
}

float plain (RoomAudioProcessor& p, const char* id)
{
    return test::plainValue (p.parameters, id);
}

/** What a host hears of the parameters: changes and gestures, by parameter index. */
struct HostEar : juce::AudioProcessorListener
{
    // Keyed by parameter index. The counters grow through operator[], which starts an unheard
    // index at zero, so a test can look up a parameter that was never touched and read 0.
    std::map<int, int> changes, begins, ends;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }
};

// Turns an id into the index a host is given in its callbacks, which is the key of HostEar's maps.
int indexOf (RoomAudioProcessor& p, const char* id)
{
    return test::parameter (p.parameters, id).getParameterIndex();
}
} // namespace

TEST (Presets, ChangeTheirValuesButNeitherTheStageNorTheTheme)
{
    RoomAudioProcessor p;
    // The gains and Bypass get values of their own first, so a preset that wrote to them would
    // show as a difference below.
    test::setPlain (p.parameters, ids::inGain, 6.0f);
    test::setPlain (p.parameters, ids::outGain, -3.5f);
    test::setPlain (p.parameters, ids::bypass, 1.0f);
    p.parameters.state.setProperty ("darkMode", true, nullptr);
    // The property was written straight into the state tree, so the theme has to read it from
    // there before isDark() is noted. The later check compares against this noted value, not
    // against an assumed true.
    p.themeState.followTree();
    const bool dark = p.themeState.isDark();

    const auto cathedral = factory ("Cathedral");
    p.presets.apply (cathedral);

    EXPECT_TRUE (sameSettings (valuesOf (p), cathedral.values));
    EXPECT_FLOAT_EQ (plain (p, ids::inGain), 6.0f);
    EXPECT_FLOAT_EQ (plain (p, ids::outGain), -3.5f);
    EXPECT_FLOAT_EQ (plain (p, ids::bypass), 1.0f);
    EXPECT_EQ (p.themeState.isDark(), dark);
    EXPECT_EQ (p.presets.name(), "Cathedral");
    EXPECT_TRUE (p.presets.matches());
}

TEST (Presets, SetWidthSyncAndDuckButLeaveFreezeAsItIs)
{
    // Both states are needed: with Freeze off alone, a preset that switched it off would go
    // unnoticed, and with it on alone, one that switched it on would.
    for (const bool frozen : { false, true })
    {
        // One processor takes both presets in turn, so the second has to undo what the first set.
        // A new processor per preset would already stand at its defaults and hide a value that was
        // left out.
        RoomAudioProcessor p;
        test::setPlain (p.parameters, ids::freeze, frozen ? 1.0f : 0.0f);
        // From a preset that ducks to one that does not: a preset sets its neutral values too.
        for (const char* name : { "Ducked Slapback", "Synced Vocal Hall" })
        {
            const auto preset = factory (name);
            p.presets.apply (preset);
            // Starts at the first value that came after the 1.8.1 set and runs to the end of the
            // list, so a value appended later is covered without a change here.
            for (int i = room::numPresetValuesOf181; i < room::numPresetValues; ++i)
                EXPECT_FLOAT_EQ (plain (p, room::presetIds[(size_t) i]), preset.values[(size_t) i])
                    << name << ": " << room::presetIds[(size_t) i];
            EXPECT_FLOAT_EQ (plain (p, ids::freeze), frozen ? 1.0f : 0.0f) << name;
            EXPECT_TRUE (p.presets.matches()) << "Freeze is not the preset's: " << name;
        }
    }
}

TEST (Presets, MixLockKeepsTheMixAndTheMarkStillMatches)
{
    for (const bool locked : { false, true })
    {
        RoomAudioProcessor p;
        // The lock goes on before the preset is applied, since it decides whether apply() may
        // write Mix.
        p.presets.setMixLocked (locked);
        test::setPlain (p.parameters, ids::mix, 100.0f);
        const auto plate = factory ("Vocal Plate");
        p.presets.apply (plate);

        // Locked, Mix stays at the 100 set by hand; unlocked, it takes the plate's own value. The
        // preset counts as matching either way, so the comparison has to pass over Mix while the
        // lock is on.
        EXPECT_FLOAT_EQ (plain (p, ids::mix), locked ? 100.0f : plate.values[room::presetMixIndex]) << locked;
        EXPECT_TRUE (p.presets.matches()) << locked;
        // Mix at 50 is an edit when unlocked and no edit when locked, hence the comparison with
        // the flag itself. This relies on Vocal Plate having a Mix other than 50.
        test::setPlain (p.parameters, ids::mix, 50.0f);
        EXPECT_EQ (p.presets.matches(), locked) << "Mix is not the preset's under mix lock";
        // Size is outside the lock, so moving it ends the match in both runs. The name stays,
        // because an edited preset is still the loaded one.
        test::setPlain (p.parameters, ids::size, 51.0f);
        EXPECT_FALSE (p.presets.matches()) << locked;
        EXPECT_EQ (p.presets.name(), "Vocal Plate");
    }
}

// Expects one gesture begin and one end for each preset value that moves and no call at all for
// one that stays put, so a host recording automation gets no events for controls that did not
// change.
TEST (Presets, TheHostHearsEachChangeAsAHandOnTheControl)
{
    RoomAudioProcessor p;
    HostEar ear;
    p.addListener (&ear);
    const auto preset = factory ("Ghost Space");
    p.presets.apply (preset);
    // Removed while both objects are alive: the ear is declared after the processor and is
    // therefore destroyed before it, which would leave the processor with a dangling listener.
    p.removeListener (&ear);

    for (int i = 0; i < room::numPresetValues; ++i)
    {
        const int index = indexOf (p, room::presetIds[(size_t) i]);
        // The processor is new and stands at its defaults, so a value moves exactly when the
        // preset's differs from the default. Applying anything beforehand would make this rule
        // wrong.
        const bool moved = preset.values[(size_t) i] != room::presetParameter (i).defaultValue;
        EXPECT_EQ (ear.begins[index], moved ? 1 : 0) << room::presetIds[(size_t) i];
        EXPECT_EQ (ear.ends[index], moved ? 1 : 0) << room::presetIds[(size_t) i];
        // The number of change calls within a gesture is left open; what counts is that there is
        // at least one for a moved value and none otherwise.
        EXPECT_EQ (ear.changes[index] > 0, moved) << room::presetIds[(size_t) i];
    }
    for (const auto* id : { ids::inGain, ids::outGain, ids::bypass, ids::freeze })
        EXPECT_EQ (ear.changes[indexOf (p, id)], 0) << id;
}

// One switch to make during playback, from one factory preset to another. The first string of each
// row fills the base's name, which labels the printed measurement; the other two are looked up by
// factory() and so must be exact preset names.
struct PresetChange : test::Row
{
    const char* from;
    const char* to;
};

const PresetChange presetChanges[] {
    { "RoomToHall", "Small Studio", "Cathedral" },
    { "HallToPlate", "Lead Vocal Hall", "Vocal Plate" },
    { "ShortToEndless", "Tight Drum Room", "Endless" },
    { "SendEqOffToPost", "Piano Hall", "Underwater" },
};

class PresetWhilePlaying : public testing::TestWithParam<PresetChange>
{
};

// Renders the same tone twice, changing to the new preset once through apply() and once by setting
// each parameter. The two outputs must agree sample for sample, and then one of them is measured
// for a click, which therefore speaks for both.
TEST_P (PresetWhilePlaying, SoundsAsTheSameChangeByHandAndWithoutAClick)
{
    const auto& row = GetParam();
    constexpr double rate = 48000.0;
    constexpr int block = 256, switchBlock = 80;
    const auto from = factory (row.from), to = factory (row.to);

    // Playing a low tone, whose reverb holds almost nothing above 10 kHz: a click would.
    const auto play = [&] (bool byPreset)
    {
        // Each run gets its own processor with the first preset in place before prepareToPlay(),
        // so both begin from the same state and no reverb tail carries over from one run to the
        // other.
        RoomAudioProcessor p;
        p.presets.apply (from);
        p.prepareToPlay (rate, block);
        juce::AudioBuffer<float> audio (2, block * 400);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (
                    ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));
        juce::MidiBuffer midi;
        // 400 blocks of 256 samples, about 2.1 s at 48 kHz. The change comes before block 80, at
        // sample 20480 or about 0.43 s, when the reverb is already sounding.
        for (int b = 0; b * block < audio.getNumSamples(); ++b)
        {
            if (b == switchBlock)
            {
                if (byPreset)
                    p.presets.apply (to);
                else
                    for (int i = 0; i < room::numPresetValues; ++i)
                        test::setPlain (p.parameters, room::presetIds[(size_t) i], to.values[(size_t) i]);
            }
            // The view points into the whole buffer and copies nothing, so processBlock() replaces
            // the dry tone with the output in place and audio ends up holding the full render.
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, b * block, block);
            p.processBlock (view, midi);
        }
        return audio;
    };

    const auto byPreset = play (true);
    EXPECT_TRUE (test::sameSamples (play (false), byPreset));
    ASSERT_TRUE (test::allFinite (byPreset));

    // A click is broadband: in no 5 ms window after the change may the output above 10 kHz come
    // within 45 dB of the whole output (a step of a thirtieth of full scale would).
    const std::vector<float> left (byPreset.getReadPointer (0), byPreset.getReadPointer (0) + byPreset.getNumSamples());
    // Keeps just the part of the output between 10 and 20 kHz, where the 110 Hz tone leaves almost
    // nothing and a sudden step would show.
    const auto highs = measure::band (left, 10000.0f, 20000.0f, rate);
    const auto windowDb = [] (const std::vector<float>& x, int start)
    {
        // The tiny start value keeps log10 away from zero. A window silent in both signals comes
        // out as -200 dB minus -200 dB, so 0 dB, and fails the limit: a processor that went quiet
        // cannot pass.
        double e = 1e-20;
        for (int i = start; i < start + 240; ++i)
            e += (double) x[(size_t) i] * x[(size_t) i];
        return 10.0 * std::log10 (e);
    };
    // Starts below any difference the windows can give, so the first window replaces it.
    double closest = -400;
    // Windows of 240 samples, 5 ms at 48 kHz, laid end to end from the change over the next 80
    // blocks. 80 * 256 = 20480 samples hold 85 whole windows; the condition drops the incomplete
    // one at the end.
    for (int start = switchBlock * block; start + 240 <= (switchBlock + 80) * block; start += 240)
        closest = std::max (closest, windowDb (highs, start) - windowDb (left, start));
    std::cout << row.name << ": highs at most " << closest << " dB under the output\n";
    EXPECT_LT (closest, -45.0);
}

INSTANTIATE_TEST_SUITE_P (Changes, PresetWhilePlaying, testing::ValuesIn (presetChanges));

// A host can hand over a preset as a plug-in state. Such a chunk has to go the way of a loaded
// preset, with the mix lock and the input gain respected, and not replace everything as a project
// does.
TEST (Presets, AStateMarkedAsAPresetChangesOnlyWhatAPresetChanges)
{
    RoomAudioProcessor p;
    test::setPlain (p.parameters, ids::inGain, -4.0f);
    test::setPlain (p.parameters, ids::mix, 100.0f);
    p.presets.setMixLocked (true);
    test::restoreState (p, room::presetChunk (factory ("Concert Hall")));

    auto expected = factory ("Concert Hall").values;
    // Mix was locked at 100 before the restore, so that value stands in for Concert Hall's own in
    // the expected settings.
    expected[room::presetMixIndex] = 100.0f;
    EXPECT_TRUE (sameSettings (valuesOf (p), expected));
    EXPECT_FLOAT_EQ (plain (p, ids::inGain), -4.0f);
    EXPECT_TRUE (p.presets.mixLocked());
    EXPECT_EQ (p.presets.name(), "Concert Hall");

    // A preset missing a value is no preset: nothing changes.
    auto xml = room::presetToXml (factory ("Endless"));
    // The true deletes the detached element as well, which would otherwise be left to the caller.
    // With Decay gone the chunk still carries its preset mark but is incomplete, and it must be
    // refused as a whole, not applied in part.
    xml->removeChildElement (xml->getChildByAttribute ("id", ids::decay), true);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    test::restoreState (p, chunk);
    EXPECT_TRUE (sameSettings (valuesOf (p), expected));
}

//==============================================================================
TEST (Presets, ANewNameKeepsTheSoundAndItsEditAndANameOfNothingForgetsThePreset)
{
    RoomAudioProcessor p;
    p.presets.setName ("Mine");
    EXPECT_EQ (p.presets.name(), "") << "no preset loaded, nothing to name";

    p.presets.apply (factory ("Cathedral"));
    test::setPlain (p.parameters, ids::decay, 3.0f);
    // Noted after the Decay edit: renaming must neither undo the edit nor take the edited values
    // as the preset's new reference.
    const auto edited = valuesOf (p);
    p.presets.setName ("Stone");
    EXPECT_EQ (p.presets.name(), "Stone");
    EXPECT_FALSE (p.presets.matches()) << "still edited";
    EXPECT_TRUE (sameSettings (valuesOf (p), edited));

    // The state has to carry the preset's original values beside the current ones. Without them a
    // reopened project could not tell that Stone had been edited.
    RoomAudioProcessor q;
    test::restoreState (q, test::savedState (p));
    EXPECT_EQ (q.presets.name(), "Stone");
    EXPECT_FALSE (q.presets.matches());

    // An empty name means that no preset is loaded. The controls keep their positions, but with
    // nothing to compare against there can be no match.
    p.presets.setName ({});
    EXPECT_EQ (p.presets.name(), "");
    EXPECT_FALSE (p.presets.matches());
    EXPECT_TRUE (sameSettings (valuesOf (p), edited));
}

// Follows Size through both slots: A holds 20 and B, set to 80, must each come back on switching.
// The argument of copySlot() gives the direction, true for A to B and false for B to A, whichever
// slot is active.
TEST (AB, SwitchingFlipsBetweenTwoSettingsAndCopyingFillsTheOther)
{
    RoomAudioProcessor p;
    test::setPlain (p.parameters, ids::size, 20.0f);
    p.presets.switchSlot(); // B starts as A was when the instance began
    EXPECT_TRUE (p.presets.slotBActive());
    EXPECT_FLOAT_EQ (plain (p, ids::size), 50.0f);
    test::setPlain (p.parameters, ids::size, 80.0f);
    p.presets.switchSlot();
    EXPECT_FLOAT_EQ (plain (p, ids::size), 20.0f);
    p.presets.switchSlot();
    EXPECT_FLOAT_EQ (plain (p, ids::size), 80.0f);

    p.presets.copySlot (false); // B to A, from the active slot
    p.presets.switchSlot();
    EXPECT_FALSE (p.presets.slotBActive());
    EXPECT_FLOAT_EQ (plain (p, ids::size), 80.0f);

    // Here A is active and is the target, so the copy has to reach the live controls too: Size
    // goes from 10 back to B's 80 without a switch.
    test::setPlain (p.parameters, ids::size, 10.0f);
    p.presets.copySlot (false); // B to A, into the active slot
    EXPECT_FLOAT_EQ (plain (p, ids::size), 80.0f);
    p.presets.copySlot (true); // A to B, from the active slot
    // Edits A after the copy. B must still give 80, which shows that the slots do not follow each
    // other once copied.
    test::setPlain (p.parameters, ids::size, 5.0f);
    p.presets.switchSlot();
    EXPECT_FLOAT_EQ (plain (p, ids::size), 80.0f);
}

// Gives the two slots different settings and different rooms, saves while B is active and restores
// into a second processor, where switching must bring back A with its own room, preset name and
// edited mark.
TEST (AB, AProjectSavedWithBActiveRestoresBothSlotsAndTheirRooms)
{
    const auto roomOf = [] (int seed)
    {
        // The same seed gives the same noise again, so the test can rebuild the first room later
        // for comparison without keeping a copy.
        const auto noise = test::decayingNoise (4800, seed);
        return std::vector<float> (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
    };

    juce::MemoryBlock project;
    {
        RoomAudioProcessor p;
        p.presets.apply (factory ("Cathedral"));
        // Moving Space away from Cathedral's own value is also an edit, which is why slot A is
        // expected to come back as not matching.
        test::setPlain (p.parameters, ids::space, (float) room::roomFileSpace);
        p.setRoom (roomOf (3), 48000.0, "first");
        p.presets.switchSlot();
        p.setRoom (roomOf (4), 48000.0, "second");
        // Set after the switch, so it belongs to B alone; slot A must still show Cathedral's Size
        // after the restore.
        test::setPlain (p.parameters, ids::size, 33.0f);
        p.presets.setMixLocked (true);
        project = test::savedState (p);
    }

    RoomAudioProcessor q;
    test::restoreState (q, project);
    EXPECT_TRUE (q.presets.slotBActive());
    EXPECT_TRUE (q.presets.mixLocked());
    EXPECT_FLOAT_EQ (plain (q, ids::size), 33.0f);
    EXPECT_EQ (q.loadedRoom()->name, "second");

    q.presets.switchSlot();
    auto cathedral = factory ("Cathedral").values;
    // Space is the first of the preset values. It is the one setting of slot A that differs from
    // the factory preset.
    cathedral[0] = (float) room::roomFileSpace;
    EXPECT_TRUE (sameSettings (valuesOf (q), cathedral));
    EXPECT_EQ (q.presets.name(), "Cathedral");
    EXPECT_FALSE (q.presets.matches()) << "Space was moved after the preset";
    ASSERT_NE (q.loadedRoom(), nullptr);
    EXPECT_EQ (q.loadedRoom()->name, "first");
    auto first = roomOf (3);
    // The loaded room is scaled to a peak of 1, so the reference is scaled alike before the two
    // are compared. The projection picks the sample largest in size but returns it with its sign,
    // so the division takes abs() again; a negative peak would otherwise flip the whole response.
    const auto peak = std::ranges::max (first, {}, [] (float x) { return std::abs (x); });
    for (auto& x : first)
        x /= std::abs (peak);
    EXPECT_LT (test::differenceDb (first, q.loadedRoom()->responses.front()), -80.0f); // 16 bits in the project
}

TEST (AB, AProjectFromBeforeTheSlotsLoadsWithBothSlotsEqual)
{
    juce::MemoryBlock project;
    // Stops here if the fixture cannot be read, since an empty block would leave the processor at
    // its defaults and the checks below would say nothing about old projects.
    ASSERT_TRUE (juce::File (ZEVERU_TEST_FIXTURES).getChildFile ("layout2-room.state").loadFileAsData (project));
    RoomAudioProcessor p;
    test::restoreState (p, project);
    const auto values = valuesOf (p);
    const auto room = p.loadedRoom();
    EXPECT_FALSE (p.presets.slotBActive());
    EXPECT_FALSE (p.presets.mixLocked());
    EXPECT_EQ (p.presets.name(), "");

    p.presets.switchSlot();
    EXPECT_TRUE (sameSettings (valuesOf (p), values));
    // Compares the pointers, so both slots must refer to the same loaded room and not to a second
    // copy of it.
    EXPECT_EQ (p.loadedRoom(), room);
}

//==============================================================================
namespace
{
/** A preset folder of its own inside a scratch folder, which must hold nothing else afterwards. */
struct PresetFolder
{
    // The order of these members matters, as each is built from the one before: scratch supplies
    // the path, folder lies inside it and presets works on folder.
    juce::TemporaryFile scratch { "presets" };
    juce::File folder = scratch.getFile().getChildFile ("Presets");
    room::UserPresets presets { folder };

    // Creates the scratch folder but not the preset folder within it, so a test that saves without
    // writing a file first also shows that save() creates its folder.
    PresetFolder() { scratch.getFile().createDirectory(); }
    // Runs before the destructor of scratch, which deletes its path as a single file and could not
    // remove a folder that still has contents.
    ~PresetFolder() { scratch.getFile().deleteRecursively(); }

    void write (const juce::String& fileName, const void* data, size_t size) const
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (fileName);
        size > 0 ? file.replaceWithData (data, size) : file.create(); // JUCE deletes a file replaced by nothing
    }
    void write (const juce::String& fileName, const juce::String& text) const
    {
        // The byte count leaves out the terminating zero, so the file holds the text alone and an
        // empty text gives an empty file.
        write (fileName, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
};
} // namespace

TEST (UserPresets, ASavedPresetLoadsIntoANewInstanceAsItWasSaved)
{
    PresetFolder where;
    room::PresetValues saved {};
    {
        RoomAudioProcessor p;
        p.presets.apply (factory ("Piano Hall"));
        test::setPlain (p.parameters, ids::space, (float) room::roomFileSpace);
        test::setPlain (p.parameters, ids::predelay, 17.5f);
        // Two channels from different seeds at a rate of 44.1 kHz, so a room that came back as
        // mono or with another sample rate would be noticed.
        room::Responses stereo;
        for (int seed : { 5, 6 })
        {
            const auto noise = test::decayingNoise (6000, seed);
            stereo.emplace_back (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
        }
        p.setRoom (std::move (stereo), 44100.0, "Chapel");
        auto preset = p.presets.current ("My Chapel");
        juce::String error;
        ASSERT_TRUE (where.presets.save (preset, false, error)) << error;
        // Taken from the preset that was saved, for comparison with another processor after this
        // one is gone. The file alone links the two.
        saved = preset.values;
    }

    RoomAudioProcessor q;
    test::setPlain (q.parameters, ids::decay, 9.0f); // a room from a preset keeps the preset's Decay
    juce::String error;
    const auto preset = where.presets.load ("My Chapel", error);
    ASSERT_TRUE (preset.has_value()) << error;
    q.presets.apply (*preset);
    EXPECT_TRUE (sameSettings (valuesOf (q), saved));
    EXPECT_EQ (q.presets.name(), "My Chapel");
    const auto room = q.loadedRoom();
    ASSERT_NE (room, nullptr);
    EXPECT_EQ (room->name, "Chapel");
    EXPECT_EQ (room->numChannels(), 2);
    EXPECT_EQ (room->sampleRate, 44100.0);
    EXPECT_EQ (where.presets.list().names, std::vector<juce::String> { "My Chapel" });
}

TEST (UserPresets, APresetAndAMarkOf181PlayTheControlsAddedSinceAtTheirDefaults)
{
    // 1.8.1 wrote eleven values: a preset file of them, and a project marked with one.
    const juce::String eleven = "2 62 2.4 20 55 15 40 35 45 3 1";
    juce::String params;
    const auto words = juce::StringArray::fromTokens (eleven, " ", "");
    // Pairs each word with the preset id at the same position, so 62 becomes Size and 2.4 Decay.
    // This holds as long as new values are appended to presetIds and the first eleven keep their
    // order.
    for (int i = 0; i < words.size(); ++i)
        params << "<PARAM id=\"" << room::presetIds[(size_t) i] << "\" value=\"" << words[i] << "\"/>";

    PresetFolder where;
    where.write ("Old Hall.xml", "<STATE presetName=\"Old Hall\" layout=\"2\">" + params + "</STATE>");
    juce::String error;
    const auto preset = where.presets.load ("Old Hall", error);
    ASSERT_TRUE (preset.has_value()) << error;

    RoomAudioProcessor p;
    // Moves the later controls off their defaults, so they can be back there afterwards only if
    // applying the old preset resets them.
    for (auto [id, value] : { std::pair { ids::width, 30.0f }, { ids::duck, 80.0f }, { ids::predelaySync, 5.0f } })
        test::setPlain (p.parameters, id, value);
    p.presets.apply (*preset);
    for (const char* appended : { ids::width, ids::duck, ids::predelaySync })
        EXPECT_FLOAT_EQ (plain (p, appended), room::findParameter (appended)->defaultValue) << appended;
    EXPECT_FLOAT_EQ (plain (p, ids::decay), 2.4f);

    juce::MemoryBlock project;
    p.getStateInformation (project);
    auto xml = juce::AudioProcessor::getXmlFromBinary (project.getData(), (int) project.getSize());
    ASSERT_NE (xml, nullptr);
    // Replaces the saved mark with the eleven values of an old project. The controls added since
    // stand at their defaults, so the shorter list must be filled up with defaults for the preset
    // to match.
    xml->setAttribute ("loadedPresetValues", eleven);
    juce::AudioProcessor::copyXmlToBinary (*xml, project);
    RoomAudioProcessor reopened;
    test::restoreState (reopened, project);
    EXPECT_EQ (reopened.presets.name(), "Old Hall");
    EXPECT_TRUE (reopened.presets.matches());
}

TEST (UserPresets, SavesRenamesAndDeletesWithinTheirFolderOnly)
{
    PresetFolder where;
    juce::String error;
    auto preset = factory ("Dark Plate");
    // Names that would lead out of the folder or hide the file are still saved, after separators,
    // control characters and leading dots and spaces are taken out: "../Escape" becomes "Escape"
    // and "a/b\c" becomes "abc".
    for (const char* name : { "../Escape", "a/b\\c", "/etc/passwd", "Tab\there", "  .hidden" })
    {
        preset.name = name;
        EXPECT_TRUE (where.presets.save (preset, true, error)) << name << ": " << error;
    }
    // Nothing is left of these after the same clean-up, so there is no file name to save under and
    // the call must fail.
    for (const char* nothingLeft : { " ./ ", ".." })
    {
        preset.name = nothingLeft;
        EXPECT_FALSE (where.presets.save (preset, true, error)) << nothingLeft;
    }

    EXPECT_EQ (
        where.presets.list().names, (std::vector<juce::String> { "abc", "Escape", "etcpasswd", "hidden", "Tabhere" }));
    // The one child is the preset folder itself. A name that had climbed a level would have put a
    // second entry here.
    EXPECT_EQ (where.scratch.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    preset.name = "Escape";
    EXPECT_FALSE (where.presets.save (preset, false, error)) << "an existing preset is replaced only when asked";
    EXPECT_FALSE (where.presets.rename ("abc", "Escape", error));
    EXPECT_TRUE (where.presets.rename ("abc", "Dark and Wide", error)) << error;
    // The rename above moved abc away, so there is no longer a preset of that name to rename.
    EXPECT_FALSE (where.presets.rename ("abc", "Again", error));
    EXPECT_TRUE (where.presets.remove ("hidden", error)) << error;
    // Used as a path, this name leads back to Escape.xml itself. Either outcome passes, a refusal
    // or a reported success, provided the file is not gone after a success; the list below then
    // confirms that Escape is still there.
    EXPECT_FALSE (
        where.presets.remove ("../Presets/Escape", error) && ! where.folder.getChildFile ("Escape.xml").exists());
    EXPECT_EQ (
        where.presets.list().names, (std::vector<juce::String> { "Dark and Wide", "Escape", "etcpasswd", "Tabhere" }));
}

// One unusable file and the moment it is found out: startsAsAPreset is true where the opening tag
// already looks like a preset's and the defect comes later, as in a file that lacks values or
// breaks off.
struct BadFile : test::Row
{
    const char* fileName;
    const char* text;
    bool startsAsAPreset; // listed until a load finds it out
};

const BadFile badFiles[] {
    { "Empty", "empty.xml", "", false },
    { "BinaryJunk", "junk.xml", "\x01\xff\xfe\x80garbage\x00\x13", false },
    { "AnotherPlugInsState", "other.xml",
        "<PLUGINSTATE presetName=\"x\"><PARAM id=\"size\" value=\"3\"/></PLUGINSTATE>", false },
    { "AProjectNotAPreset", "project.xml", "<STATE layout=\"2\"><PARAM id=\"size\" value=\"3\"/></STATE>", false },
    { "AValueMissing", "short.xml", "<STATE presetName=\"Short\" layout=\"2\"><PARAM id=\"size\" value=\"3\"/></STATE>",
        true },
    { "CutShort", "cut.xml", "<STATE presetName=\"Cut\" layout=\"2\"><PARAM id=\"size\" val", true },
    { "AParserTrap", "trap.xml", "<STATE presetName=\"T\"><?x y?>text</STATE>", false },
};

class UserPresetFile : public testing::TestWithParam<BadFile>
{
};

TEST_P (UserPresetFile, IsSkippedWithALineOnceFoundOutAndTheGoodOnesStay)
{
    PresetFolder where;
    const auto& row = GetParam();
    where.write (
        row.fileName, row.text, std::strlen (row.text) + (std::string_view (row.name) == "BinaryJunk" ? 6 : 0));
    auto good = factory ("Wood Chamber");
    good.name = "Good";
    juce::String error;
    ASSERT_TRUE (where.presets.save (good, false, error));
    // Presets are listed by file name without the extension and not by the presetName inside:
    // cut.xml is counted as "cut" although its text says "Cut".
    const auto stem = juce::File (row.fileName).getFileNameWithoutExtension();

    // Listing reads the start of each file only.
    const auto listed = where.presets.list();
    // A file with a sound beginning is listed as a preset and not as skipped; the others are the
    // reverse. Good is in the list in both cases and does not affect this count.
    EXPECT_EQ (std::ranges::count (listed.names, stem), row.startsAsAPreset ? 1 : 0);
    EXPECT_EQ (listed.skipped.size(), row.startsAsAPreset ? 0 : 1);

    EXPECT_FALSE (where.presets.load (stem, error));
    EXPECT_TRUE (error.startsWith (row.fileName)) << error;

    // After the failed load the file must have moved from the names to the skipped lines, each of
    // which begins with the file name so the user can tell which file is meant.
    const auto listing = where.presets.list();
    EXPECT_EQ (listing.names, std::vector<juce::String> { "Good" });
    ASSERT_EQ (listing.skipped.size(), 1);
    EXPECT_TRUE (listing.skipped[0].startsWith (row.fileName)) << listing.skipped[0];

    // Mended, it is listed again.
    auto mended = factory ("Cathedral");
    mended.name = stem;
    // Replacing is allowed here because the bad file still occupies the name. Saving over it must
    // also lift the earlier verdict, or the list would go on skipping a file that is now complete.
    ASSERT_TRUE (where.presets.save (mended, true, error)) << error;
    EXPECT_EQ (where.presets.list().names.size(), 2u);
    EXPECT_TRUE (where.presets.load (stem, error).has_value()) << error;
}

INSTANTIATE_TEST_SUITE_P (BadFiles, UserPresetFile, testing::ValuesIn (badFiles));

namespace
{
class HostileUserPresetFile : public testing::TestWithParam<test::HostileXml>
{
};
} // namespace

// Unlike some rows of badFiles, these files must be caught by the listing itself, before a load is
// tried. Loading by name has to refuse them as well, because it can be asked for a file whatever
// the list said.
TEST_P (HostileUserPresetFile, IsSkippedWithItsLineWhenListedAndRefusedWhenLoaded)
{
    PresetFolder where;
    const auto text = GetParam().text();
    where.write ("Hostile.xml", text.data(), text.size());

    const auto listing = where.presets.list();
    EXPECT_TRUE (listing.names.empty());
    ASSERT_EQ (listing.skipped.size(), 1);
    EXPECT_TRUE (listing.skipped[0].startsWith ("Hostile.xml: ")) << listing.skipped[0];

    juce::String error;
    EXPECT_FALSE (where.presets.load ("Hostile", error));
    EXPECT_TRUE (error.startsWith ("Hostile.xml: ")) << error;
}

INSTANTIATE_TEST_SUITE_P (Files, HostileUserPresetFile, testing::ValuesIn (test::hostileXml), test::RowName());

TEST (UserPresets, AFileOfAFactoryPresetsNameIsListedAsTheUsersOwnAndNeverHidesEither)
{
    PresetFolder where;
    auto mine = factory ("Cathedral");
    // A Mix of 93 marks the user's values, so the load below can be told from one that returned
    // the factory preset of the same name.
    mine.values[room::presetMixIndex] = 93.0f;
    const auto text = room::presetToXml (mine)->toString();
    where.write ("vocal plate.xml", text.toRawUTF8(), text.getNumBytesAsUTF8());

    const auto listing = where.presets.list();
    // The name comes from the file and equals the factory's "Vocal Plate" apart from case, so it
    // is listed with " (user)" added and both remain selectable.
    EXPECT_EQ (listing.names, std::vector<juce::String> { "vocal plate (user)" });
    juce::String error;
    const auto loaded = where.presets.load ("vocal plate (user)", error);
    ASSERT_TRUE (loaded.has_value()) << error;
    EXPECT_EQ (loaded->name, "vocal plate (user)");
    EXPECT_FLOAT_EQ (loaded->values[room::presetMixIndex], 93.0f);

    // Saved again under its listed name, it goes back into its own file.
    auto again = *loaded;
    // The suffix belongs to the listing, not to the file. Saving has to take it off again to find
    // "vocal plate.xml"; otherwise a second file would appear and the count below would be 2.
    ASSERT_TRUE (where.presets.save (again, true, error)) << error;
    EXPECT_EQ (again.name, "vocal plate (user)");
    EXPECT_EQ (where.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (UserPresets, AValidFileRenamedIsThePresetOfItsNewName)
{
    PresetFolder where;
    auto preset = factory ("Cathedral");
    juce::String error;
    ASSERT_TRUE (where.presets.save (preset, false, error));
    // Renamed outside the plug-in, so the text inside still says Cathedral. The file name has to
    // win, both in the list and in the name of the loaded preset.
    ASSERT_TRUE (where.folder.getChildFile ("Cathedral.xml").moveFileTo (where.folder.getChildFile ("Church.xml")));
    where.write ("Notes.txt", "not a preset, and not listed");

    const auto listing = where.presets.list();
    EXPECT_EQ (listing.names, std::vector<juce::String> { "Church" });
    // Notes.txt is passed over without a line, since a skipped line is for an .xml file that
    // proves unusable.
    EXPECT_TRUE (listing.skipped.isEmpty());
    const auto loaded = where.presets.load ("Church", error);
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (loaded->name, "Church");
    EXPECT_TRUE (sameSettings (loaded->values, preset.values));
}
