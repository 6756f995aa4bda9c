/*
 * Tests how the processor saves its state and what it makes of the states it reads back. Most
 * tests build a state, either by saving one instance or by wrapping XML text with binaryOf,
 * restore it into a processor, then look at the parameters, the loaded room or a second save. A
 * state that cannot be read must leave the next save byte for byte the same, while a readable
 * state with unusable room text still delivers its parameters. Rooms travel as 16-bit text folded
 * to one channel, with the full set of channels beside it. The last tests compare rendered sound
 * with a stored recording and save while large allocations fail.
 */
#include "PluginProcessor.h"
#include "room/files/RoomFile.h"
#include "room/files/RoomText.h"
#include "room/tables/Spec.h"
#include "support/AllocationCounter.h"
#include "support/AudioFiles.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock saved (RoomAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> savedXml (RoomAudioProcessor& p)
{
    const auto block = saved (p);
    // Yields null when the header or the XML is not accepted, so callers that dereference the
    // result at once rely on the save being well formed.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // The parsed element is dereferenced unchecked, so the text must be well-formed XML. Tests of
    // malformed text put their bytes together by hand instead.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

void restore (RoomAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

float plain (RoomAudioProcessor& p, const char* id)
{
    return test::plainValue (p.parameters, id);
}

juce::String paramsXml (const juce::String& rootAttributes, const juce::String& children)
{
    // Both strings are pasted in unescaped, so callers pass finished attribute and element text.
    // Empty attributes give "<STATE >", which is valid and carries no layout marker.
    return "<STATE " + rootAttributes + ">" + children + "</STATE>";
}
} // namespace

TEST (State, AFreshInstanceSavesTheWrapperLayoutAndEveryParameter)
{
    RoomAudioProcessor p;
    const auto block = saved (p);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // The wrapper alone takes 9 bytes: 4 of magic, 4 of little-endian text length and a closing
    // zero that the length does not count. The reads below need at least these, so a shorter block
    // ends the test here.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // No length is passed here, so the conversion runs until the closing zero checked above.
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) bytes + 8)
                     .startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE"));

    const auto xml = savedXml (p);
    EXPECT_EQ (xml->getIntAttribute ("layout"), 2);
    // One child per parameter, so adding or removing a parameter changes this number.
    EXPECT_EQ (xml->getNumChildElements(), 18);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");
    // Room and theme attributes are written only once the instance has a room or a theme of its
    // own, as later tests show. A fresh one must not claim either.
    for (const char* absent : { "roomData", "roomSr", "roomName", "darkMode" })
        EXPECT_FALSE (xml->hasAttribute (absent)) << absent;
}

TEST (State, RoomTravelsAsSixteenBitBase64)
{
    RoomAudioProcessor p;
    // The peak is already 1, so normalising leaves the four samples alone and the expected text
    // can be worked out by hand. Its leading 8 is the byte count: four samples of two bytes.
    p.setRoom ({ 1.0f, -1.0f, 0.5f, 0.0f }, 44100.0, "Tiny");
    const auto xml = savedXml (p);

    // FF 7F  01 80  00 40  00 00: 0.5 * 32767 = 16383.5 rounds to the even 16384.
    EXPECT_EQ (xml->getStringAttribute ("roomData"), "8.++W..B.P...");
    EXPECT_EQ (xml->getDoubleAttribute ("roomSr"), 44100.0);
    EXPECT_EQ (xml->getStringAttribute ("roomName"), "Tiny");
}

namespace
{
/** Channels of noise, the first peaking at exactly 1 so that normalising changes nothing. */
room::Responses noiseChannels (int channels)
{
    const auto noise = test::noise (channels, 5000, 21, 0.9f);
    room::Responses responses;
    for (int ch = 0; ch < channels; ++ch)
        responses.emplace_back (noise.getReadPointer (ch), noise.getReadPointer (ch) + noise.getNumSamples());
    // A peak of exactly 1 lets the round trip be compared with the input itself, without dividing
    // by a gain first.
    responses[0][7] = 1.0f;
    return responses;
}

// The parameter is the number of channels in the room.
class ARoomOf : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P (ARoomOf, SurvivesARoundTripWithinHalfAStep)
{
    const auto responses = noiseChannels (GetParam());
    RoomAudioProcessor first, second;
    first.setRoom (responses, 96000.0, "Noise");
    // Goes through a second instance, so nothing still held in memory by the first can make the
    // comparison pass.
    restore (second, saved (first));

