// The guard in front of JUCE's XML parser: it refuses what would crash or hang the parser, and
// lets through everything the plug-in, its presets and JUCE's own writers produce.

#include "PluginProcessor.h"
#include "safe/Xml.h"
#include "support/HostileXml.h"
#include "support/Presets.h"

#include <gtest/gtest.h>

namespace
{
class Hostile : public testing::TestWithParam<test::HostileXml>
{
};
} // namespace

TEST_P (Hostile, IsRefusedWithAReasonBeforeJuceParsesIt)
{
    // The text must be turned down by the scan itself: a null result alone could also come from a
    // parser that tried and failed, so the reason and scanXml's own verdict are checked too.
    const auto text = GetParam().text();
    juce::String refusal;
    EXPECT_EQ (safe::parseXml (text, safe::largestXmlBytes, &refusal), nullptr);
    EXPECT_TRUE (refusal.isNotEmpty());
    EXPECT_TRUE (safe::scanXml (text).refused());
}

INSTANTIATE_TEST_SUITE_P (Texts, Hostile, testing::ValuesIn (test::hostileXml), test::RowName());

TEST (GuardedXml, ReadsEveryStateThePluginWritesAsJuceDoes)
{
    RoomAudioProcessor p;
    std::vector<float> samples (9600);
    // A decaying response of 0.2 s at 48 kHz; reversing the second channel below makes the two
    // differ.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::exp (-0.001f * (float) i) * ((i % 3) == 0 ? 1.0f : -0.5f);
    room::Responses stereo { samples, samples };
    std::reverse (stereo[1].begin(), stereo[1].end());
    // The name holds both kinds of quote, an ampersand and angle brackets, so the state has to
    // carry them escaped and the guard has to let those escapes through.
    p.setRoom (stereo, 48000.0, "Quote \" & <angle> 'room'");
    p.presets.switchSlot();
    p.presets.apply (test::factoryPreset ("Cathedral"));

    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto guarded = safe::parseXmlFromBinary (state.getData(), state.getSize());
    // JUCE reads the same bytes unguarded and serves as the reference. The false passed to
    // isEquivalentTo means that the order of attributes must match as well.
    const auto juces = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (guarded, nullptr);
    ASSERT_NE (juces, nullptr);
    EXPECT_TRUE (guarded->isEquivalentTo (juces.get(), false));
    EXPECT_NE (guarded->getChildByName ("SLOT"), nullptr);

    juce::MemoryBlock fixture;
    ASSERT_TRUE (juce::File (ZEVERU_TEST_FIXTURES).getChildFile ("layout2-room.state").loadFileAsData (fixture));
    EXPECT_NE (safe::parseXmlFromBinary (fixture.getData(), fixture.getSize()), nullptr);
}

