#pragma once

#include "safe/Xml.h"
#include "support/Rows.h"

#include <string>

/** Texts that crash or hang JUCE's XML parser, or would make it take the process down with
    them: anything a file handed to a user may hold. Each is a state or a preset of ours in every
    other respect, so that only the trap can be what refuses it. */
namespace test
{
/** A preset's values, as a preset file or a project holds them. */
inline std::string presetParams()
{
    return R"(<PARAM id="space" value="2"/><PARAM id="size" value="60"/><PARAM id="decay" value="3.3"/>)"
           R"(<PARAM id="predelay" value="20"/><PARAM id="early" value="50"/><PARAM id="bass" value="0"/>)"
           R"(<PARAM id="highs" value="55"/><PARAM id="mod" value="30"/><PARAM id="mix" value="77"/>)"
           R"(<PARAM id="sendEq" value="0"/><PARAM id="sendEqPost" value="0"/>)";
}

inline std::string hostileState (const std::string& doctype, const std::string& nameText)
{
    return doctype + R"(<STATE layout="2" presetName=")" + nameText + R"(">)" + presetParams() + "</STATE>";
}

inline std::string nested (int levels, const std::string& inside = {})
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    text += inside;
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

struct HostileXml : Row
{
    std::string (*text)();
};

inline const HostileXml hostileXml[] {
    { "EntityLoop", [] { return std::string (R"(<!DOCTYPE STATE [<!ENTITY x "&ax;">]><STATE presetName="&x;"/>)"); } },
    { "BillionLaughs",
        []
        {
            std::string doctype = R"(<!DOCTYPE STATE [<!ENTITY l0 "lol">)";
            for (int i = 1; i < 10; ++i)
            {
                doctype += "<!ENTITY l" + std::to_string (i) + " \"";
                for (int k = 0; k < 10; ++k)
                    doctype += "&l" + std::to_string (i - 1) + ";";
                doctype += "\">";
            }
            return hostileState (doctype + "]>", "&l9;");
        } },
    { "ExternalEntity", [] { return hostileState (R"(<!DOCTYPE STATE [<!ENTITY x SYSTEM "/etc/passwd">]>)", "&x;"); } },
    { "NestedTwoHundredThousand", [] { return nested (200000); } },
    { "NestedTenThousandInsideAState",
        [] { return R"(<STATE layout="2" presetName="Deep">)" + presetParams() + nested (10000) + "</STATE>"; } },
    { "OneByteOverTheBound",
        []
        {
            auto text = hostileState ("", "Large");
            text.insert (
                text.size() - std::string ("</STATE>").size(), (size_t) safe::largestXmlBytes + 1 - text.size(), ' ');
            return text;
        } },
    { "ValidStateWithADoctypeInFront", [] { return hostileState ("<!DOCTYPE STATE>", "Valid"); } },
    { "ReferenceThatSwallowsAComment", // found by fuzzing: JUCE's parser looped for ever
        []
        {
            return R"(<STATE layout="2" presetName="Loop">)" + presetParams()
                + R"(<PARAM id="mix"&lt:<!-- ;<a><?pi x?>text</a> -->/></STATE>)";
        } },
    { "ZeroByteThenNotUtf8", // found by fuzzing: JUCE's parser ran off the end of the text
        []
        {
            return std::string (R"(<STATE layout="2" presetName="Zero)") + '\0' + R"(">)" + presetParams() + "<!-- "
                + std::string (64, '\xd8') + "</STATE>";
        } },
};
} // namespace test