    const auto room = second.loadedRoom();
    ASSERT_NE (room, nullptr);
    ASSERT_EQ (room->responses.size(), responses.size());
    for (size_t ch = 0; ch < responses.size(); ++ch)
    {
        const auto& restored = room->responses[ch];
        ASSERT_EQ (restored.size(), responses[ch].size());
        // Rounding to a step of 1/32767 moves a sample by at most half a step, about 0.0000153.
        // The extra 1e-7 leaves space for float rounding.
        for (size_t i = 0; i < restored.size(); ++i)
            ASSERT_NEAR (restored[i], responses[ch][i], 0.5f / 32767.0f + 1e-7f) << "channel " << ch << ", " << i;
    }
    EXPECT_EQ (room->sampleRate, 96000.0);
    EXPECT_EQ (room->name, "Noise");
}

TEST_P (ARoomOf, LeavesAReaderOfOneChannelItsChannelsFoldedToOne)
{
    // What the version before rooms kept their channels made of the file: the first two averaged.
    const auto responses = noiseChannels (GetParam());
    RoomAudioProcessor p;
    p.setRoom (responses, 48000.0, "Noise");
    // Only "roomData" is read here, as a reader of one channel would do, and the attributes that
    // hold the other channels are ignored.
    const auto roomData = savedXml (p)->getStringAttribute ("roomData");
    const auto oneChannel = room::decodeRoomText (roomData);
    ASSERT_TRUE (oneChannel);

    // Such a reader, which normalises what it reads, stores it back unchanged, so that the channels
    // beside it are still known as its own.
    RoomAudioProcessor older;
    older.setRoom (*oneChannel, 48000.0, "Noise");
    EXPECT_EQ (savedXml (older)->getStringAttribute ("roomData"), roomData);

    room::Responses folded { room::foldedToOne (responses) };
    // Averaging channels lowers the peak, and the saved text holds the fold after normalising, so
    // the expected samples need the same scaling before they can be compared.
    room::normaliseRoom (folded);
    ASSERT_EQ (oneChannel->size(), folded[0].size());
    for (size_t i = 0; i < folded[0].size(); ++i)
        ASSERT_NEAR ((*oneChannel)[i], folded[0][i], 0.5f / 32767.0f + 1e-7f) << i;
}

INSTANTIATE_TEST_SUITE_P (OneTwoAndFourChannels, ARoomOf, testing::Values (1, 2, 4),
    [] (const auto& row) { return std::to_string (row.param) + "Channels"; });

namespace
{
/** An edit of a saved true-stereo room's attributes that its channels must not survive. */
struct ChannelsEdit : test::Row
{
    const char* attribute;
    const char* value; // null: the "roomData" of another room
};

class ChannelsThatDoNotFit : public testing::TestWithParam<ChannelsEdit>
{
};
} // namespace

TEST_P (ChannelsThatDoNotFit, LeaveTheRoomFoldedToOne)
{
    // A reader of one channel keeps attributes it does not know and writes its own room into
    // "roomData": channels beside another room's data are that older room's.
    RoomAudioProcessor source;
    source.setRoom (noiseChannels (4), 48000.0, "Wide");
    auto xml = savedXml (source);
    RoomAudioProcessor other;
    // 300 samples against the 5000 of the wide room, so the length alone tells which of the two
    // was loaded.
    other.setRoom (std::vector<float> (300, 0.25f), 48000.0, "Other");
    const auto otherData = savedXml (other)->getStringAttribute ("roomData");
    xml->setAttribute (GetParam().attribute, GetParam().value != nullptr ? juce::String (GetParam().value) : otherData);
    // Decoded after the edit, because the "roomData" row swaps the text: that row expects the 300
    // samples of the other room, the remaining rows the folded 5000.
    const auto expected = room::decodeRoomText (xml->getStringAttribute ("roomData"));

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    RoomAudioProcessor p;
    restore (p, block);
    const auto room = p.loadedRoom();
    ASSERT_NE (room, nullptr);
    ASSERT_EQ (room->numChannels(), 1);
    // The room itself must survive. Only the channels beside it are given up when their count,
    // name, hash or data does not match.
    ASSERT_EQ (room->length(), expected->size());
    // The processor normalises a room as it loads it, so the decoded sample is divided by the
    // largest one before comparing.
    EXPECT_NEAR (
        room->responses[0][10], (*expected)[10] / *std::max_element (expected->begin(), expected->end()), 1e-6f);
}

// The eight bytes of "ShortOfTheirCount" hold four 16-bit samples, where four channels of 5000
// need 20000 samples.
INSTANTIATE_TEST_SUITE_P (Edited, ChannelsThatDoNotFit,
    testing::Values (ChannelsEdit { "AnotherRoomsData", "roomData", nullptr },
        ChannelsEdit { "UndecodableChannels", "roomChannels", "not base64" },
        ChannelsEdit { "ThreeChannels", "roomChannelCount", "3" },
        ChannelsEdit { "ShortOfTheirCount", "roomChannels", "8.++W..B.P..." },
        ChannelsEdit { "ForeignHash", "roomChannelsOf", "0" },
        ChannelsEdit { "AnotherRoomsName", "roomName", "Mirror" },
        ChannelsEdit { "CountBeyondAnyInteger", "roomChannelCount", "99999999999999999999" }),
    test::RowName());

// An index of "space" as an old project stored it, and the index it must become.
struct SpaceIndex
{
    int stored, restored;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing row, so it has
// to stay in the namespace of SpaceIndex.
void PrintTo (const SpaceIndex& row, std::ostream* out)
{
    *out << row.stored << " -> " << row.restored;
}

class StoredSpace : public testing::TestWithParam<SpaceIndex>
{
};

// The same stored number means different things with and without the marker: 4 becomes 3 in an
// unmarked state but stays 4 under layout 2. Migrating a marked state would shift its space a
// second time.
TEST_P (StoredSpace, MigratesOnlyWithoutTheLayoutMarker)
{
    const auto [stored, restored] = GetParam();
    const auto param = "<PARAM id=\"space\" value=\"" + juce::String (stored) + "\"/>";
    RoomAudioProcessor old;
    restore (old, binaryOf (paramsXml ("", param)));
    EXPECT_EQ (plain (old, "space"), (float) restored) << "old";

    if (stored <= 4) // the current layout has five spaces
    {
        RoomAudioProcessor current;
        restore (current, binaryOf (paramsXml ("layout=\"2\"", param)));
        EXPECT_EQ (plain (current, "space"), (float) stored) << "current";
    }
}

// Old indices 3 and 4 both land on 3, and 5 moves down to 4 to close the gap.
INSTANTIATE_TEST_SUITE_P (EveryOldIndex, StoredSpace,
    testing::Values (SpaceIndex { 0, 0 }, SpaceIndex { 1, 1 }, SpaceIndex { 2, 2 }, SpaceIndex { 3, 3 },
        SpaceIndex { 4, 3 }, SpaceIndex { 5, 4 }),
    [] (const auto& row) { return "Index" + std::to_string (row.param.stored); });

TEST (State, RemovedParametersDisappearAndUnknownOnesStay)
{
    RoomAudioProcessor p;
    // "tension" comes twice, with other children between, so removing only the first match would
    // be noticed. "decay" sits among the removed ones to show that its value is still read.
    restore (p,
        binaryOf (paramsXml ("layout=\"2\"",
            "<PARAM id=\"tension\" value=\"3\"/><PARAM id=\"decay\" value=\"4.2\"/>"
            "<PARAM id=\"excite\" value=\"1\"/><PARAM id=\"tension\" value=\"1\"/>"
            "<PARAM id=\"future\" value=\"7\"/>")));
    EXPECT_FLOAT_EQ (plain (p, "decay"), 4.2f);
    const auto xml = savedXml (p);
    int tension = 0, excite = 0, future = 0;
    for (auto* child : xml->getChildIterator())
    {
        // Each comparison adds 1 when it holds, so the totals count children and would also show a
        // duplicate.
        tension += child->getStringAttribute ("id") == "tension";
        excite += child->getStringAttribute ("id") == "excite";
        future += child->getStringAttribute ("id") == "future";
    }
    EXPECT_EQ (tension + excite, 0);
    EXPECT_EQ (future, 1);
}

struct RoomRate : test::Row
{
    // The whole attribute text, not only its value, so that an empty string stands for a state
    // without the attribute.
    const char* attribute;
};

class StoredRoomRate : public testing::TestWithParam<RoomRate>
{
};

TEST_P (StoredRoomRate, FallsBackTo48k)
{
    RoomAudioProcessor source;
    // Only the room text is taken from this save. Its rate of 22050 differs from the fallback, so
    // the 48000 expected below cannot have come from here.
    source.setRoom ({ 0.5f, 0.25f, 1.0f, -0.5f, 0.1f }, 22050.0, "r");
    const auto roomData = savedXml (source)->getStringAttribute ("roomData");

    RoomAudioProcessor p;
    restore (p, binaryOf (paramsXml ("layout=\"2\" roomData=\"" + roomData + "\" " + GetParam().attribute, "")));
    ASSERT_NE (p.loadedRoom(), nullptr);
    EXPECT_EQ (p.loadedRoom()->sampleRate, 48000.0);
    EXPECT_EQ (p.loadedRoom()->length(), 5u);
}

// 1e-30 and 1e300 are positive and finite, so a test for sign and NaN alone would accept them: the
// rate has to lie within a range.
INSTANTIATE_TEST_SUITE_P (MissingOrNonsense, StoredRoomRate,
    testing::Values (RoomRate { "Missing", "" }, RoomRate { "Zero", "roomSr=\"0\"" },
        RoomRate { "Negative", "roomSr=\"-44100\"" }, RoomRate { "NotANumber", "roomSr=\"nan\"" },
        RoomRate { "Tiny", "roomSr=\"1e-30\"" }, RoomRate { "Huge", "roomSr=\"1e300\"" },
        RoomRate { "Word", "roomSr=\"fast\"" }),
    test::RowName());

// Tells a missing child from a child without a value: the first keeps what the instance had, the
// second resets the parameter to its default.
TEST (State, ParametersLeftOutOfAStateKeepTheirValues)
{
    RoomAudioProcessor p;
    test::setPlain (p.parameters, "size", 83.0f);
    restore (p, binaryOf (paramsXml ("layout=\"2\"", "<PARAM id=\"mix\" value=\"60\"/><PARAM id=\"decay\"/>")));
    EXPECT_FLOAT_EQ (plain (p, "mix"), 60.0f);
    EXPECT_FLOAT_EQ (plain (p, "size"), 83.0f) << "no child: kept";
    EXPECT_FLOAT_EQ (plain (p, "decay"), 1.6f) << "a child without a value: the default";
    // The state that came in had no child for "size", yet the next save must write its value, or
    // the kept 83 would be lost on the following load.
    EXPECT_TRUE (savedXml (p)->getChildByAttribute ("id", "size")->hasAttribute ("value"));
}

TEST (State, AProjectFromBeforeTheMixControlsPlaysThemAtTheirDefaults)
{
    // Recalled into an instance that is frozen, narrow, ducked and synced, a project of 1.8.1
    // (no children for the controls appended since) must sound as it did, not stay frozen.
    RoomAudioProcessor p;
    // Every value here is set before the recall, so the appended controls have something to be
    // reset from and "size" has something to keep.
    for (auto [id, value] : { std::pair { "freeze", 1.0f }, { "width", 30.0f }, { "duck", 80.0f },
             { "predelaySync", 5.0f }, { "size", 83.0f } })
        test::setPlain (p.parameters, id, value);
    restore (p, binaryOf (paramsXml ("layout=\"2\"", "<PARAM id=\"mix\" value=\"60\"/>")));
    for (const char* appended : { "freeze", "width", "duck", "predelaySync" })
        EXPECT_FLOAT_EQ (plain (p, appended), room::findParameter (appended)->defaultValue) << appended;
    EXPECT_FLOAT_EQ (plain (p, "size"), 83.0f) << "one of 1.8.1's: kept";
}

TEST (State, AStateWithoutARoomKeepsTheLoadedOne)
{
    RoomAudioProcessor p;
    p.setRoom ({ 0.1f, 0.2f, 0.3f, 0.4f }, 48000.0, "Kept");
    restore (p, binaryOf (paramsXml ("layout=\"2\"", "<PARAM id=\"mix\" value=\"60\"/>")));
    EXPECT_FLOAT_EQ (plain (p, "mix"), 60.0f);
    EXPECT_EQ (p.loadedRoom()->name, "Kept");
    // Keeping the room in memory is not enough: the state just read has no room attributes, and
    // the next save must still write them.
    EXPECT_TRUE (savedXml (p)->hasAttribute ("roomData"));
}

TEST (State, TheProjectsThemeWinsOverThePerUserOne)
{
    RoomAudioProcessor p;
    // The per-user theme depends on the machine that runs the test, so it is read first and the
    // project is given the opposite one.
    const bool userDefault = p.ioDark();
    restore (
        p, binaryOf (paramsXml (juce::String ("layout=\"2\" darkMode=\"") + (userDefault ? "0" : "1") + "\"", "")));
    EXPECT_EQ (p.ioDark(), ! userDefault);
    EXPECT_TRUE (savedXml (p)->hasAttribute ("darkMode"));
}

namespace
{
/** A project with a room and a decay of its own, saved before anything bad arrives. */
struct AProject : testing::Test
{
    void SetUp() override
    {
        p.setRoom ({ 0.3f, -0.6f, 0.9f, 0.1f }, 48000.0, "Original");
        test::setPlain (p.parameters, "decay", 3.3f);
        // Taken last, once the room and decay are set, as the tests compare later saves with it
        // byte for byte.
        before = saved (p);
    }

