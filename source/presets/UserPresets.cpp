/*
 * Turns preset names into files in one folder and back, and lists, loads, saves, renames and
 * deletes those files. Public calls that take a name go through fileFor(), which undoes what
 * listedName() does, so the two must change together. Listing judges a file by its head alone;
 * loading parses it whole. A file that passes the first and fails the second is remembered in a
 * process-wide table, which list() consults before it opens anything. Failures come back as false
 * or an empty optional, with a line of text for the user.
 */
#include "presets/UserPresets.h"

#include "safe/Xml.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace room
{
juce::File userPresetFolder()
{
#if JUCE_MAC
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Application Support");
#else
    // An unset variable reads as an empty string, which is not an absolute path, so it takes the
    // same fallback as a relative one.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg)
        ? juce::File (xdg)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
#endif
    return base.getChildFile ("Tessaly").getChildFile ("VE Zeveru").getChildFile ("Presets");
}

juce::String presetFileStem (const juce::String& name)
{
    // Control characters go first, since createLegalFileName() is only relied on for the
    // characters file systems refuse.
    juce::String kept;
    for (const auto c : name)
        if (c >= 0x20 && c != 0x7f)
            kept += c;
    // Leading dots would hide the file, or name a folder.
    auto stem = juce::File::createLegalFileName (kept).trim().trimCharactersAtStart (". ").trim();
    // Trimmed once more because the cut can end on a space: a stem whose 64th character is a space
    // comes out with 63.
    return stem.substring (0, 64).trim();
}

bool isFactoryName (const juce::String& name)
{
    return std::ranges::any_of (factoryPresets, [&] (const auto& p) { return name.equalsIgnoreCase (p.name); });
}

namespace
{
// Appended by listedName() and stripped by fileFor(). The leading space belongs to the mark.
constexpr const char* ownMark = " (user)";

/** The bytes read to tell whether a file starts as a preset: a preset's root and its name come
    within the first hundred; the rest is its values and its room. */
constexpr int headBytes = 4096;

juce::String skippedLine (const juce::File& file, const juce::String& why)
{
    return file.getFileName() + ": " + why + ", skipped";
}

const juce::String notOurs = "not a preset of VE Zeveru";

/** Listed files that failed to load, as they were then: a file that changes is tried again. */
class Failures
{
public:
    // One table for the process, so a failure met through one UserPresets object is known to every
    // other. Entries are keyed by full path, which keeps equal file names in different folders
    // apart.
    static Failures& ofProcess()
    {
        static Failures failures;
        return failures;
    }

    void remember (const juce::File& file, const juce::String& line)
    {
        const std::scoped_lock hold (lock);
        failed[file.getFullPathName()] = { file.getLastModificationTime(), file.getSize(), line };
    }

    /** The line a failed file is skipped with, while it is as it was. */
    std::optional<juce::String> lineFor (const juce::File& file, juce::Time modified, juce::int64 size)
    {
        // The lock is held until the line has been copied out, as another thread may erase the
        // entry.
        const std::scoped_lock hold (lock);
        const auto found = failed.find (file.getFullPathName());
        if (found == failed.end())
            return std::nullopt;
        if (found->second.modified != modified || found->second.size != size)
        {
            // A different time or a different size is enough to forget the failure. The file's
            // head is then judged afresh by the caller.
            failed.erase (found);
            return std::nullopt;
        }
        return found->second.line;
    }

private:
    struct Failure
    {
        juce::Time modified;
        juce::int64 size;
        juce::String line;
    };
    std::mutex lock;
    std::map<juce::String, Failure> failed;
};
} // namespace

// With a factory preset called "Hall", the stem "hall" lists as "hall (user)", while "Hall 2"
// stays as it is.
juce::String listedName (const juce::String& stem)
{
    return isFactoryName (stem) ? stem + ownMark : stem;
}

std::optional<Preset> presetOfFileText (std::string_view bytes, juce::String& why)
{
    // Filled only when the parser itself refuses the bytes. Well-formed XML that is no preset
    // leaves it empty, and the reason then has no brackets.
    juce::String refusal;
    const auto xml = bytes.empty() ? nullptr : safe::parseXml (bytes, safe::largestXmlBytes, &refusal);
    auto preset = xml != nullptr ? presetFromXml (*xml) : std::nullopt;
    if (! preset)
        why = notOurs + (refusal.isEmpty() ? juce::String() : " (" + refusal + ")");
    return preset;
}

std::optional<bool> headStartsPreset (std::string_view head, juce::String& why)
{
    // The scan comes before any parsing, so a head it refuses never reaches the parser.
    const auto scan = safe::scanXmlHead (head);
    if (scan.refused() || head.empty())
    {
        why = notOurs + (scan.refused() ? " (" + scan.refusal + ")" : juce::String());
        return false;
    }
    const auto [root, wholeTag] = safe::parseXmlHead (head);
    const bool isState = root != nullptr && root->hasTagName (stateKeys::root);
    // A name of blanks alone counts as no name.
    if (isState && root->getStringAttribute (presetKeys::name).trim().isNotEmpty())
        return true;
    if ((root == nullptr || isState) && ! wholeTag)
        return std::nullopt; // the name may come after what the head holds
    // Reached with a root of another kind, even if its tag is cut off, or with a complete tag that
    // gives no name. More bytes could change neither answer.
    why = notOurs;
    return false;
}

UserPresets::UserPresets (juce::File folder)
    : where (std::move (folder))
{
}

juce::File UserPresets::fileFor (const juce::String& name) const
{
    // A user's preset listed under a factory preset's name with the mark: its file has the name alone.
    const auto unmarked = name.upToLastOccurrenceOf (ownMark, false, false);
    // The mark is stripped only where listedName() would have added it. "Mine (user)" keeps it
    // when "Mine" is no factory name, and its file is "Mine (user).xml".
    const auto stem = presetFileStem (name.endsWith (ownMark) && isFactoryName (unmarked) ? unmarked : name);
    if (stem.isEmpty())
        return {};
    // Last guard on the folder: a path that does not resolve to a direct child of it gives the
    // invalid file, which callers treat as no preset.
    const auto file = where.getChildFile (stem + ".xml");
    return file.getParentDirectory() == where ? file : juce::File();
}

std::optional<Preset> UserPresets::read (const juce::File& file, juce::String& error) const
{
    // Checked before loading, so that an oversized file is never taken into memory.
    if (file.getSize() > safe::largestXmlBytes)
    {
        error = skippedLine (file, "too large for a preset");
        return std::nullopt;
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        error = skippedLine (file, "cannot be read");
        return std::nullopt;
    }
    juce::String why;
    auto preset = presetOfFileText (safe::utf8Of (bytes), why);
    if (! preset)
    {
        error = skippedLine (file, why);
        return std::nullopt;
    }
    preset->name = listedName (file.getFileNameWithoutExtension());
    return preset;
}

bool UserPresets::startsAsPreset (const juce::File& file, juce::String& error) const
{
    if (file.getSize() > safe::largestXmlBytes)
    {
        error = skippedLine (file, "too large for a preset");
        return false;
    }
    juce::FileInputStream in (file);
    if (in.failedToOpen())
    {
        error = skippedLine (file, "cannot be read");
        return false;
    }
    juce::MemoryBlock head;
    in.readIntoMemoryBlock (head, headBytes);
    juce::String why;
    const auto starts = headStartsPreset (safe::utf8Of (head), why);
    // The whole read settles what the head could not, and fills in the error itself.
    if (! starts)
        return read (file, error).has_value(); // a root tag longer than the head: a file edited by hand
    if (! *starts)
        error = skippedLine (file, why);
    return *starts;
}

UserPresets::Listing UserPresets::list() const
{
    Listing listing;
    for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*.xml", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        juce::String error;
        // The time and size come from the directory entry, so a file known to fail is skipped
        // without being opened.
        if (const auto failed = Failures::ofProcess().lineFor (file, entry.getModificationTime(), entry.getFileSize()))
            listing.skipped.add (*failed);
        else if (startsAsPreset (file, error))
            listing.names.push_back (listedName (file.getFileNameWithoutExtension()));
        else
            listing.skipped.add (error);
    }
    // Natural order puts "Room 2" before "Room 10".
    std::sort (listing.names.begin(), listing.names.end(),
        [] (const auto& a, const auto& b) { return a.compareNatural (b) < 0; });
    return listing;
}

