#include "family/Settings.h"

#include "safe/Xml.h"

#include <algorithm>

namespace family
{
namespace
{
const juce::Identifier darkModeKey ("darkMode"), helpKey ("help"), truePeakKey ("truePeak"), scaleKey ("scale");

juce::PropertiesFile::Options sharedOptions()
{
    return ThemeState::options ("Corvel", "Plugins");
}

juce::PropertiesFile::Options legacyThemeOptions()
{
    return ThemeState::options ("Vemo", "Vemo");
}

/** JUCE parses every value as XML when it saves the file (also as it lets go of a file with a
    change), and values come from the file on disk: a value that would trap its parser keeps the
    file from being changed at all. */
bool valuesAreSafeToSave (juce::PropertiesFile& file)
{
    return std::ranges::none_of (file.getAllProperties().getAllValues(),
        [] (const juce::String& value)
        { return value.containsChar ('<') && safe::scanXmlHead (safe::utf8Of (value)).refused(); });
}

void writeSetting (const juce::Identifier& key, const juce::var& value)
{
    // An unwritable file loses the write; the caller's in-memory state stands for this session.
    auto file = openSettings (sharedOptions());
    if (! valuesAreSafeToSave (*file))
        return;
    file->setValue (key.toString(), value);
    file->saveIfNeeded();
}

// The help setting is asked for on every tooltip check and every repaint of the help button.
struct HelpCache
{
    bool cached = true;
    juce::uint32 lastRead = 0; // 0: never read
};

HelpCache& helpCache()
{
    static HelpCache cache;
    return cache;
}
} // namespace

juce::PropertiesFile::Options helpSettingsOptions()
{
    return sharedOptions();
}
juce::PropertiesFile::Options meterSettingsOptions()
{
    return sharedOptions();
}

juce::File settingsFile (const juce::PropertiesFile::Options& options)
{
#if JUCE_MAC
    return options.getDefaultFile();
#else
    // JUCE would put the folder straight into the home folder; the desktop convention is XDG's.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto root = juce::File::isAbsolutePath (xdg)
        ? juce::File (xdg)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return root.getChildFile (options.folderName)
        .getChildFile (options.applicationName)
        .withFileExtension (options.filenameSuffix);
#endif
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
    // JUCE parses the file as it opens it. One that would trap its parser reads as missing and is
    // never written over: it may be another product's, or the user's to look into.
    const auto file = settingsFile (options);
    if (safe::xmlFileRefusal (file).isNotEmpty())
    {
        auto untouched = options;
        untouched.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), untouched);
    }
    return std::make_unique<juce::PropertiesFile> (file, options);
}

bool helpOn()
{
    auto& cache = helpCache();
    const auto now = juce::Time::getMillisecondCounter();
    if (cache.lastRead != 0 && now - cache.lastRead < 501)
        return cache.cached;

    cache.cached = openSettings (helpSettingsOptions())->getBoolValue (helpKey, true);
    cache.lastRead = now == 0 ? 1 : now;
    return cache.cached;
}

bool toggleHelp()
{
    const bool on = ! helpOn();
    writeSetting (helpKey, on);

    auto& cache = helpCache();
    cache.cached = on;
    cache.lastRead = juce::jmax (1u, juce::Time::getMillisecondCounter());
    return on;
}

bool truePeakPreferred()
{
    return openSettings (meterSettingsOptions())->getBoolValue (truePeakKey, false);
}

void setTruePeakPreferred (bool on)
{
    writeSetting (truePeakKey, on);
}

double storedScale()
{
    const auto scale = openSettings (sharedOptions())->getDoubleValue (scaleKey, 1.0);
    return std::isfinite (scale) ? juce::jlimit (minimumScale, maximumScale, scale) : 1.0;
}

void storeScale (double scale)
{
    writeSetting (scaleKey, scale);
}
} // namespace family

//==============================================================================
ThemeState::ThemeState (juce::ValueTree& stateTree)
    : tree (stateTree)
{
    // New projects start in the theme last chosen anywhere; before the shared file knew the
    // theme, the family kept it in a file of its own.
    const auto legacy = family::openSettings (family::legacyThemeOptions());
    const auto shared = family::openSettings (family::sharedOptions());
    fallbackDark = shared->getBoolValue (family::darkModeKey, legacy->getBoolValue (family::darkModeKey, false));
    followTree();
}

juce::PropertiesFile::Options ThemeState::options (const juce::String& folderName, const juce::String& applicationName)
{
    juce::PropertiesFile::Options o;
    o.applicationName = applicationName;
    o.filenameSuffix = ".settings";
    o.folderName = folderName;
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

bool ThemeState::isDark() const
{
    const auto project = projectTheme.load();
    return project == none ? fallbackDark.load() : project == dark;
}

void ThemeState::toggle()
{
    const bool nowDark = ! isDark();
    tree.setProperty (family::darkModeKey, nowDark, nullptr);
    projectTheme = nowDark ? dark : light;
    fallbackDark = nowDark;
    family::writeSetting (family::darkModeKey, nowDark);
}

void ThemeState::followTree()
{
    projectTheme = ! tree.hasProperty (family::darkModeKey) ? none
        : (bool) tree.getProperty (family::darkModeKey)     ? dark
                                                            : light;
}