    RoomAudioProcessor p;
    juce::MemoryBlock before;
};

juce::MemoryBlock goodBinary()
{
    // Its decay of 7 differs from the 3.3 of AProject, so a damaged copy that was read after all
    // would show in the next save.
    return binaryOf (paramsXml ("layout=\"2\"", "<PARAM id=\"decay\" value=\"7\"/>"));
}

struct BadState : test::Row
{
    // A function rather than a finished block, so each state is built when its test runs and not
    // during static initialisation.
    juce::MemoryBlock (*make)();
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would add a second Test base.
class BadStateFor : public AProject, public testing::WithParamInterface<BadState>
{
};

const BadState badStates[] {
    { "TooShort", [] { return juce::MemoryBlock ("VC2!\x01\0\0", 8); } },
    { "WrongMagic",
        []
        {
            auto block = goodBinary();
            static_cast<char*> (block.getData())[0] = 'X';
            return block;
        } },
    { "ZeroLength",
        []
        {
            auto block = goodBinary();
            // Bytes 4 to 7 are the text length. The XML after them stays whole, so only the zero
            // length speaks against this state.
            std::memset (static_cast<char*> (block.getData()) + 4, 0, 4);
            return block;
        } },
    { "HugeLengthAndCutXml", // the length field promises far more than the data holds
        []
        {
            auto block = goodBinary();
            // Four bytes of 0x7f read as 2139062143, the length field still being positive as a
            // signed integer.
            std::memset (static_cast<char*> (block.getData()) + 4, 0x7f, 4);
            // 40 bytes leave 32 of text after the header, which ends inside the XML declaration.
            block.setSize (40);
            return block;
        } },
    { "BrokenXml", [] { return juce::MemoryBlock ("VC2!\x10\0\0\0<STATE decay=\"\0", 21); } },
    { "OtherRoot", [] { return binaryOf ("<OTHER layout=\"2\"><PARAM id=\"decay\" value=\"7\"/></OTHER>"); } },
    { "Empty", [] { return juce::MemoryBlock(); } },
};
} // namespace

TEST_P (BadStateFor, AProjectChangesNothingAndThrowsNothing)
{
    EXPECT_NO_THROW (restore (p, GetParam().make()));
    // Compares entire saves, so a change to the room, the name or any saved parameter fails, not
    // only one to the decay.
    EXPECT_EQ (saved (p), before);
}

INSTANTIATE_TEST_SUITE_P (Refused, BadStateFor, testing::ValuesIn (badStates), test::RowName());

// Undecodable or too short room text, or a count the text does not hold (found by fuzzing: a
// count alone made 11 million samples of silence): the parameters arrive, the room stays.
struct RoomText : test::Row
{
    // A byte count, a dot, then six bits per character.
    const char* text;
};

class BadRoomTextFor : public AProject, public testing::WithParamInterface<RoomText>
{
};

TEST_P (BadRoomTextFor, AProjectKeepsItsRoomAndTakesTheParameters)
{
    restore (p,
        binaryOf (paramsXml (
            "layout=\"2\" roomData=\"" + juce::String (GetParam().text) + "\"", "<PARAM id=\"mix\" value=\"40\"/>")));
    EXPECT_FLOAT_EQ (plain (p, "mix"), 40.0f);
    ASSERT_NE (p.loadedRoom(), nullptr);
    EXPECT_EQ (p.loadedRoom()->name, "Original");
}

// The count must be covered by the characters: "8.++W." promises 8 bytes, but three characters
// carry 18 bits, which is 2 whole bytes. "1.AB" has its byte, yet that is less than one 16-bit
// sample.
INSTANTIATE_TEST_SUITE_P (Refused, BadRoomTextFor,
    testing::Values (RoomText { "NotBase64", "not base64 at all" }, RoomText { "ShortOfItsCount", "3.A" },
        RoomText { "OneByte", "1.AB" }, RoomText { "CountWithoutData", "2." }, RoomText { "Empty", "" },
        RoomText { "HugeCountAlone", "22718208." }, RoomText { "EightBytesInThreeCharacters", "8.++W." },
        RoomText { "CountBeyondAnyInteger", "99999999999999999999.AB" }),
    test::RowName());

TEST (State, AnOddByteCountOfARoomKeepsItsWholeWordsOnly)
{
    RoomAudioProcessor odd;
    // Five bytes make two 16-bit samples with one byte over. The odd byte is dropped and the room
    // is still accepted, unlike the single byte refused above.
    restore (odd, binaryOf (paramsXml ("layout=\"2\" roomData=\"5.++W..B\"", "")));
    ASSERT_NE (odd.loadedRoom(), nullptr);
    EXPECT_EQ (odd.loadedRoom()->length(), 2u);
}

TEST (State, TextThatIsNotUtf8IsRefused)
{
    // Found by fuzzing: JUCE's XML parser walked off the end of this header's invalid UTF-8.
    const char* found = "VkMyIeIAAAA8P9HR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHR////////////////"
                        "/////////////////////////////////////9HR0dHR0dHR0dHR0dHR0dHR0dHR0dHR0dHReG1sIHZlcnNpb249"
                        "IjE1MCLR0XhtbCB2ZXJzaW9uPSIxNTAiIG5lY29kaW5nPSJVVEYtOCI/PiA8U1RBVEUgbGH/////IHJvb208UEFSQU0g"
                        "aWQ9Im5zaW9uIiB1ZT0iMSIvPjwvU1RBVEU+AA==";
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, found));

