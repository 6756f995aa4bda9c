#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** The family's per-user settings: one small file shared by every plug-in of the maker, opened
    afresh for every read and every write so that a change in one instance reaches the others.
    Keys: "darkMode", "help", "truePeak", "scale". */
namespace family
{
juce::PropertiesFile::Options helpSettingsOptions();
juce::PropertiesFile::Options meterSettingsOptions();

/** Where a settings file lives: ~/Library/Application Support/<folder>/<name>.settings on macOS,
    $XDG_CONFIG_HOME (else ~/.config)/<folder>/<name>.settings elsewhere. */
juce::File settingsFile (const juce::PropertiesFile::Options& options);

/** The settings file of these options, loaded from disk: read or write one key, then let it go.
    A file that would trap JUCE's XML parser reads as empty, and saving it does nothing. */
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options);

/** Whether pop-up help is wanted; the file is read at most every 500 ms. Message thread only. */
bool helpOn();

/** Inverts the help setting, writes it, and makes the next helpOn() answer the new value. */
bool toggleHelp();

/** Whether the meters should show true peak. Not cached. */
bool truePeakPreferred();
void setTruePeakPreferred (bool on);

/** The editor's scale, 1 for its base size, clamped to 0.7..2.5; 1 when none is stored. */
double storedScale();
void storeScale (double scale);

inline constexpr double minimumScale = 0.7, maximumScale = 2.5;
} // namespace family

/** The light/dark theme of one instance: the project's own choice where it has one, else the
    per-user default for new projects. */
class ThemeState
{
public:
    /** The tree is the processor's parameter state; the project's theme is its "darkMode". */
    explicit ThemeState (juce::ValueTree& stateTree);

    static juce::PropertiesFile::Options options (const juce::String& folderName, const juce::String& applicationName);

    /** Lock-free: the meters, the strip and the editor ask on every tick, while a host may
        restore a project on another thread. */
    bool isDark() const;

    /** Flips the theme for this project and makes it the default for new ones. */
    void toggle();

    /** Takes the project's theme from the tree, after the tree was replaced (a restored project). */
    void followTree();

    juce::ValueTree& tree;
    std::atomic<bool> fallbackDark { false };

private:
    enum ProjectTheme
    {
        none,
        light,
        dark
    };
    std::atomic<ProjectTheme> projectTheme { none }; // the tree's "darkMode", as last written or restored
};
