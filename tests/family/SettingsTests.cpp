/*
 * Runs the per-user settings against real files in a temporary folder. The fixture points
 * XDG_CONFIG_HOME at that folder, and must do so before a setting is touched, so that the family
 * functions and ThemeState find the shared and the legacy file there. A theme is looked up in the
 * project's tree first, then in the shared file, then in the legacy one, and a toggle writes to
 * both tree and shared file. The help setting is also cached for a short while across tests, so
 * tests that need the file's answer wait first. The last tests put broken files in place and
 * expect defaults.
 */
#include "family/Settings.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <string>
#include <thread>

namespace
{
/** Each test gets an empty settings folder of its own. */
struct SettingsFixture : ::testing::Test
{
    // TemporaryFile only picks an unused path; SetUp makes a folder of it. TearDown empties it
    // recursively, because the object's own clean-up cannot delete a folder that has contents.
    juce::TemporaryFile folder;
    juce::String previous;

    void SetUp() override
    {
        // Read before it is overwritten, so that TearDown can put it back.
        previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        folder.getFile().createDirectory();
        // The 1 replaces a value that is already set. Without it, a machine that sets the variable
        // would have its real settings read and changed.
        setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    // The expected paths are spelled out here, not asked of the functions under test.
    juce::File shared() const { return folder.getFile().getChildFile ("Corvel/Plugins.settings"); }
    juce::File legacy() const { return folder.getFile().getChildFile ("Vemo/Vemo.settings"); }

    // Puts one value in a file without going through the family functions. The file is given
    // outright, so the "x" names do not affect where it lands. save() writes at once instead of
    // after the options' delay. A failed ASSERT leaves only this helper, not the calling test.
    static void write (const juce::File& file, const juce::String& key, const juce::var& value)
    {
        juce::PropertiesFile properties (file, ThemeState::options ("x", "x"));
        properties.setValue (key, value);
        ASSERT_TRUE (properties.save());
    }

    // Has to outlast the time helpOn() keeps its answer; otherwise a test could see the value left
    // by the one before it.
    static void waitOutTheHelpCache() { std::this_thread::sleep_for (std::chrono::milliseconds (510)); }
};
} // namespace

TEST_F (SettingsFixture, LiveUnderTheConfigFolderWithTheFamilyOptions)
{
    EXPECT_EQ (family::settingsFile (family::helpSettingsOptions()), shared());
    // The help and the meter settings share one file, so the meter options must name the same
    // folder and application.
    const auto o = family::meterSettingsOptions();
    EXPECT_EQ (o.applicationName, "Plugins");
    EXPECT_EQ (o.folderName, "Corvel");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (family::settingsFile (ThemeState::options ("Vemo", "Vemo")), legacy());
}

TEST_F (SettingsFixture, NoFileGivesTheDefaults)
{
    waitOutTheHelpCache();
    EXPECT_TRUE (family::helpOn());
    EXPECT_FALSE (family::truePeakPreferred());
    EXPECT_DOUBLE_EQ (family::storedScale(), 1.0);

    // The tree has no "darkMode", so the answer has to come from the files or the default.
    juce::ValueTree tree ("STATE");
    EXPECT_FALSE (ThemeState (tree).isDark());
    EXPECT_FALSE (shared().exists()) << "reading must not create the file";
}

TEST_F (SettingsFixture, ThemeFallsBackToTheLegacyFileThenFollowsTheProject)
{
    write (legacy(), "darkMode", true);
    juce::ValueTree tree ("STATE");
    ThemeState theme (tree);
    EXPECT_TRUE (theme.isDark()) << "new projects start in the legacy file's theme";

    // The shared file, once it has a theme, wins over the legacy one.
    write (shared(), "darkMode", false);
    // The same tree is used again on purpose: had the first ThemeState stored its dark fallback in
    // it, the project's value would win and this would be dark.
    EXPECT_FALSE (ThemeState (tree).isDark());

    // A project saved dark opens dark while the per-user setting says light.
    tree.setProperty ("darkMode", true, nullptr);
    EXPECT_TRUE (ThemeState (tree).isDark());
    // A tree without a value shows that opening the dark project left the shared setting light.
    juce::ValueTree freshProject ("STATE");
    EXPECT_FALSE (ThemeState (freshProject).isDark());
}

TEST_F (SettingsFixture, ThemeToggleKeepsTheProjectAndSetsTheDefault)
{
    juce::ValueTree tree ("STATE");
    ThemeState theme (tree);
    theme.toggle();
    EXPECT_TRUE (theme.isDark());
    EXPECT_TRUE ((bool) tree.getProperty ("darkMode"));

    juce::ValueTree nextProject ("STATE");
    // This tree is empty, so dark can only have come from the file that toggle() wrote.
    EXPECT_TRUE (ThemeState (nextProject).isDark());

    theme.toggle();
    EXPECT_FALSE (theme.isDark());
    // nextProject is read a second time and follows the file, so the earlier read left no theme in
    // it.
    EXPECT_FALSE (ThemeState (nextProject).isDark());
}

TEST_F (SettingsFixture, HelpToggleTwiceWithinTheCacheShowsOnThenOff)
{
    // Not assumed to be on, because the cache may still hold an earlier test's value.
    const bool before = family::helpOn();
    EXPECT_EQ (family::toggleHelp(), ! before);
    EXPECT_EQ (family::helpOn(), ! before);
    // A toggle working from a stale cached value would give ! before a second time.
    EXPECT_EQ (family::toggleHelp(), before);
    EXPECT_EQ (family::helpOn(), before);

    waitOutTheHelpCache();
    EXPECT_EQ (family::helpOn(), before) << "the file holds what was shown";
}

TEST_F (SettingsFixture, TruePeakRoundTrips)
{
    // true goes first: false is also the default and would not show that anything was stored.
    family::setTruePeakPreferred (true);
    EXPECT_TRUE (family::truePeakPreferred());
    family::setTruePeakPreferred (false);
    EXPECT_FALSE (family::truePeakPreferred());
}

namespace
{
// WithParamInterface is used because the fixture already derives from Test; TestWithParam would
// bring in a second Test base.
class ScaleSetting : public SettingsFixture, public testing::WithParamInterface<std::pair<double, double>>
{
};
} // namespace

TEST_P (ScaleSetting, RoundTripsWithinItsLimits)
{
    const auto [stored, read] = GetParam();
    family::storeScale (stored);
    // The limits are 0.7 and 2.5: 5.0 comes back as 2.5, 0.1 as 0.7, and 1.3 unchanged.
    EXPECT_DOUBLE_EQ (family::storedScale(), read);
}

INSTANTIATE_TEST_SUITE_P (Clamped, ScaleSetting,
    testing::Values (std::pair { 1.3, 1.3 }, std::pair { 5.0, 2.5 }, std::pair { 0.1, 0.7 }),
    [] (const auto& row)
    {
        // Test names must be unique, so a second pair within the limits would need a name other
        // than "Within".
        return row.param.first == row.param.second ? std::string ("Within")
            : row.param.first > 1.0                ? std::string ("AboveTheLargest")
                                                   : std::string ("BelowTheSmallest");
    });

TEST_F (SettingsFixture, MalformedOrUnwritableFilesGiveDefaultsAndNoCrash)
{
    shared().getParentDirectory().createDirectory();
    // The value 1 is complete in the cut text, so a reader that kept what it had read so far would
    // answer true.
    ASSERT_TRUE (shared().replaceWithText ("<PROPERTIES><VALUE name=\"truePeak\" val=\"1\"")); // cut short
    EXPECT_FALSE (family::truePeakPreferred());
    EXPECT_DOUBLE_EQ (family::storedScale(), 1.0);

    ASSERT_TRUE (shared().replaceWithText (juce::String::repeatedString ("\xff\xfe garbage", 100)));
    EXPECT_FALSE (family::truePeakPreferred());

    // A folder where the file should be: nothing can be written, nothing is thrown.
    shared().deleteFile();
    shared().createDirectory();
    family::setTruePeakPreferred (true);
    EXPECT_FALSE (family::truePeakPreferred());
    juce::ValueTree tree ("STATE");
    ThemeState theme (tree);
    theme.toggle();
    EXPECT_TRUE (theme.isDark()) << "the toggle still holds in memory";
}

namespace
{
struct TrapFile
{
    const char* name;
    // A std::string with its size lets the bytes be written and compared exactly as they are.
    std::string text;
};

// The tags are balanced, so the depth of 100000 is what is tested, not a syntax error. help is "0"
// ahead of the nesting: a reader that used that value would report help as off, where the test
// expects the default, on.
std::string deeplyNested()
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="help" val="0"/>)";
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    for (int i = 0; i < 100000; ++i)
        text += "</a>";
    return text + "</PROPERTIES>";
}