    RoomAudioProcessor p;
    const auto before = saved (p);
    restore (p, bytes.getMemoryBlock());
    EXPECT_EQ (saved (p), before);

    // The same instance is used again, to show that the refusal left it able to read a valid
    // state.
    restore (p, binaryOf (paramsXml ("layout=\"2\"", "<PARAM id=\"mix\" value=\"61\"/>")));
    EXPECT_FLOAT_EQ (plain (p, "mix"), 61.0f) << "valid text still reads";
}

TEST (State, AProcessingInstructionInsideTheStateIsRefusedNotHungOn)
{
    // Found by fuzzing: JUCE's XML parser loops for ever on a processing instruction followed by
    // text inside an element. A host opening such a project would hang.
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE layout=\"2\"><?pi x?>) "
                              "<PARAM id=\"mix\" value=\"61\"/></STATE>";
    // The wrapper is written by hand because binaryOf would first run this text through the same
    // parser, and the test itself would hang.
    juce::MemoryOutputStream bytes;
    bytes.writeInt (0x21324356); // "VC2!", little-endian
    // Counts the bytes of the text without the zero written after it, as in a real save.
    bytes.writeInt ((int) text.getNumBytesAsUTF8());
    bytes << text;
    bytes.writeByte (0);

    RoomAudioProcessor p;
    const auto before = saved (p);
    restore (p, bytes.getMemoryBlock());
    EXPECT_EQ (saved (p), before);
}

TEST (State, NonFiniteValuesFallBackToTheDefaults)
{
    RoomAudioProcessor p;
    // "size" carries an ordinary value, to show that a bad neighbour costs only its own parameter.
    restore (p,
        binaryOf (paramsXml ("layout=\"2\"",
            "<PARAM id=\"decay\" value=\"nan\"/><PARAM id=\"mix\" value=\"inf\"/>"
            "<PARAM id=\"size\" value=\"80\"/>")));
    EXPECT_FLOAT_EQ (plain (p, "decay"), 1.6f);
    EXPECT_FLOAT_EQ (plain (p, "mix"), 25.0f);
    EXPECT_FLOAT_EQ (plain (p, "size"), 80.0f);
}

namespace
{
/** A project saved with a room before rooms kept their channels, and what it played then. */
const juce::File layout2State = juce::File (ZEVERU_TEST_FIXTURES).getChildFile ("layout2-room.state");
// The recording as raw floats in two channels, written by the same playProject that the comparison
// uses.
const juce::File layout2Sound = juce::File (ZEVERU_TEST_FIXTURES).getChildFile ("layout2-room.f32");

juce::AudioBuffer<float> playProject (const juce::MemoryBlock& state)
{
    // Offline, the room is ready from the first block on, wherever the loader thread stands.
    RoomAudioProcessor p;
    p.setNonRealtime (true);
    restore (p, state);
    p.prepareToPlay (48000.0, 512);
    // Recording and comparison must get identical input, so another length, block size or noise
    // here makes the stored sound useless until it is written again.
    auto audio = test::noise (2, 24000, 11);
    test::processInBlocks (p, audio, 512);
    return audio;
}

/** Writes the fixture with the code as it stands: run once, when the format is about to change. */
void writeLayout2Fixture()
{
    RoomAudioProcessor p;
    for (auto [id, value] :
        std::initializer_list<std::pair<const char*, float>> { { "space", (float) room::roomFileSpace }, { "mix", 40 },
            { "decay", 1.2f }, { "size", 60 }, { "early", 50 }, { "predelay", 12 }, { "mod", 40 }, { "bass", 20 },
            { "highs", 40 }, { "sendEq", 3 }, { "sendEqPost", 1 } })
        test::setPlain (p.parameters, id, value);
    // A quarter of a second at 44100, while playProject runs at 48000, so the recording also
    // covers a room whose rate is not that of the host.
    const auto room = test::decayingNoise (11025, 21);
    p.setRoom (std::vector<float> (room.getReadPointer (0), room.getReadPointer (0) + room.getNumSamples()), 44100.0,
        "fixture");
    const auto state = saved (p);
    layout2State.replaceWithData (state.getData(), state.getSize());
    // Rendered from the saved block and not from this instance, so the recording follows the same
    // path as the later comparison.
    test::writeRawFloats (layout2Sound, playProject (state));
}
} // namespace

TEST (State, AProjectOfTheCurrentLayoutWithARoomPlaysAsItDid)
{
    // With the variable set, the fixture is overwritten first and the comparison below runs
    // against what was just written, so it says nothing about older sound.
    if (std::getenv ("ZEVERU_WRITE_FIXTURES") != nullptr)
        writeLayout2Fixture();

    juce::MemoryBlock state, sound;
    ASSERT_TRUE (layout2State.loadFileAsData (state));
    ASSERT_TRUE (layout2Sound.loadFileAsData (sound));
    const auto played = playProject (state);
    // For 24000 samples in two channels this is 192000 bytes. A recording of another length ends
    // the test before any samples are compared.
    ASSERT_EQ (sound.getSize(), sizeof (float) * 2 * (size_t) played.getNumSamples());

    const auto then = test::readRawFloats (sound, 2);

    // Exact on the machine that wrote it; elsewhere the transforms may round differently.
    EXPECT_LT (test::differenceDb (then, played), -120.0);
}

namespace
{
/** A true-stereo room of four seconds, each response its own, with nothing but its seed to tell it. */
room::Responses trueStereoRoom (int seed)
{
    room::Responses responses;
    for (int ch = 0; ch < 4; ++ch)
    {
        const auto noise = test::decayingNoise (192000, seed + ch, 4.0f);
        responses.emplace_back (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
    }
    return responses;
}

/** What a save keeps when no single allocation may be larger than a limit. */
struct Pressure : test::Row
{
    size_t largestAllocation;
    size_t playingChannels; // 0: no room
    // Whether the slot that is not playing comes back with its own settings. If false,
    // slotChannels is not looked at.
    bool slotKept;
    size_t slotChannels;
};

class UnderMemoryPressure : public testing::TestWithParam<Pressure>
{
};
} // namespace

TEST_P (UnderMemoryPressure, ASaveKeepsWhatFitsAndNeverNothing)
{
    // Without the interposed allocator the limit would have no effect and the rows with a small
    // one would fail, so the test is skipped.
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "the allocator cannot be interposed in this build";
    const auto& row = GetParam();

    // Slot A: one room and Mix 20; slot B, playing: another room and Mix 61.
    RoomAudioProcessor p;
    p.setRoom (trueStereoRoom (1), 48000.0, "A's room");
    test::setPlain (p.parameters, "mix", 20.0f);
    p.presets.switchSlot();
    p.setRoom (trueStereoRoom (5), 48000.0, "B's room");
    test::setPlain (p.parameters, "mix", 61.0f);

    juce::MemoryBlock state;
    {
        // The inner scope ends the limit as soon as the save is done. Restoring needs large blocks
        // itself and must not fail for want of them.
        AllocationLimit limit (row.largestAllocation);
        p.getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 0u);

    RoomAudioProcessor restored;
    restore (restored, state);
    // Expected in every row, even where no room fits: the playing parameters are the last thing a
    // save may give up.
    EXPECT_FLOAT_EQ (plain (restored, "mix"), 61.0f);
    const auto playing = restored.loadedRoom();
    // No room counts as zero channels, which lets one column of the table cover both cases.
    EXPECT_EQ (playing == nullptr ? 0 : playing->responses.size(), row.playingChannels);

    restored.presets.switchSlot();
    // When the other slot was dropped, switching to it finds the playing settings, so Mix stays at
    // 61.
    EXPECT_FLOAT_EQ (plain (restored, "mix"), row.slotKept ? 20.0f : 61.0f);
    if (row.slotKept)
    {
        ASSERT_NE (restored.loadedRoom(), nullptr);
        EXPECT_EQ (restored.loadedRoom()->name, "A's room");
        EXPECT_EQ (restored.loadedRoom()->responses.size(), row.slotChannels);
    }
}

// A folded room of 192000 samples is 384000 bytes, or 512000 characters of text. Four channels at
// that density need 2048000, above the 1843200 of the second row. Two folded rooms need 1024000
// before any other XML, which already fills the third limit, and a single one is far beyond the
// 65536 of the last.
INSTANTIATE_TEST_SUITE_P (Limits, UnderMemoryPressure,
    testing::Values (Pressure { "NoLimit", SIZE_MAX, 4, true, 4 },
        Pressure { "EveryChannelTooLarge", 1800 * 1024, 1, true, 1 },
        Pressure { "TwoFoldedRoomsTooLarge", 1000 * 1024, 1, false, 0 },
        Pressure { "EveryRoomTooLarge", 64 * 1024, 0, false, 0 }),
    test::RowName());
