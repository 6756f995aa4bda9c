// The preset bar as a user meets it: steps and the menu load presets into the processor, the name
// and its mark follow the sound, the user's own presets are saved, renamed and deleted through the
// prompts, and the A/B slots, the copy and mix lock drive the processor.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "presets/UserPresets.h"

#include "support/Children.h"
#include "support/Modal.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/Presets.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Screen.h"

#include <gtest/gtest.h>

namespace
{
using test::childrenOf;

// Position of Decay both in the ID table and in a preset's value array, which the helpers below
// index with it. The assertion stops the build if the table is reordered, since these tests would
// otherwise read and write another setting.
constexpr size_t decayIndex = 2;
static_assert (std::string_view (room::presetIds[decayIndex]) == ids::decay);

/** The user's own presets of these tests, with a Decay no factory preset has. */
struct UsersPreset
{
    const char* name;
    float decaySeconds;
};
// In name order Alpha comes before Zed Room, and the stepping rows rely on that. Neither Decay
// belongs to a factory preset, so reading 3.3 or 4.4 from the processor shows which user's preset
// was loaded.
constexpr UsersPreset alpha { "Alpha", 3.3f }, zed { "Zed Room", 4.4f };

// Looks among the two user's presets first and then in the factory table: "Alpha" gives 3.3, while
// "Cathedral" falls through to its factory value.
float decayOf (const juce::String& presetName)
{
    for (const auto& users : { alpha, zed })
        if (presetName == users.name)
            return users.decaySeconds;
    return test::factoryPreset (presetName.toStdString()).values[decayIndex];
}

// The processor is a member, so it exists before SetUp; the editor is built only there, once the
// preset folder has been redirected. The tests run no message loop: they call the editor's
// timerCallback themselves and finish prompts through answer().
struct PresetBarFixture : testing::Test
{
    void SetUp() override
    {
        // The user's preset folder is one of the test's own, never the user's.
        previousDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        // TemporaryFile only picks an unused path. It is made a directory here, and TearDown has
        // to delete it recursively because the tests fill it with presets.
        dataHome.getFile().createDirectory();
        setenv ("XDG_DATA_HOME", dataHome.getFile().getFullPathName().toRawUTF8(), 1);
        // A fatal failure in SetUp keeps the test body from running, so no test saves or deletes
        // presets if the redirection did not take. TearDown still runs then, with no editor to
        // reset.
        ASSERT_TRUE (room::userPresetFolder().isAChildOf (dataHome.getFile()));

        editor = std::make_unique<RoomAudioProcessorEditor> (processor);
        // The controls are found by type and by their order among the children; at() throws if one
        // is missing. Of the two step buttons the first is previous, the second next. A further
        // TextButton or ToggleButton placed ahead in the bar would be picked up instead of copy or
        // mix lock.
        bar = childrenOf<PresetBar> (*editor).at (0);
        const auto steps = childrenOf<PresetStepButton> (*bar);
        previous = steps.at (0);
        next = steps.at (1);
        name = childrenOf<PresetNameButton> (*bar).at (0);
        slots = childrenOf<SegmentedSwitch> (*bar).at (0);
        copy = childrenOf<juce::TextButton> (*bar).at (0);
        mixLock = childrenOf<juce::ToggleButton> (*bar).at (0);
    }

    void TearDown() override
    {
        // The editor goes while the processor it refers to is still alive. The raw pointers to its
        // children dangle from here on.
        editor.reset();
        if (previousDataHome.isEmpty())
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        dataHome.getFile().deleteRecursively();
    }

    /** A preset of the user's, written as the plug-in writes one: the default sound but its Decay. */
    void writeUsers (const UsersPreset& preset)
    {
        // A fresh processor supplies the default values, so the fixture's own processor keeps its
        // sound and its preset name.
        auto values = RoomAudioProcessor().presets.current ("").values;
        values[decayIndex] = preset.decaySeconds;
        room::Preset written { preset.name, values, std::nullopt };
        juce::String error;
        ASSERT_TRUE (room::UserPresets().save (written, false, error)) << error;
    }