std::optional<Preset> UserPresets::load (const juce::String& name, juce::String& error) const
{
    const auto file = fileFor (name);
    if (! file.existsAsFile())
    {
        error = "no preset named \"" + name + "\"";
        return std::nullopt;
    }
    auto preset = read (file, error);
    // Only a file that exists and fails is remembered; an unknown name has returned above.
    if (! preset)
        Failures::ofProcess().remember (file, error);
    return preset;
}

bool UserPresets::save (Preset& preset, bool overwrite, juce::String& error) const
{
    const auto file = fileFor (preset.name);
    if (file == juce::File())
    {
        error = "a preset needs a name";
        return false;
    }
    if (file.exists() && ! overwrite)
    {
        error = "a preset named \"" + file.getFileNameWithoutExtension() + "\" exists";
        return false;
    }
    // Must precede the temporary file, which is created beside its target. A folder already there
    // counts as success.
    if (! where.createDirectory())
    {
        error = "cannot make the folder " + where.getFullPathName();
        return false;
    }

    // Set before the XML is built, so the name stored inside agrees with the one the file is
    // listed under.
    preset.name = listedName (file.getFileNameWithoutExtension());
    juce::TemporaryFile temporary (file);
    const auto xml = presetToXml (preset);
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

bool UserPresets::rename (const juce::String& from, const juce::String& to, juce::String& error) const
{
    const auto source = fileFor (from), target = fileFor (to);
    if (! source.existsAsFile())
    {
        error = "no preset named \"" + from + "\"";
        return false;
    }
    if (target == juce::File())
    {
        error = "a preset needs a name";
        return false;
    }
    // A change of case alone is a rename on a file system that ignores case, not a clash.
    if (target.exists() && target != source)
    {
        error = "a preset named \"" + target.getFileNameWithoutExtension() + "\" exists";
        return false;
    }
    // moveFileTo() replaces whatever is at the target, so the clash test has to come first. The
    // XML inside keeps its old name, which does no harm because read() takes the name from the
    // file.
    if (! source.moveFileTo (target))
    {
        error = "cannot rename the preset \"" + from + "\"";
        return false;
    }
    return true;
}

bool UserPresets::remove (const juce::String& name, juce::String& error) const
{
    const auto file = fileFor (name);
    // deleteFile() reports success for a file that is not there, so existence is tested first to
    // make an unknown name an error.
    if (! file.existsAsFile() || ! file.deleteFile())
    {
        error = "cannot delete the preset \"" + name + "\"";
        return false;
    }
    return true;
}
} // namespace room
