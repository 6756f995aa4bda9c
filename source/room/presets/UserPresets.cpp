/*
 * Keeps presets as XML files in one folder, where the file's stem is the preset's identity. Names
 * given by the caller pass through the same cleaning before they reach the disk, so loading,
 * saving, renaming and deleting agree on which file a name means. Listing and loading share one
 * reader, which checks size, encoding and content. Nothing is cached: each call sees the folder as
 * it stands.
 */
#include "room/presets/UserPresets.h"

namespace room
{
juce::File userPresetFolder()
{
#if JUCE_MAC
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Application Support");
#else
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg)
        ? juce::File (xdg)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
#endif
    return base.getChildFile ("Tessaly").getChildFile ("VE Zeveru").getChildFile ("Presets");
}

juce::String presetFileStem (const juce::String& name)
{
    // For example " ..My/Room " loses its slash, then its outer spaces, then its dots, and ends as
    // "MyRoom".
    juce::String kept;
    for (const auto c : name)
        if (c >= 0x20 && c != 0x7f)
            kept += c;
    // Leading dots would hide the file, or name a folder.
    auto stem = juce::File::createLegalFileName (kept).trim().trimCharactersAtStart (". ").trim();
    // The cut at 64 can fall just after a space, so the end is trimmed once more.
    return stem.substring (0, 64).trim();
}

UserPresets::UserPresets (juce::File folder)
    : where (std::move (folder))
{
}

juce::File UserPresets::fileFor (const juce::String& name) const
{
    const auto stem = presetFileStem (name);
    if (stem.isEmpty())
        return {};
    const auto file = where.getChildFile (stem + ".xml");
    // Different names can give one file: "A/B" and "AB" both mean AB.xml. The parent is compared
    // because getChildFile resolves relative parts of a path.
    return file.getParentDirectory() == where ? file : juce::File();
}

std::optional<Preset> UserPresets::read (const juce::File& file, juce::String& error) const
{
    if (file.getSize() > largestFileBytes)
    {
        error = file.getFileName() + ": too large for a preset, skipped";
        return std::nullopt;
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        error = file.getFileName() + ": cannot be read, skipped";
        return std::nullopt;
    }
    const auto* text = static_cast<const char*> (bytes.getData());
    std::unique_ptr<juce::XmlElement> xml;
    // The bytes are checked before they become a string. An empty or badly encoded file leaves xml
    // null and so ends in the same error as foreign XML. The size limit above keeps the length
    // within an int.
    if (bytes.getSize() > 0 && juce::CharPointer_UTF8::isValidString (text, (int) bytes.getSize()))
        xml = parseStateText (juce::String::fromUTF8 (text, (int) bytes.getSize()));
    auto preset = xml != nullptr ? presetFromXml (*xml) : std::nullopt;
    if (! preset)
    {
        error = file.getFileName() + ": not a preset of VE Zeveru, skipped";
        return std::nullopt;
    }
    preset->name = file.getFileNameWithoutExtension();
    return preset;
}

UserPresets::Listing UserPresets::list() const
{
    Listing listing;
    for (const auto& entry : juce::RangedDirectoryIterator (where, false, "*.xml", juce::File::findFiles))
    {
        juce::String error;
        // Each file is read and parsed in full just to learn whether it is a preset, so a listing
        // costs as much as loading them all.
        if (read (entry.getFile(), error))
            listing.names.push_back (entry.getFile().getFileNameWithoutExtension());
        else
            listing.skipped.add (error);
    }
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
    return read (file, error);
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
    if (! where.createDirectory())
    {
        error = "cannot make the folder " + where.getFullPathName();
        return false;
    }

    // Set before the XML is made, so that it is written from the cleaned name; it stays changed if
    // the write then fails.
    preset.name = file.getFileNameWithoutExtension();
    // The temporary file sits beside the target, which is why the folder must exist by now. The
    // target is untouched until the XML is completely written.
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
    // The contents are not rewritten: read takes the preset's name from the file.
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
    // deleteFile also reports success for a file that does not exist, so a missing preset has to
    // be caught first.
    if (! file.existsAsFile() || ! file.deleteFile())
    {
        error = "cannot delete the preset \"" + name + "\"";
        return false;
    }
    return true;
}
} // namespace room