    juce::File usersFile (const juce::String& presetName) const
    {
        // Only builds the path. The file need not exist, so tests also use this to check that one
        // is absent.
        return room::userPresetFolder().getChildFile (presetName + ".xml");
    }

    // The value in the parameter's own units, such as seconds for Decay, so it compares directly
    // with a preset's values.
    float plain (const char* id) { return test::plainValue (processor.parameters, id); }

    /** The prompt or message open over the panel, if any. */
    juce::AlertWindow* openPrompt()
    {
        // Prompts are looked for below the editor, and the last one found is taken. Null means
        // that none is open, which tests use to show that an action asked nothing.
        const auto alerts = childrenOf<juce::AlertWindow> (*editor);
        return alerts.empty() ? nullptr : alerts.back();
    }

    /** Types into the open prompt's name field, if it has one, and presses one of its buttons. */
    void answer (const juce::String& buttonText, std::optional<juce::String> typed = std::nullopt)
    {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on with the
        // failure recorded.
        auto* alert = openPrompt();
        ASSERT_NE (alert, nullptr) << "no prompt open";
        if (typed)
        {
            auto* field = alert->getTextEditor (PresetBar::nameField);
            ASSERT_NE (field, nullptr) << "the prompt asks for no name";
            // Replaces whatever name the prompt proposes.
            field->setText (*typed);
        }
        for (auto* button : childrenOf<juce::TextButton> (*alert))
            if (button->getButtonText() == buttonText)
            {
                // The click only ends the prompt's modal state. Finishing the modal states runs
                // what waits on the answer, which may open the next prompt, as when a taken name
                // leads to the question about replacing. The alert may be gone afterwards, so the
                // loop must not continue over its buttons.
                test::click (*button);
                test::finishModalStates();
                return;
            }
        FAIL() << "the prompt has no button " << buttonText;
    }

    /** The menu's item of this text, searched through the submenus too. */
    static std::optional<juce::PopupMenu::Item> itemOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        // The flag makes the iterator enter submenus. The text must match exactly and the first
        // match wins, so "Save" does not find "Save..." and "Cathedral" does not find "Cathedral
        // (user)".
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return it.getItem();
        return std::nullopt;
    }

    // Hands the item's ID straight to the bar, with no popup on the screen. A popup would not let
    // a user choose a disabled item, so that is checked here first.
    void pick (const juce::String& text)
    {
        const auto item = itemOf (bar->menu(), text);
        ASSERT_TRUE (item.has_value()) << "no menu item " << text;
        ASSERT_TRUE (item->isEnabled) << text;
        bar->menuPicked (item->itemID);
    }

    /** Whether the name shows the edit mark: the accent is drawn nowhere else in it. */
    bool markDrawn()
    {
        // The picture is taken of the editor, so the name's bounds are first converted to the
        // editor's coordinates. The accent comes from the name's current palette, which lets the
        // same check work in the light and the dark theme.
        const auto area = editor->getLocalArea (name, name->getLocalBounds());
        const auto picture = editor->createComponentSnapshot (area);
        return test::inked (picture, picture.getBounds(), familyPalette (*name).accent, 24);
    }

    // Members are destroyed in reverse order, so the screen outlasts the processor.
    test::ScopedScreen screen; // for the prompts
    juce::TemporaryFile dataHome;
    // Empty if the variable was unset or empty before; TearDown unsets it in both cases.
    juce::String previousDataHome;
    RoomAudioProcessor processor;
    std::unique_ptr<RoomAudioProcessorEditor> editor;
    // The editor owns these controls. The pointers are valid from SetUp until TearDown resets the
    // editor.
    PresetBar* bar = nullptr;
    PresetStepButton *previous = nullptr, *next = nullptr;
    PresetNameButton* name = nullptr;
    SegmentedSwitch* slots = nullptr;
    juce::TextButton* copy = nullptr;
    juce::ToggleButton* mixLock = nullptr;
};

