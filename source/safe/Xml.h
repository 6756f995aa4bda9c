#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

/** The one way our code reads XML that came from outside: project states, preset files, settings
    files and the hosts' state wrappers. JUCE's parser expands entities without a depth limit and
    descends into nested elements by recursion, so a text of a hundred bytes can crash the process
    that reads it. A scan refuses such texts before the parser sees them.

    The engine and the kit both read through it, and neither may include the other: it lives apart
    from both and needs nothing but juce_core. */
namespace safe
{
/** Larger texts are refused unread. The largest state the plug-in writes carries two rooms (the
    one that plays and the A/B slot's) of four channels and their fold, ten seconds at 192 kHz:
    about 51 MB of text. The engine checks at compile time that it stays under this. */
inline constexpr juce::int64 largestXmlBytes = 64 * 1024 * 1024;

/** Deeper nesting is refused: a state is three levels deep (the root, the A/B slot, its values). */
inline constexpr int deepestXmlNesting = 64;

/** The bytes of a block or the UTF-8 of a string, as the scan and the parser take them. */
inline std::string_view utf8Of (const juce::MemoryBlock& block) noexcept
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}
inline std::string_view utf8Of (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

struct XmlScan
{
    juce::String refusal; // why the parser must not see the text, in words; empty when it may
    size_t rootTagEnd = 0; // just past the '>' of the root element's start tag; 0 when not reached
    size_t rootAttributesEnd = 0; // just past the last whole attribute of the root's start tag

    bool refused() const noexcept { return refusal.isNotEmpty(); }
};

/** Scans a whole text as UTF-8. Refused: more than largestBytes; bytes that are not UTF-8 (JUCE's
    parser reads past the end of them); any declaration ("<!DOCTYPE", "<!ENTITY", ... in any case)
    but comments and character data; a processing instruction anywhere but the text's start (JUCE's
    parser can loop for ever on one); a '<' inside a tag; nesting deeper than deepestXmlNesting; a
    text that is cut short. Linear, and allocates only for a refusal. */
XmlScan scanXml (std::string_view utf8, juce::int64 largestBytes = largestXmlBytes);

/** The same scan of the first bytes of a longer text: what the head holds is judged, and a
    construct the cut leaves open is not a fault. */
XmlScan scanXmlHead (std::string_view head);

/** The document's root element, parsed by JUCE only after the scan, and only when the parser
    reports no error; nothing otherwise. refusal, when given, says why. */
std::unique_ptr<juce::XmlElement> parseXml (
    std::string_view utf8, juce::int64 largestBytes = largestXmlBytes, juce::String* refusal = nullptr);
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::int64 largestBytes = largestXmlBytes);

/** JUCE's XML-in-binary wrapper (juce::AudioProcessor::copyXmlToBinary) starts with these bytes, "VC2!". */
inline constexpr juce::uint32 xmlBinaryMagic = 0x21324356;

/** The XML in JUCE's XML-in-binary wrapper (the magic, the text's length, the text, a zero byte),
    parsed as parseXml parses it; nothing for anything else. A length beyond the data reads the
    data there is, as JUCE does. */
std::unique_ptr<juce::XmlElement> parseXmlFromBinary (
    const void* data, size_t sizeInBytes, juce::int64 largestBytes = largestXmlBytes);

/** The root element's tag and the attributes the first bytes of a text hold whole, without its
    children: a preset's name comes early, before a room of megabytes in the same tag. */
struct XmlHead
{
    std::unique_ptr<juce::XmlElement> root; // null when the head is refused or holds no attribute of it
    bool wholeTag = false; // the head holds all of the root's start tag, so every attribute it has
};
XmlHead parseXmlHead (std::string_view head);

/** Why a file that JUCE parses itself (a juce::PropertiesFile) must not be opened; empty when it
    may be, or when there is no such file. */
juce::String xmlFileRefusal (const juce::File& file);
} // namespace safe
