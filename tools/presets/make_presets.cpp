// zeveru-presets: writes the factory presets for hosts' own preset browsers, at build time, from
// the one table the plug-in itself loads them from.
//   zeveru-presets lv2 BUNDLE URI   adds them to an LV2 bundle (presets.ttl, declared in its manifest)
//   zeveru-presets vst3 FOLDER CID  writes FOLDER/<Category>/<Name>.vstpreset for the VST3 class CID

#include "presets/PresetState.h"

#include <iostream>

namespace
{
juce::String slug (const juce::String& name)
{
    return name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ").trim().replace (" ", "-");
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// The manifest's lines that follow this one are ours: a build that runs again replaces them.
constexpr const char* manifestMark = "# Factory presets, written by zeveru-presets from the plug-in's own table.";

bool writeLv2 (const juce::File& bundle, const juce::String& uri)
{
    juce::String manifest, presets;
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

    // The state properties JUCE's LV2 wrapper stores, which nothing else declares: the whole state
    // (the presets below) and the program (JUCE's own "Default" preset in the manifest). Hosts key
    // saved states on these URIs: never rename them.
    presets
        << "<" << uri << ":StateString>\n\ta rdf:Property ;\n\trdfs:label \"State\" ;\n"
        << "\trdfs:comment \"The plug-in's whole state: JUCE's binary chunk of its XML, in JUCE's base-64 text.\" ;\n"
        << "\trdfs:range xsd:string .\n\n"
        << "<" << uri << ":Program>\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n"
        << "\trdfs:comment \"The index of the program a preset selects.\" ;\n\trdfs:range xsd:int .\n\n";
    for (const auto* category : room::presetCategoryNames)
        presets << "<" << uri << ":bank:" << slug (category) << ">\n\ta pset:Bank ;\n\trdfs:label " << quoted (category)
                << " .\n\n";

    manifest << manifestMark << "\n";
    for (const auto& factory : room::factoryPresets)
    {
        const auto presetUri = uri + ":factory:" + slug (factory.name);
        const auto chunk = room::presetChunk (room::presetOf (factory));
        manifest << "<" << presetUri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n\trdfs:label "
                 << quoted (factory.name) << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
        // JUCE's LV2 wrapper keeps the whole state as the base-64 text of its binary chunk.
        presets << "<" << presetUri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n\trdfs:label "
                << quoted (factory.name) << " ;\n\trdfs:comment " << quoted (factory.use) << " ;\n\tpset:bank <" << uri
                << ":bank:" << slug (room::categoryName (factory.category)) << "> ;\n\tstate:state [\n\t\t<" << uri
                << ":StateString> " << quoted (chunk.toBase64Encoding()) << "\n\t] .\n\n";
    }

    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto existing = manifestFile.loadFileAsString();
    if (existing.isEmpty())
        return false;
    if (const int mark = existing.indexOf (manifestMark); mark >= 0)
        existing = existing.substring (0, mark);
    return manifestFile.replaceWithText (existing.trimEnd() + "\n\n" + manifest)
        && bundle.getChildFile ("presets.ttl").replaceWithText (presets);
}

/** A .vstpreset: the header, the plug-in's state as the component's chunk, a little meta
    information, and the list of chunks. */
juce::MemoryBlock vstPreset (const room::FactoryPreset& factory, const juce::String& classId)
{
    const auto state = room::presetChunk (room::presetOf (factory));
    const auto info
        = juce::String ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
                        "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
                        "\t<Attr id=\"PlugInName\" value=\"VE Zeveru\" type=\"string\" flags=\"writeProtected\"/>\n"
                        "\t<Attr id=\"PlugInCategory\" value=\"Fx|Reverb\" type=\"string\" flags=\"writeProtected\"/>\n"
                        "\t<Attr id=\"MusicalCategory\" value=\"")
        + room::categoryName (factory.category) + "\" type=\"string\" flags=\"\"/>\n</MetaInfo>\n";

    constexpr juce::int64 headerBytes = 4 + 4 + 32 + 8;
    const juce::int64 infoStart = headerBytes + (juce::int64) state.getSize();
    const juce::int64 listStart = infoStart + (juce::int64) info.getNumBytesAsUTF8();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (listStart);
    out << state;
    out.write (info.toRawUTF8(), info.getNumBytesAsUTF8());
    out.write ("List", 4);
    out.writeInt (2);
    out.write ("Comp", 4);
    out.writeInt64 (headerBytes);
    out.writeInt64 ((juce::int64) state.getSize());
    out.write ("Info", 4);
    out.writeInt64 (infoStart);
    out.writeInt64 ((juce::int64) info.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}

bool writeVst3 (const juce::File& folder, const juce::String& classId)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789ABCDEF"))
        return false;
    for (const auto& factory : room::factoryPresets)
    {
        const auto file = folder.getChildFile (room::categoryName (factory.category))
                              .getChildFile (juce::String (factory.name) + ".vstpreset");
        const auto bytes = vstPreset (factory, classId);
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
            return false;
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String usage = "usage: zeveru-presets lv2 BUNDLE URI | zeveru-presets vst3 FOLDER CLASS-ID";
    if (argc != 4)
    {
        std::cerr << usage << "\n";
        return 2;
    }
    const juce::String kind (argv[1]);
    const auto where = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));
    const bool written = kind == "lv2" ? writeLv2 (where, argv[3]) : kind == "vst3" && writeVst3 (where, argv[3]);
    if (! written)
    {
        std::cerr << "zeveru-presets: cannot write the " << kind << " presets into " << where.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << room::factoryPresets.size() << " " << kind << " presets into " << where.getFullPathName()
              << "\n";
    return 0;
}