struct StepRow : test::Row
{
    const char* from; // "" for no preset
    // Only the sign counts: positive clicks next, anything else previous.
    int direction;
    const char* to;
};

class PresetBarStep : public PresetBarFixture, public testing::WithParamInterface<StepRow>
{
};
} // namespace

TEST_P (PresetBarStep, LoadsThePresetAStepAwayAndShowsIt)
{
    // Written in reverse order of name, so that the order of writing cannot pass for sorting.
    writeUsers (zed);
    writeUsers (alpha);
    const auto& row = GetParam();
    // An empty name skips the load and leaves the new processor without a preset. Otherwise the
    // item must be in the menu, because the optional is dereferenced unchecked.
    if (*row.from != 0)
        bar->menuPicked (itemOf (bar->menu(), row.from)->itemID);

    test::click (row.direction > 0 ? *next : *previous);

    // The processor's name, the shown name and the sound are checked apart, since a name could
    // change without its values being loaded. From "Ghost Space" one step on, all three must be
    // Alpha's, with a Decay of 3.3.
    EXPECT_EQ (processor.presets.name(), row.to);
    EXPECT_EQ (bar->shownName(), row.to);
    EXPECT_FLOAT_EQ (plain (ids::decay), decayOf (row.to));
}

// The rows walk one ring: the factory table in its own order, then Alpha, then Zed Room, then the
// first factory preset again. With nothing loaded, a step forward enters at the first and a step
// back at the last.
INSTANTIATE_TEST_SUITE_P (FactoryThenTheUsersSorted, PresetBarStep,
    testing::Values (StepRow { "NextFromNoneIsTheFirst", "", 1, "Tight Drum Room" },
        StepRow { "PreviousFromNoneIsTheLast", "", -1, "Zed Room" },
        StepRow { "NextInTheTablesOrder", "Kick Ambience", 1, "Vocal Plate" },
        StepRow { "PreviousInTheTablesOrder", "Vocal Plate", -1, "Kick Ambience" },
        StepRow { "AfterTheFactorySetTheUsersFirst", "Ghost Space", 1, "Alpha" },
        StepRow { "BackFromTheUsersFirstToTheFactorysLast", "Alpha", -1, "Ghost Space" },
        StepRow { "TheUsersInTheirOrder", "Alpha", 1, "Zed Room" },
        StepRow { "NextWrapsFromTheLast", "Zed Room", 1, "Tight Drum Room" },
        StepRow { "PreviousWrapsFromTheFirst", "Tight Drum Room", -1, "Zed Room" }),
    test::RowName());

TEST_F (PresetBarFixture, WithoutPresetsOfTheUsersTheFactorySetWraps)
{
    // The folder holds no presets here, so the last factory preset is also the end of the ring.
    bar->menuPicked (itemOf (bar->menu(), "Ghost Space")->itemID);
    test::click (*next);
    EXPECT_EQ (bar->shownName(), "Tight Drum Room");
    test::click (*previous);
    EXPECT_EQ (bar->shownName(), "Ghost Space");
}

