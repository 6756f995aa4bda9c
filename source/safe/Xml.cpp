#include "safe/Xml.h"

namespace safe
{
namespace
{
constexpr auto npos = std::string_view::npos;

bool startsWithAt (std::string_view text, size_t at, std::string_view prefix) noexcept
{
    return text.compare (at, prefix.size(), prefix) == 0;
}

bool isDecimal (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHex (char c) noexcept
{
    return isDecimal (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNamePart (char c) noexcept
{
    return isDecimal (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '-';
}

/** The text as JUCE's parser reads it: up to its first zero byte. What follows one is never
    parsed, and is not checked either (it may be anything, and JUCE's parser walks off invalid
    UTF-8 and past the zero after it). */
std::string_view untilZero (std::string_view text) noexcept
{
    return text.substr (0, text.find ('\0'));
}

/** The head without a character the cut split: up to three bytes of an unfinished UTF-8 sequence. */
std::string_view withoutSplitCharacter (std::string_view head) noexcept
{
    size_t lead = head.size();
    for (int back = 0; back < 4 && lead > 0; ++back)
    {
        const auto byte = (unsigned char) head[--lead];
        if ((byte & 0xc0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const size_t length = byte < 0x80 ? 1 : (byte & 0xe0) == 0xc0 ? 2 : (byte & 0xf0) == 0xe0 ? 3 : 4;
        return head.size() - lead < length ? head.substr (0, lead) : head;
    }
    return head;
}

/** Walks the text once, construct by construct, counting the elements open at each point. */
class Scanner
{
public:
    Scanner (std::string_view textToScan, bool wholeText)
        : text (textToScan)
        , whole (wholeText)
    {
    }

    XmlScan run()
    {
        if (! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
            return refuse ("it is not UTF-8 text");

        const auto firstMark = text.find_first_not_of (" \t\r\n");
        for (size_t at = text.find_first_of ("<&"); at != npos; at = text.find_first_of ("<&", at))
        {
            at = text[at] == '&' ? reference (at) : construct (at, at == firstMark);
            if (at == npos)
                break;
        }
        if (scan.refused() || ! whole)
            return scan;

        // JUCE's parser takes a document cut inside its root's start tag for a whole element.
        const auto last = text.find_last_not_of (" \t\r\n");
        if (last == npos || text[last] != '>' || depth != 0)
            return refuse ("it is cut short");
        return scan;
    }

private:
    /** The construct at a '<': where the scan goes on, or npos where the text ends inside it. */
    size_t construct (size_t at, bool atStart)
    {
        if (startsWithAt (text, at, "<!--"))
            return skipPast (at + 4, "-->");
        if (startsWithAt (text, at, "<![CDATA["))
            return skipPast (at + 9, "]]>");
        // Every other "<!": a <!DOCTYPE with its entities, an <!ENTITY, an <!ELEMENT. JUCE's parser
        // expands entities without a bound, so none is let through.
        if (startsWithAt (text, at, "<!"))
            return refuseAt ("it declares a document type or an entity");
        if (startsWithAt (text, at, "<?"))
        {
            // The declaration at the very start, and nothing else.
            if (! atStart)
                return refuseAt ("it holds a processing instruction");
            return skipPast (at + 2, "?>");
        }
        if (startsWithAt (text, at, "</"))
        {
            depth = std::max (0, depth - 1);
            return skipPast (at + 2, ">");
        }
        return element (at);
    }

    /** An '&': JUCE reads a reference up to the next ';' wherever that is, past quotes and tags,
        so anything but a well-formed one would make it read the text otherwise than the scan. */
    size_t reference (size_t at)
    {
        size_t i = at + 1;
        bool (*isPart) (char) = isNamePart;
        if (i < text.size() && text[i] == '#')
        {
            const bool hex = ++i < text.size() && (text[i] == 'x' || text[i] == 'X');
            i += hex ? 1 : 0;
            isPart = hex ? isHex : isDecimal;
        }
        const auto first = i;
        while (i < text.size() && i - first < 32 && isPart (text[i]))
            ++i;
        if (i == text.size())
            return endsInside();
        if (i == first || text[i] != ';')
            return refuseAt ("an '&' starts no reference");
        return i + 1;
    }

    /** A start tag: its attributes' values may hold '>' and '/', never '<', and an '&' only as a
        reference. */
    size_t element (size_t at)
    {
        if (++depth > deepestXmlNesting)
            return refuseAt ("its elements nest deeper than " + juce::String (deepestXmlNesting));

        for (size_t i = at + 1; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '"' || c == '\'')
            {
                auto close = text.find_first_of (c == '"' ? "\"<&" : "'<&", i + 1);
                while (close != npos && text[close] == '&')
                {
                    close = reference (close);
                    close = close == npos ? npos : text.find_first_of (c == '"' ? "\"<&" : "'<&", close);
                }
                if (close == npos)
                    return scan.refused() ? npos : endsInside();
                if (text[close] == '<')
                    return refuseAt ("a '<' stands inside a tag");
                i = close;
                if (depth == 1 && scan.rootTagEnd == 0)
                    scan.rootAttributesEnd = i + 1;
            }
            else if (c == '<' || c == '&')
            {
                // JUCE ends the tag at an '&' and reads on as text: the two readings must not part.
                return refuseAt (juce::String ("a '") + c + "' stands inside a tag");
            }
            else if (c == '>')
            {
                if (depth == 1 && scan.rootTagEnd == 0)
                    scan.rootTagEnd = i + 1;
                if (text[i - 1] == '/')
                    --depth;
                return i + 1;
            }
        }
        return endsInside();
    }

    size_t skipPast (size_t from, std::string_view end)
    {
        const auto found = text.find (end, from);
        return found == npos ? endsInside() : found + end.size();
    }

    size_t endsInside()
    {
        if (whole)
            scan.refusal = "it is cut short";
        return npos;
    }

    size_t refuseAt (const juce::String& why)
    {
        scan.refusal = why;
        return npos;
    }

    XmlScan refuse (const juce::String& why)
    {
        scan.refusal = why;
        return scan;
    }

    std::string_view text;
    bool whole;
    int depth = 0;
    XmlScan scan;
};

juce::String tooLarge (juce::int64 largestBytes)
{
    return "it is larger than " + juce::File::descriptionOfSizeInBytes (largestBytes);
}
} // namespace

XmlScan scanXml (std::string_view utf8, juce::int64 largestBytes)
{
    if ((juce::int64) utf8.size() > largestBytes)
        return { tooLarge (largestBytes), 0 };
    return Scanner (untilZero (utf8), true).run();
}

XmlScan scanXmlHead (std::string_view head)
{
    return Scanner (withoutSplitCharacter (untilZero (head.substr (0, (size_t) largestXmlBytes))), false).run();
}

std::unique_ptr<juce::XmlElement> parseXml (std::string_view text, juce::int64 largestBytes, juce::String* refusal)
{
    const auto scan = scanXml (text, largestBytes);
    const auto utf8 = untilZero (text);
    juce::String why = scan.refusal;
    std::unique_ptr<juce::XmlElement> root;
    if (! scan.refused())
    {
        juce::XmlDocument document (juce::String::fromUTF8 (utf8.data(), (int) utf8.size()));
        root = document.getDocumentElement();
        why = document.getLastParseError(); // set, too, for an entity it had to leave unexpanded
        if (root == nullptr && why.isEmpty())
            why = "it holds no element";
        if (why.isNotEmpty())
            root.reset();
    }
    if (refusal != nullptr)
        *refusal = why;
    return root;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::int64 largestBytes)
{
    return parseXml (utf8Of (text), largestBytes);
}

std::unique_ptr<juce::XmlElement> parseXmlFromBinary (const void* data, size_t sizeInBytes, juce::int64 largestBytes)
{
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != xmlBinaryMagic)
        return nullptr;
    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength == 0 || declaredLength > 0x7fffffff)
        return nullptr;
    const auto* text = juce::addBytesToPointer (static_cast<const char*> (data), 8);
    return parseXml (std::string_view (text, std::min ((size_t) declaredLength, sizeInBytes - 8)), largestBytes);
}

XmlHead parseXmlHead (std::string_view head)
{
    const auto scan = scanXmlHead (head);
    if (scan.refused() || (scan.rootTagEnd == 0 && scan.rootAttributesEnd == 0))
        return {};
    // A tag the head cuts is closed after its last whole attribute: JUCE reads only what the scan saw.
    const bool wholeTag = scan.rootTagEnd != 0;
    auto text = juce::String::fromUTF8 (head.data(), (int) (wholeTag ? scan.rootTagEnd : scan.rootAttributesEnd));
    juce::XmlDocument document (wholeTag ? text : text + "/>");
    auto root = document.getDocumentElement (true);
    if (document.getLastParseError().isNotEmpty())
        root.reset();
    return { std::move (root), wholeTag };
}

juce::String xmlFileRefusal (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    if (file.getSize() > largestXmlBytes)
        return tooLarge (largestXmlBytes);
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return "it cannot be read";
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return "it is not UTF-8 text";
    // A file cut short is JUCE's to cope with (it reads what it can): judged as a head, it can
    // still be written over.
    return scanXmlHead (utf8Of (bytes)).refusal;
}
} // namespace safe