namespace
{
struct Text : test::Row
{
    // Not owned: the characters must outlive the test run. The rows built at run time therefore
    // point into the constant strings at namespace scope below, not into temporaries.
    const char* text;
    bool accepted;
};

class ScannedText : public testing::TestWithParam<Text>
{
};

std::string nestedWithQuotedCloses (int levels)
{
    // Each tag's value looks like the end of an empty tag: counted as a close, it would hide the depth.
    std::string text;
    // Each level opens one tag and holds two false closes, one in each kind of quote, so a scanner
    // that tracks only one kind is caught as well.
    for (int i = 0; i < levels; ++i)
        text += "<a x=\"/>\" y='/>'>";
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

const std::string atTheLimit = test::nested (safe::deepestXmlNesting);
const std::string overTheLimit = test::nested (safe::deepestXmlNesting + 1);
const std::string quotedCloses = nestedWithQuotedCloses (safe::deepestXmlNesting + 1);
} // namespace

TEST_P (ScannedText, IsAcceptedOrRefusedAsJuceWouldSurviveIt)
{
    const auto& row = GetParam();
    // A row that fails prints the reason the scanner gave, which is empty if it wrongly accepted
    // the text.
    EXPECT_EQ (! safe::scanXml (row.text).refused(), row.accepted) << safe::scanXml (row.text).refusal;
}

// Rows come in groups: text that only looks dangerous inside comments, character data or quotes
// and must pass; references whose semicolon is missing or lies beyond the place where they have to
// end; depth; declarations; and text that is cut short, wrongly encoded or empty. In the row with
// "&lt:x" the only semicolon sits in a later comment, so a plain search for the next one would
// wrongly find an end. The nesting limit is inclusive: a depth equal to it passes and one more is
// refused.
INSTANTIATE_TEST_SUITE_P (Table, ScannedText,
    testing::Values (Text { "Declaration", R"(<?xml version="1.0" encoding="UTF-8"?> <STATE a="1"/>)", true },
        Text { "CommentAndCharacterData", "<!-- <!DOCTYPE in a comment --><A><![CDATA[ <!ENTITY x> ]]></A>", true },
        Text { "QuotedAngleAndSlash", R"(<A b="x>y/>" c='"/>'/>)", true },
        Text { "EscapedEntitiesOnly", "<A b=\"&lt;!DOCTYPE&gt; &amp; &#60;\">&lt;&#x3C;</A>", true },
        Text { "AReferenceWithoutItsSemicolon", "<A>&lt:x<!-- ;</A> -->", false },
        Text { "AReferenceInAValueRunningPastItsQuote", R"(<A b="&x" c=";"/>)", false },
        Text { "AnAmpersandAlone", "<A>fish & chips</A>", false },
        Text { "AnAmpersandInATag", R"(<A b="1"&lt:c="2"/>)", false },
        Text { "NestedToTheLimit", atTheLimit.c_str(), true },
        Text { "NestedOverTheLimit", overTheLimit.c_str(), false },
        Text { "QuotedClosesHideNoDepth", quotedCloses.c_str(), false },
        Text { "DoctypeInLowerCase", "<!doctype a><a/>", false },
        Text { "ElementDeclaration", "<A><!ELEMENT a ANY></A>", false },
        Text { "AngleInsideAValue", R"(<A b="<C/>"/>)", false },
        Text { "ProcessingInstructionInside", "<A><?pi x?></A>", false },
        Text { "CutInsideTheRootTag", "<STATE decay=", false }, Text { "UnclosedRoot", "<STATE a=\"1\">", false },
        Text { "NotUtf8", "<A b=\"\xff\xfe\"/>", false }, Text { "Empty", "", false }),
    test::RowName());

TEST (GuardedXml, TheRootTagIsReadFromTheHeadOfALargeFile)
{
    const auto text = test::hostileState ("", "Big") + std::string (100000, ' ');
    // A view into text, which has to stay alive while head is used, here and in the checks further
    // down.
    const std::string_view head (text.data(), 4096);
    const auto whole = safe::parseXmlHead (head);
    ASSERT_NE (whole.root, nullptr);
    EXPECT_TRUE (whole.wholeTag);
    EXPECT_EQ (whole.root->getStringAttribute ("presetName"), "Big");
    EXPECT_EQ (whole.root->getNumChildElements(), 0);

    // A room of megabytes in the root's own tag, after the name: the head ends inside it.
    const std::string roomy = R"(<STATE layout="2" presetName="Roomy" roomData=")" + std::string (10000, 'A') + R"(">)";
    // The name is complete within the first 4096 characters, but the 10000 of roomData are not.
    // The cut attribute is dropped whole instead of being returned shortened, and wholeTag tells
    // the caller that the tag went on.
    const auto cut = safe::parseXmlHead (std::string_view (roomy).substr (0, 4096));
    ASSERT_NE (cut.root, nullptr);
    EXPECT_FALSE (cut.wholeTag);
    EXPECT_EQ (cut.root->getStringAttribute ("presetName"), "Roomy");
    EXPECT_FALSE (cut.root->hasAttribute ("roomData"));

    EXPECT_EQ (safe::parseXmlHead (head.substr (0, 14)).root, nullptr) << "no attribute whole yet";
    // Reading only the head doesn't relax the refusals: a DOCTYPE before the root still yields no
    // element.
    EXPECT_EQ (safe::parseXmlHead ("<!DOCTYPE STATE>" + std::string (head)).root, nullptr);
    EXPECT_TRUE (safe::scanXmlHead (test::nested (100).substr (0, 300)).refused()) << "depth in the head counts";
    // 0xc3 opens a two-byte UTF-8 character whose second byte fell beyond the cut. A head may end
    // like that, though malformed bytes in a whole text are refused.
    EXPECT_FALSE (safe::scanXmlHead (R"(<STATE a="é)"
                                     "\xc3")
                      .refused())
        << "a character the cut split";
}

TEST (GuardedXml, ALengthPastTheDataReadsTheDataThereIs)
{
    juce::MemoryOutputStream out;
    // The binary form is a four-byte magic number, a four-byte length and then the text. The
    // length written here claims almost 2 GB for 14 characters, so the reader has to limit it to
    // the bytes it was given.
    out.writeInt ((int) safe::xmlBinaryMagic);
    out.writeInt (0x7ffffff0);
    out << "<STATE a=\"1\"/>";
    out.writeByte (0);
    const auto block = out.getMemoryBlock();
    // One byte less leaves out the terminating zero, so the text ends exactly at its last bracket
    // and the reader can't rely on a terminator.
    EXPECT_NE (safe::parseXmlFromBinary (block.getData(), block.getSize() - 1), nullptr);
    // Eight bytes are the header alone, with no text to parse.
    EXPECT_EQ (safe::parseXmlFromBinary (block.getData(), 8), nullptr);
}