TEST_F (PresetBarFixture, AnEditIsMarkedUntilAPresetIsLoadedAgainInBothThemes)
{
    // Knobs are found by their place among the editor's sliders: 1 is Decay and 7 is Mix.
    // Reordering the sliders in the editor means changing these indices.
    auto* decayKnob = childrenOf<juce::Slider> (*editor).at (1);
    auto* mixKnob = childrenOf<juce::Slider> (*editor).at (7);
    const auto shows = [&] (const juce::String& line, bool marked)
    {
        // The tick is made by hand, so the bar has caught up with the processor before the name
        // and its pixels are read.
        editor->timerCallback();
        EXPECT_EQ (bar->shownName(), line);
        EXPECT_EQ (markDrawn(), marked) << line;
    };
    // Both passes share one processor, so each must end with no preset named and mix lock off.
    for (bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        // Setting the property changes only the state tree; followTree then makes the theme take
        // it up.
        processor.parameters.state.setProperty ("darkMode", dark, nullptr);
        processor.themeState.followTree();
        shows ("No preset", false);

        pick ("Cathedral");
        shows ("Cathedral", false);
        decayKnob->setValue (2.0, juce::sendNotificationSync);
        shows ("Cathedral *", true);
        // Picking the preset that is already loaded must load it again, which undoes the Decay
        // edit and clears the mark.
        pick ("Cathedral");
        shows ("Cathedral", false);

        // Under mix lock Mix is the user's, not the preset's.
        test::click (*mixLock);
        // The same 70 is judged twice: with the lock on it does not count as an edit, and once the
        // lock is released it differs from the preset's Mix and the mark appears.
        mixKnob->setValue (70.0, juce::sendNotificationSync);
        shows ("Cathedral", false);
        test::click (*mixLock);
        shows ("Cathedral *", true);

        // Clears only the name. The Mix of 70 stays, but without a preset there is nothing to
        // differ from, so the next pass starts unmarked.
        processor.presets.setName ({});
        editor->timerCallback();
    }
}

TEST_F (PresetBarFixture, AMarkedLongNameKeepsItsMarkInSight)
{
    writeUsers ({ "A name far too long to be shown whole in the bar", 2.0f });
    pick ("A name far too long to be shown whole in the bar");
    childrenOf<juce::Slider> (*editor).at (1)->setValue (3.0, juce::sendNotificationSync);
    editor->timerCallback();
    // The pixels are checked because the bar's text could contain the mark while the drawn name is
    // cut off before it.
    EXPECT_TRUE (markDrawn());
}

TEST_F (PresetBarFixture, SaveAsWritesTheSoundUnderTheTypedNameAndShowsIt)
{
    pick ("Cathedral");
    test::setPlain (processor.parameters, ids::decay, 5.0f);
    pick ("Save as...");
    answer ("Save", "Stone Hall");

    ASSERT_TRUE (usersFile ("Stone Hall").existsAsFile());
    juce::String error;
    // Read back from disk through a separate UserPresets, so the value is the file's and not the
    // bar's.
    const auto saved = room::UserPresets().load ("Stone Hall", error);
    ASSERT_TRUE (saved.has_value()) << error;
    EXPECT_FLOAT_EQ (saved->values[decayIndex], 5.0f);
    EXPECT_EQ (bar->shownName(), "Stone Hall") << "the sound is that preset now, unedited";
    const auto menu = bar->menu();
    EXPECT_TRUE (itemOf (menu, "Stone Hall")->isTicked);
    EXPECT_TRUE (itemOf (menu, "Rename...")->isEnabled);
    EXPECT_TRUE (itemOf (menu, "Delete...")->isEnabled);

    // "Save" now writes over it, with no prompt.
    test::setPlain (processor.parameters, ids::decay, 6.0f);
    // Without dots the item saves at once; it reads "Save..." when it will ask for a name. Picking
    // by exact text checks the label as well.
    pick ("Save");
    EXPECT_EQ (openPrompt(), nullptr);
    EXPECT_FLOAT_EQ (room::UserPresets().load ("Stone Hall", error)->values[decayIndex], 6.0f);
    EXPECT_EQ (bar->shownName(), "Stone Hall");
}