class SettingsTrap : public SettingsFixture, public testing::WithParamInterface<TrapFile>
{
};
} // namespace

// JUCE's parser crashes on an entity that names itself and on deep nesting, when it opens the file
// and, for a value that holds XML (escaped in the file), when it saves it again.
TEST_P (SettingsTrap, ReadsAsMissingAndIsNeverWrittenOver)
{
    const auto& text = GetParam().text;
    // The legacy file holds the same trap because the theme falls back to it when the shared file
    // gives nothing.
    for (const auto& file : { shared(), legacy() })
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    }
    waitOutTheHelpCache();
    EXPECT_TRUE (family::helpOn());
    juce::ValueTree tree ("STATE");
    EXPECT_FALSE (ThemeState (tree).isDark());

    // Each of these four calls would normally save to the shared file, and none of them may change
    // it.
    family::toggleHelp();
    family::setTruePeakPreferred (true);
    family::storeScale (2.0);
    ThemeState (tree).toggle();
    juce::MemoryBlock after;
    ASSERT_TRUE (shared().loadFileAsData (after));
    // Byte for byte, so even a valid rewrite of the file would fail.
    EXPECT_EQ (after.toString().toStdString(), text);
}

// In the third file help is "1", the same as the default, so there the comparison of the bytes
// after the four setters is what counts.
INSTANTIATE_TEST_SUITE_P (Files, SettingsTrap,
    testing::Values (TrapFile { "EntityLoop",
                         R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE PROPERTIES [<!ENTITY x "&ax;">]>)"
                         R"(<PROPERTIES><VALUE name="help" val="&x;"/></PROPERTIES>)" },
        TrapFile { "DeepNesting", deeplyNested() },
        TrapFile { "AnEntityLoopInAValue",
            R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="help" val="1"/>)"
            R"(<VALUE name="sibling" val="&lt;!DOCTYPE a [&lt;!ENTITY x &quot;&amp;ax;&quot;&gt;]&gt;&lt;a&gt;&amp;x;&lt;/a&gt;"/>)"
            R"(</PROPERTIES>)" }),
    [] (const auto& row) { return std::string (row.param.name); });