TEST_F (PresetBarFixture, SavingNeverOverwritesWithoutAskingNorTakesAFactoryName)
{
    writeUsers (zed);
    // This file has a Decay of 4.4, while the processor still has its default sound. Replacing the
    // preset must therefore change the text, and cancelling must leave it identical.
    const auto before = usersFile (zed.name).loadFileAsString();

    pick ("Save...");
    answer ("Save", "Cathedral");
    ASSERT_NE (openPrompt(), nullptr) << "a factory preset's name is refused with a message";
    // A message has no name field, which tells the refusal from a name prompt that simply opened
    // again.
    EXPECT_TRUE (openPrompt()->getTextEditor (PresetBar::nameField) == nullptr);
    answer ("OK");
    EXPECT_FALSE (usersFile ("Cathedral").exists());

    pick ("Save...");
    answer ("Save", zed.name);
    // The first answer gives the taken name, and this one goes to the second prompt that follows
    // from it.
    answer ("Cancel"); // asked whether to replace it
    EXPECT_EQ (usersFile (zed.name).loadFileAsString(), before);
    EXPECT_EQ (bar->shownName(), "No preset");

    pick ("Save...");
    answer ("Save", zed.name);
    answer ("Replace");
    EXPECT_NE (usersFile (zed.name).loadFileAsString(), before);
    EXPECT_EQ (bar->shownName(), zed.name);
    EXPECT_EQ (openPrompt(), nullptr);
}

TEST_F (PresetBarFixture, RenameAndDeleteActOnTheUsersPresetOnly)
{
    writeUsers (alpha);
    writeUsers (zed);
    pick ("Cathedral");
    EXPECT_FALSE (itemOf (bar->menu(), "Rename...")->isEnabled) << "a factory preset is not the user's";
    EXPECT_FALSE (itemOf (bar->menu(), "Delete...")->isEnabled);

    pick (alpha.name);
    // The edit comes before the rename, and the tick lets the bar notice it, so the test can tell
    // whether renaming keeps the mark.
    test::setPlain (processor.parameters, ids::size, 90.0f);
    editor->timerCallback();
    pick ("Rename...");
    answer ("Rename", "Beta");
    EXPECT_FALSE (usersFile (alpha.name).exists());
    EXPECT_TRUE (usersFile ("Beta").existsAsFile());
    EXPECT_EQ (bar->shownName(), "Beta *") << "renamed, and still edited";

    pick ("Rename...");
    answer ("Rename", zed.name);
    ASSERT_NE (openPrompt(), nullptr) << "an existing name is refused with a message";
    answer ("OK");
    EXPECT_TRUE (usersFile ("Beta").existsAsFile());
    EXPECT_EQ (bar->shownName(), "Beta *");

    pick ("Delete...");
    answer ("Cancel");
    EXPECT_TRUE (usersFile ("Beta").existsAsFile());
    pick ("Delete...");
    answer ("Delete");
    EXPECT_FALSE (usersFile ("Beta").exists());
    // Deleting drops the name and the mark with it, but leaves the parameters alone.
    EXPECT_EQ (bar->shownName(), "No preset");
    EXPECT_FLOAT_EQ (plain (ids::size), 90.0f) << "the sound stays";
    EXPECT_FALSE (itemOf (bar->menu(), "Beta").has_value());
}

TEST_F (PresetBarFixture, TheMenuListsEveryCategoryThenTheUsersAndWhyAFileIsMissing)
{
    writeUsers (zed);
    room::userPresetFolder().getChildFile ("Broken.xml").replaceWithText ("not a preset");

    const auto menu = bar->menu();
    for (const auto& preset : room::factoryPresets)
    {
        const auto item = itemOf (menu, preset.name);
        ASSERT_TRUE (item.has_value()) << preset.name;
        EXPECT_TRUE (item->isEnabled);
    }
    juce::StringArray topLevel;
    // Without the recursive flag only the top level is visited. Comparing all its submenus with
    // the category names also fixes their order and rules out any further submenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            topLevel.add (it.getItem().text);
    EXPECT_EQ (topLevel, juce::StringArray (room::presetCategoryNames.data(), (int) room::presetCategoryNames.size()));

    EXPECT_TRUE (itemOf (menu, zed.name)->isEnabled);
    std::optional<juce::PopupMenu::Item> skipped;
    // Only the start is compared, because the reason for skipping the file follows its name in the
    // same item.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text.startsWith ("Broken.xml"))
            skipped = it.getItem();
    ASSERT_TRUE (skipped.has_value()) << "the unreadable file is named";
    EXPECT_FALSE (skipped->isEnabled);
    EXPECT_TRUE (skipped->text.contains ("not a preset"));
}

TEST_F (PresetBarFixture, AListedFileThatFailsToLoadIsToldThenSkippedUntilItChanges)
{
    writeUsers (alpha);
    writeUsers (zed);
    // Its start is a preset's, its values are cut: only a load finds it out.
    const auto broken = usersFile (zed.name);
    // Keeps the text before the first "<PARAM", so the opening of the file is intact and all its
    // values are gone.
    broken.replaceWithText (broken.loadFileAsString().upToFirstOccurrenceOf ("<PARAM", false, false));
    ASSERT_TRUE (itemOf (bar->menu(), zed.name).has_value()) << "listed from its start";

    pick (zed.name);
    auto* message = openPrompt();
    ASSERT_NE (message, nullptr);
    // An AlertWindow's title is its component name.
    EXPECT_EQ (message->getName(), "Could not load the preset");
    answer ("OK");
    EXPECT_EQ (bar->shownName(), "No preset");

    // The failed load moves the file from the presets to the disabled entries, though the file
    // itself has not changed since it was first listed.
    EXPECT_FALSE (itemOf (bar->menu(), zed.name).has_value());
    bool marked = false;
    const auto menu = bar->menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        marked
            = marked || (it.getItem().text.startsWith (juce::String (zed.name) + ".xml") && ! it.getItem().isEnabled);
    EXPECT_TRUE (marked) << "named among the files that are not presets";
    pick (alpha.name);
    // Zed Room would come after Alpha, but it is now skipped, so the step wraps to the first
    // factory preset.
    bar->step (1);
    EXPECT_EQ (bar->shownName(), room::factoryPresets.front().name) << "stepping passes it by";
    EXPECT_EQ (openPrompt(), nullptr);
}

TEST_F (PresetBarFixture, AUsersFileOfAFactoryNameIsListedApartAndSaveNeverWritesOverItUnasked)
{
    writeUsers (alpha);
    // The bar refuses to save under a factory name, so the preset is written as Alpha and its file
    // is then moved to the name in question.
    ASSERT_TRUE (usersFile (alpha.name).moveFileTo (usersFile ("Cathedral")));
    const auto before = usersFile ("Cathedral").loadFileAsString();

    pick ("Cathedral");
    EXPECT_FLOAT_EQ (plain (ids::decay), decayOf ("Cathedral")) << "the factory's";
    pick ("Save...");
    EXPECT_NE (openPrompt(), nullptr) << "with a factory preset loaded, Save asks for a name";
    answer ("Cancel");
    EXPECT_EQ (usersFile ("Cathedral").loadFileAsString(), before);

    // The suffix belongs to the listing, not to the file, which remains Cathedral.xml. Loading it
    // gives Alpha's Decay of 3.3.
    pick ("Cathedral (user)");
    EXPECT_FLOAT_EQ (plain (ids::decay), alpha.decaySeconds) << "the user's own";
    EXPECT_EQ (bar->shownName(), "Cathedral (user)");
    test::setPlain (processor.parameters, ids::decay, 5.5f);
    pick ("Save");
    EXPECT_EQ (openPrompt(), nullptr) << "the loaded preset of the user's is saved at once";
    EXPECT_NE (usersFile ("Cathedral").loadFileAsString(), before);
    // One file in the folder shows that saving went to Cathedral.xml and did not create a second
    // file named after the suffix.
    EXPECT_EQ (usersFile ("Cathedral").getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PresetBarFixture, AFailureOfTheFolderIsShownToTheUser)
{
    // A file where the folder should be: nothing can be saved, and the user is told why.
    room::userPresetFolder().getParentDirectory().createDirectory();
    // A plain file at the folder's path makes saving fail whatever rights the account running the
    // tests has.
    room::userPresetFolder().replaceWithText ("in the way");
    pick ("Save...");
    answer ("Save", "Mine");
    auto* message = openPrompt();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getName(), "Could not save the preset");
    answer ("OK");
    EXPECT_EQ (openPrompt(), nullptr);
    // The typed name must not be taken over when nothing was saved.
    EXPECT_EQ (bar->shownName(), "No preset");
}

TEST_F (PresetBarFixture, SlotsCopyAndMixLockDriveTheProcessorAndFollowIt)
{
    // Made from its code point, so the source file needs no character outside ASCII.
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
    pick ("Cathedral");
    EXPECT_EQ (copy->getButtonText(), "Copy A" + arrow + "B");
    // Copied before the switch, so B already holds Cathedral when it is first shown.
    test::click (*copy);
    // Three quarters across falls in the right half, a quarter across in the left: at a width of
    // 80 the clicks land at 60 and 20.
    test::click (*slots, juce::Point<int> (slots->getWidth() * 3 / 4, slots->getHeight() / 2)); // B
    EXPECT_TRUE (processor.presets.slotBActive());
    EXPECT_EQ (slots->selectedIndex(), 1);
    EXPECT_EQ (copy->getButtonText(), "Copy B" + arrow + "A");
    EXPECT_EQ (bar->shownName(), "Cathedral") << "B holds the copy of A";

    test::click (*slots, juce::Point<int> (slots->getWidth() / 4, slots->getHeight() / 2)); // A
    EXPECT_FALSE (processor.presets.slotBActive());
    // A switch that merely toggled on each click would go to B here.
    test::click (*slots, juce::Point<int> (slots->getWidth() / 4, slots->getHeight() / 2)); // A again
    EXPECT_FALSE (processor.presets.slotBActive()) << "picking the active slot changes nothing";

    test::click (*mixLock);
    EXPECT_TRUE (processor.presets.mixLocked());
    test::click (*mixLock);
    EXPECT_FALSE (processor.presets.mixLocked());

    // Changed by another path (a restored project, the host): shown on the next tick.
    processor.presets.switchSlot();
    processor.presets.setMixLocked (true);
    processor.presets.setName ({});
    // The three calls above went past the bar, so its controls are compared only after the tick.
    // Slot A was active, so the switch must now show B, index 1.
    editor->timerCallback();
    EXPECT_EQ (slots->selectedIndex(), 1);
    EXPECT_TRUE (mixLock->getToggleState());
    EXPECT_EQ (bar->shownName(), "No preset");
}

TEST_F (PresetBarFixture, SitsRightOfPrePostWithLegibleTextsHelpAndNoKeyboardFocus)
{
    // The bar spans 532 to 776 across and 450 to 510 down in its parent, so moving it in the
    // layout means changing this line.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (532, 450, 244, 60));
    const auto font = familyFont (13.0f, false);
    // The casts give the list one element type, since the two buttons are of different classes.
    // Each text must leave more than 16 pixels of its button's width free.
    for (auto* button : { static_cast<juce::Button*> (copy), static_cast<juce::Button*> (mixLock) })
        EXPECT_LT (family::compat::stringWidth (font, button->getButtonText()) + 16.0f, (float) button->getWidth())
            << button->getButtonText();

    for (auto* child : bar->getChildren())
    {
        // A child's bounds are relative to the bar, hence the comparison with the bar's local
        // bounds. The loop takes in every direct child, so a control added later must also fit, be
        // at least 24 high and have a tooltip.
        EXPECT_TRUE (bar->getLocalBounds().contains (child->getBounds()));
        EXPECT_GE (child->getHeight(), 24);
        auto* tip = dynamic_cast<juce::SettableTooltipClient*> (child);
        ASSERT_NE (tip, nullptr);
        EXPECT_TRUE (tip->getTooltip().isNotEmpty()) << child->getName();
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            // These are two separate settings in JUCE: whether the button accepts focus at all,
            // and whether a mouse click on it takes the focus.
            EXPECT_FALSE (button->getWantsKeyboardFocus()) << child->getName();
            EXPECT_FALSE (button->getMouseClickGrabsKeyboardFocus()) << child->getName();
        }
    }
}
