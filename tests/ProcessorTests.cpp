/*
 * Tests the plug-in's processor as a host drives it: the parameter table, bus layouts, latency,
 * bypass, allocations on the audio path and the sound of the first blocks. No processor is shared
 * between tests; what they share are constant tables such as designedParameters and corners. Most
 * audio tests set parameters in plain units through setPlain, call prepareToPlay, then send a
 * buffer through processBlock, which overwrites it with the output. Settings made before
 * preparation apply from the first sample, and the bypass and first-block tests rely on that
 * order. Allocation tests put a counter around processBlock alone, so the test's own buffers do
 * not count.
 */
#include "PluginProcessor.h"
#include "room/tables/Spec.h"
#include "support/AllocationCounter.h"
#include "support/PlayHead.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
// One row of the table in plain units. The tests check the processor against these rows, so a
// change to a parameter has to be made in both places.
struct ParameterRow
{
    const char* id;
    const char* name;
    // The skew is JUCE's exponent: the knob's position is ((value - start) / (end - start)) ^
    // skew, so a skew below 1 gives the low values more of the travel.
    float start, end, step, skew, defaultValue;
    const char* label;
    std::vector<const char*> choices; // empty for floats and the bool
};

// Row order is part of the check, as row i is compared with the processor's parameter i. For a
// choice, end is the last index: predelaySync lists 19 texts and ends at 18. The ids also become
// test names, so they must be unique and hold only letters, digits and underscores.
const std::vector<ParameterRow> designedParameters {
    { "space", "Space", 0, 4, 1, 1, 0, "", { "Room", "Chamber", "Hall", "Plate", "Room file" } },
    { "size", "Size", 0, 100, 1, 1, 50, "%", {} },
    { "decay", "Decay", 0.2f, 10, 0.01f, 0.382451594f, 1.6f, "s", {} },
    { "predelay", "Pre-delay", 0, 250, 0.5f, 0.35254699f, 8, "ms", {} },
    { "early", "Early", 0, 100, 1, 1, 70, "%", {} },
    { "bass", "Bass", -100, 100, 1, 1, 0, "%", {} },
    { "highs", "Highs", 0, 100, 1, 1, 55, "%", {} },
    { "mod", "Mod", 0, 100, 1, 1, 30, "%", {} },
    { "mix", "Mix", 0, 100, 1, 1, 25, "%", {} },
    { "sendEq", "Send EQ", 0, 4, 1, 1, 0, "", { "Off", "A", "B", "C", "D" } },
    { "sendEqPost", "Send EQ Position", 0, 1, 1, 1, 0, "", { "Pre", "Post" } },
    { "inGain", "Input Gain", -24, 24, 0.1f, 1, 0, "dB", {} },
    { "outGain", "Output Gain", -24, 24, 0.1f, 1, 0, "dB", {} },
    { "bypass", "Bypass", 0, 1, 1, 1, 0, "", {} },
    { "width", "Width", 0, 200, 1, 1, 100, "%", {} },
    { "predelaySync", "Pre-delay Sync", 0, 18, 1, 1, 0, "",
        { "Off", "1/64", "1/64 dotted", "1/64 triplet", "1/32", "1/32 dotted", "1/32 triplet", "1/16", "1/16 dotted",
            "1/16 triplet", "1/8", "1/8 dotted", "1/8 triplet", "1/4", "1/4 dotted", "1/4 triplet", "1/2", "1/2 dotted",
            "1/2 triplet" } },
    { "duck", "Duck", 0, 100, 1, 1, 0, "%", {} },
    { "freeze", "Freeze", 0, 1, 1, 1, 0, "", {} },
};

using test::noise;
using test::processInBlocks;

juce::RangedAudioParameter& parameter (RoomAudioProcessor& p, const char* id)
{
    return test::parameter (p.parameters, id);
}

void setPlain (RoomAudioProcessor& p, const char* id, float value)
{
    test::setPlain (p.parameters, id, value);
}
} // namespace

TEST (Parameters, AreThoseOfTheDesignedTableInOrder)
{
    RoomAudioProcessor processor;
    const auto& params = processor.getParameters();
    // An ASSERT, not an EXPECT: with fewer parameters than rows, the loop below would index past
    // the end of the processor's list.
    ASSERT_EQ (params.size(), (int) designedParameters.size());
    for (size_t i = 0; i < designedParameters.size(); ++i)
        EXPECT_EQ (
            dynamic_cast<juce::RangedAudioParameter&> (*params[(int) i]).getParameterID(), designedParameters[i].id)
            << "parameter " << i;
}

// Carries an index, not a row, because the same number finds both the row and the processor's
// parameter.
class DesignedParameter : public testing::TestWithParam<size_t>
{
};

TEST_P (DesignedParameter, MatchesItsRowOfTheTable)
{
    const auto& row = designedParameters[GetParam()];
    RoomAudioProcessor processor;
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) GetParam()]);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getParameterID(), row.id);
    EXPECT_EQ (p->getName (64), row.name);
    EXPECT_EQ (p->getLabel(), row.label);
    // The table has no column for the version hint; a parameter added with another hint would need
    // one.
    EXPECT_EQ (p->getVersionHint(), 1);

    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, row.start);
    EXPECT_FLOAT_EQ (range.end, row.end);
    EXPECT_FLOAT_EQ (range.interval, row.step);
    EXPECT_FLOAT_EQ (range.skew, row.skew);
    EXPECT_FALSE (range.symmetricSkew);
    // getDefaultValue answers in 0..1, so it is turned back into plain units before it meets the
    // table's value. The tolerance covers the rounding of that trip through the skew.
    EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1e-6f);

    // The type follows from the row: texts mean a choice, the two ids named below a bool, anything
    // else a float. A new bool has to be added to that condition, or it is expected to be a float.
    if (! row.choices.empty())
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, juce::StringArray (row.choices.data(), (int) row.choices.size()));
    }
    else if (std::string (row.id) == "bypass" || std::string (row.id) == "freeze")
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
    else
        EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
}

// Range leaves out its end, so the 18 rows give the indices 0 to 17.
INSTANTIATE_TEST_SUITE_P (Table, DesignedParameter, testing::Range<size_t> (0, designedParameters.size()),
    [] (const auto& row) { return std::string (designedParameters[row.param].id); });

TEST (Parameters, SkewsPutTheDesignedValuesAtMidTravel)
{
    RoomAudioProcessor processor;
    // The value at position 0.5 is start + (end - start) * 0.5 ^ (1 / skew). For decay, 0.5 ^ (1 /
    // 0.38245) is 0.16327, and 0.2 + 9.8 * 0.16327 gives 1.8 s. For predelay, 250 * 0.14 gives 35
    // ms.
    EXPECT_NEAR (parameter (processor, "decay").getNormalisableRange().convertFrom0to1 (0.5f), 1.8f, 1e-4f);
    EXPECT_NEAR (parameter (processor, "predelay").getNormalisableRange().convertFrom0to1 (0.5f), 35.0f, 1e-3f);
}

// The inherited name is the parameter's id here, and it names the test as well.
struct DefaultText : test::Row
{
    const char* text;
};

class ParameterText : public testing::TestWithParam<DefaultText>
{
};

TEST_P (ParameterText, ShowsTheDecimalsOfTheStepAtTheDefault)
{
    RoomAudioProcessor processor;
    auto& p = parameter (processor, GetParam().name);
    // The host is shown text, so trailing zeros matter: decay steps by 0.01 and reads "1.60",
    // predelay steps by 0.5 and reads "8.0", size steps by 1 and reads "50".
    EXPECT_EQ (p.getText (p.getDefaultValue(), 32), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P (ForTheHost, ParameterText,
    testing::Values (DefaultText { "space", "Room" }, DefaultText { "size", "50" }, DefaultText { "decay", "1.60" },
        DefaultText { "predelay", "8.0" }, DefaultText { "mix", "25" }, DefaultText { "sendEq", "Off" },
        DefaultText { "sendEqPost", "Pre" }, DefaultText { "inGain", "0.0" }),
    test::RowName());

TEST (Parameters, SnappingLandsOnTheStep)
{
    // 0.5 ms for the pre-delay, 0.01 s counted from 0.2 s for the decay.
    RoomAudioProcessor processor;
    // 12.3 / 0.5 is 24.6 steps, which rounds to 25 and so to 12.5.
    EXPECT_FLOAT_EQ (parameter (processor, "predelay").getNormalisableRange().snapToLegalValue (12.3f), 12.5f);
    // (2.004 - 0.2) / 0.01 is 180.4 steps, which rounds to 180: 0.2 + 1.8 = 2.0.
    EXPECT_FLOAT_EQ (parameter (processor, "decay").getNormalisableRange().snapToLegalValue (2.004f), 2.0f);
}

TEST (Parameters, ThereIsNoGainMatch)
{
    RoomAudioProcessor processor;
    EXPECT_EQ (processor.parameters.getParameter ("gainMatch"), nullptr);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("gainMatch"), nullptr);
    // The stage has a place for a gain match value. Null there has to agree with ioHasMatch being
    // false and with the parameter being absent from the state.
    EXPECT_EQ (processor.stage.gainMatchValue, nullptr);
    EXPECT_FALSE (processor.ioHasMatch());
}

// The engine starts from a default Controls: each field must hold its own parameter's default,
// or a fresh instance would glide from another value into its first sound.
struct ControlField
{
    const char* id;
    // A pointer to member lets one test body read whichever field the row names, as in Controls
    // {}.*field.
    float room::Controls::*field;
};

class DefaultControls : public testing::TestWithParam<ControlField>
{
};

TEST_P (DefaultControls, HoldAFreshInstancesParameterValues)
{
    RoomAudioProcessor processor;
    const auto [id, field] = GetParam();
    // JUCE 8 starts a raw value from the default's round trip through 0..1, a rounding away.
    EXPECT_NEAR (room::Controls {}.*field, processor.parameters.getRawParameterValue (id)->load(), 1e-4f);
}

// Only the fields listed here are checked, so a new field of Controls needs a row of its own.
INSTANTIATE_TEST_SUITE_P (Parameters, DefaultControls,
    testing::Values (ControlField { "space", &room::Controls::space }, ControlField { "size", &room::Controls::size },
        ControlField { "decay", &room::Controls::decay }, ControlField { "predelay", &room::Controls::predelay },
        ControlField { "early", &room::Controls::early }, ControlField { "bass", &room::Controls::bass },
        ControlField { "highs", &room::Controls::highs }, ControlField { "mod", &room::Controls::mod },
        ControlField { "mix", &room::Controls::mix }, ControlField { "sendEq", &room::Controls::sendEq },
        ControlField { "sendEqPost", &room::Controls::sendEqPost }),
    [] (const auto& row) { return std::string (row.param.id); });

TEST (Processor, AnswersTheHost)
{
    RoomAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "VE Zeveru");
    // The same figure as the upper end of Decay in the table, and it is reported here while Decay
    // stands at its default of 1.6 s.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isNotEmpty());
    // The host has to get the very parameter that is saved with the state, so that its bypass
    // switch and the plug-in's own are one control.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
    EXPECT_STREQ (processor.ioOutputId(), "outGain");
    // Addresses are compared, since the interface must hand out the processor's own state and
    // stage and not copies of them.
    EXPECT_EQ (&processor.ioState(), &processor.parameters);
    EXPECT_EQ (&processor.ioStage(), &processor.stage);
}

struct Layout : test::Row
{
    juce::AudioChannelSet in, out;
    bool accepted;
};

class BusLayout : public testing::TestWithParam<Layout>
{
};

// Mono or stereo is not enough: both sides must have the same width, so mono to stereo is refused
// too.
TEST_P (BusLayout, IsAcceptedOnlyWhenMonoOrStereoOnBothSides)
{
    const auto& row = GetParam();
    RoomAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (row.in);
    layout.outputBuses.add (row.out);
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.accepted);
}

using Set = juce::AudioChannelSet;
INSTANTIATE_TEST_SUITE_P (Layouts, BusLayout,
    testing::Values (Layout { "MonoToMono", Set::mono(), Set::mono(), true },
        Layout { "StereoToStereo", Set::stereo(), Set::stereo(), true },
        Layout { "MonoToStereo", Set::mono(), Set::stereo(), false },
        Layout { "StereoToMono", Set::stereo(), Set::mono(), false },
        Layout { "DisabledToStereo", Set::disabled(), Set::stereo(), false },
        Layout { "DisabledToDisabled", Set::disabled(), Set::disabled(), false },
        Layout { "FivePointOne", Set::create5point1(), Set::create5point1(), false }),
    test::RowName());

// Unlike the DisabledToStereo row, where an input bus exists without channels, the list of input
// buses is empty here.
TEST (Processor, RefusesALayoutWithoutAnInputBus)
{
    RoomAudioProcessor processor;
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));
}

TEST (Processor, ReportsNoLatencyAfterEveryPreparation)
{
    RoomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Stands for a latency left over from earlier. Without it the final check would pass even if
    // preparation did not touch the value.
    processor.setLatencySamples (64);
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (Processor, ZeroSampleBlocksLeaveTheStageAlone)
{
    RoomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Two channels but no samples, a block that hosts may send when they have only parameter
    // changes to pass on.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);

    // All three start at zero and must still be there: an empty block may advance neither the taps
    // nor the write position of the dry ring.
    EXPECT_EQ (processor.stage.inTap.samples.load(), 0);
    EXPECT_EQ (processor.stage.outTap.samples.load(), 0);
    EXPECT_EQ (processor.stage.dryWritePos, 0u);
}

// Backs the tests that expect a count of zero, which would also pass with a counter that saw
// nothing. It takes one allocation each through operator new, a vector and malloc.
TEST (Processor, AllocationCounterSeesEveryKindOfAllocation)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "no allocation counting in sanitizer builds";

    // The barrier keeps the optimiser from eliding the allocations it can prove unused.
    const auto keep = [] (const void* p) { asm volatile("" : : "g"(p) : "memory"); };

    AllocationCounter counter;
    auto fromNew = std::make_unique<int> (1);
    std::vector<float> fromVector (100);
    juce::HeapBlock<float> fromMalloc (100);
    keep (fromNew.get());
    keep (fromVector.data());
    keep (fromMalloc.get());
    EXPECT_EQ (counter.count(), 3);
}

TEST (Processor, ProcessBlockNeverAllocates)
{
    RoomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setRoom (test::noiseSamples (4800, 2), 48000.0, "room");

    // Odd sizes, one sample, more than announced, and a bypass toggled on and off on the way; the
    // space moves to the room file and on to a plate, each switch a crossfade of both paths.
    const int blockSizes[] { 512, 1, 77, 512, 4096, 3, 512 };
    // Long enough for the largest block, 4096. The views below all start at sample 0, so a block's
    // input is partly what earlier blocks left there.
    auto audio = noise (2, 8192, 1);
    juce::MidiBuffer midi;

    // A transport that starts on the second round and again, with a tail ringing, on the fourth;
    // a broken sample at the head of every block. The mix controls move on the way, at a tempo,
    // and Clear is pressed.
    test::PlayHead transport;
    // More than 32 bits can hold, so a position cut down to an int on the way would come out
    // wrong.
    transport.position = 5'000'000'000;
    transport.bpm = 97.0;
    processor.setPlayHead (&transport);

    long allocations = 0;
    for (int round = 0; round < 4; ++round)
        for (int blockSize : blockSizes)
        {
            // Gives 100, 40, 80 and 120 % over the four rounds: unchanged, narrowed twice, then
            // widened.
            setPlain (processor, "width", round == 0 ? 100.0f : 40.0f * (float) round);
            setPlain (processor, "duck", round == 2 ? 60.0f : 0.0f);
            setPlain (processor, "freeze", round == 3 ? 1.0f : 0.0f);
            // Rounds 0 to 3 choose indices 0, 4, 8 and 12: Off, 1/32, 1/16 dotted and 1/8 triplet.
            setPlain (processor, "predelaySync", (float) round * 4.0f);
            if (round == 2 && blockSize == 4096)
                processor.clearTail();
            setPlain (processor, "bypass", round == 1 ? 1.0f : 0.0f);
            setPlain (processor, "inGain", round == 2 ? 3.0f : 0.0f);
            setPlain (processor, "space",
                (float) (round == 2  ? room::roomFileSpace
                        : round == 3 ? room::choiceNamed ("Plate")
                                     : 0));
            transport.playing = round % 2 == 1;
            transport.position += blockSize;
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, 0, blockSize);
            view.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());

            // Built after the parameter changes and the view, so only what processBlock itself
            // allocates is added up.
            AllocationCounter counter;
            processor.processBlock (view, midi);
            allocations += counter.count();
        }

    EXPECT_EQ (allocations, 0);
}

TEST (Processor, FallingAsleepSleepingAndWakingNeverAllocate)
{
    // One run through a computed space and one through the loaded room, as the two take different
    // paths through the reverb.
    for (const float space : { (float) room::choiceNamed ("Hall"), (float) room::roomFileSpace })
    {
        RoomAudioProcessor processor;
        setPlain (processor, "space", space);
        processor.prepareToPlay (48000.0, 512);
        processor.setRoom (test::noiseSamples (4800, 2), 48000.0, "room");
        juce::MidiBuffer midi;

        // A burst, fifteen seconds of silence with a knob moved in it, and a burst again.
        long allocations = 0;
        bool slept = false;
        // 1500 blocks of 512 samples are 16 s at 48 kHz. Noise fills blocks 0 to 19 and 1481 to
        // 1499, and Size moves at block 1200, 12.8 s in.
        for (int block = 0; block < 1500; ++block)
        {
            auto audio = block < 20 || block > 1480 ? noise (2, 512, block) : test::silence (2, 512);
            if (block == 1200)
                setPlain (processor, "size", 70.0f);
            AllocationCounter counter;
            processor.processBlock (audio, midi);
            allocations += counter.count();
            // Remembers sleep seen after any block, because the closing burst has woken the reverb
            // by the time of the checks.
            slept = slept || processor.reverbAsleep();
        }
        EXPECT_TRUE (slept) << "space " << space;
        EXPECT_FALSE (processor.reverbAsleep());
        EXPECT_EQ (allocations, 0) << "space " << space;
    }
}

TEST (Processor, BlocksLongerThanTheDryRingBypassCleanly)
{
    RoomAudioProcessor processor;
    // Set before preparation, so that bypass holds from the first sample. A fade into it would
    // spoil the exact comparison at the end.
    setPlain (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 512);

    // A single block longer than the ring. Written in whole, its last 4463 samples would overwrite
    // its first ones before they were read.
    const auto input = noise (2, family::IoStage::ringLength + 4463, 7);
    auto output = input;
    juce::MidiBuffer midi;
    processor.processBlock (output, midi);
    EXPECT_TRUE (test::sameSamples (output, input));
}

TEST (Processor, RoomFileWithNoRoomPassesTheInputWhateverTheMix)
{
    RoomAudioProcessor processor;
    setPlain (processor, "space", (float) room::roomFileSpace);
    // At full Mix the dry sound would normally be gone. With no room handed over, the input must
    // still come through, sample for sample.
    setPlain (processor, "mix", 100.0f);
    processor.prepareToPlay (48000.0, 512);

    const auto input = noise (2, 4096, 9);
    auto output = input;
    processInBlocks (processor, output, 512);
    EXPECT_TRUE (test::sameSamples (output, input));
}

struct Corner : test::Row
{
    // Parameter ids with plain values; whatever a corner leaves out stays at its default, as space
    // does in the first one.
    std::vector<std::pair<const char*, float>> settings;
};

// GoogleTest finds this overload through Corner's namespace, so it has to stay beside the type.
// Without it, failures would print the struct as raw bytes.
void PrintTo (const Corner& corner, std::ostream* out)
{
    *out << corner.name;
}

// The values are ends of the ranges in designedParameters. Choices go by index: space 2 is Hall
// and 3 is Plate, sendEq 4 is D, sendEqPost 1 is Post.
const Corner corners[] {
    { "SmallestShortestDarkest",
        { { "size", 0 }, { "decay", 0.2f }, { "mod", 100 }, { "bass", -100 }, { "highs", 0 }, { "mix", 100 } } },
    { "LargestLongestHallWithEverythingUp",
        { { "size", 100 }, { "decay", 10 }, { "mod", 100 }, { "bass", 100 }, { "highs", 100 }, { "predelay", 250 },
            { "early", 100 }, { "sendEq", 4 }, { "sendEqPost", 1 }, { "space", 2 }, { "inGain", 24 } } },
    { "LargestLongestPlateAtTheQuietestOutput",
        { { "space", 3 }, { "size", 100 }, { "decay", 10 }, { "outGain", -24 }, { "mix", 100 } } },
};

// Corner, sample rate and block size, in the order that Combine and the name generator use. 3
// corners, 13 rates and 3 sizes make 117 tests.
class CornerRateAndBlock : public testing::TestWithParam<std::tuple<Corner, double, int>>
{
};

TEST_P (CornerRateAndBlock, GivesCleanAudioWithoutAllocating)
{
    const auto& [corner, rate, blockSize] = GetParam();
    RoomAudioProcessor processor;
    for (auto [id, value] : corner.settings)
        setPlain (processor, id, value);
    processor.prepareToPlay (rate, 512);

    // A burst, then silence, so that the tail decays towards the denormal range.
    auto audio = noise (2, (int) (0.25 * rate), 12);
    // At 48 kHz the buffer holds 12000 samples: 3000 of noise, then 9000 cleared. Both divisions
    // round down, so start and length together cannot pass the buffer's end.
    for (int ch = 0; ch < 2; ++ch)
        audio.clear (ch, audio.getNumSamples() / 4, audio.getNumSamples() * 3 / 4);

    juce::MidiBuffer midi;
    long allocations = 0;
    // The last block is cut to what is left: with 12000 samples and blocks of 97, 123 blocks cover
    // 11931 and the last one has 69.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> view (
            audio.getArrayOfWritePointers(), 2, start, std::min (blockSize, audio.getNumSamples() - start));
        AllocationCounter counter;
        processor.processBlock (view, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (test::finiteAndNormal (audio));
}

// Blocks of one sample, of an odd size, and of more than announced.
INSTANTIATE_TEST_SUITE_P (EveryRate, CornerRateAndBlock,
    testing::Combine (testing::ValuesIn (corners),
        testing::Values (8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000),
        testing::Values (1, 97, 2048)),
    [] (const auto& row)
    {
        // Test names allow no dot, so the rate is cast to int first; to_string of the double would
        // give "48000.000000".
        return std::string (std::get<0> (row.param).name) + "_" + std::to_string ((int) std::get<1> (row.param))
            + "Hz_block" + std::to_string (std::get<2> (row.param));
    });

TEST (Processor, BypassHoldsTheReverbAndReleasesIntoItsTail)
{
    RoomAudioProcessor processor;
    setPlain (processor, "space", 2.0f);
    setPlain (processor, "decay", 8.0f);
    setPlain (processor, "mix", 100.0f);
    processor.prepareToPlay (48000.0, 480);

    auto sound = noise (2, 48000, 13);
    processInBlocks (processor, sound, 480);

    // Fully bypassed, a silent input plays as silence and the reverb is frozen, not fed.
    setPlain (processor, "bypass", 1.0f);
    // 20 blocks of 10 ms give the change to bypass time to finish, so the next block can be held
    // to exact silence.
    auto quiet = test::silence (2, 480 * 20);
    processInBlocks (processor, quiet, 480);
    auto bypassed = test::silence (2, 480);
    processInBlocks (processor, bypassed, 480);
    EXPECT_EQ (bypassed.getMagnitude (0, 480), 0.0f);

    // Released: within 8 ms the hall's tail is back where it stopped.
    setPlain (processor, "bypass", 0.0f);
    auto released = test::silence (2, 960);
    processInBlocks (processor, released, 480);
    // Looks from sample 384, 8 ms in, to the end at 960. The input is silent, so a level here can
    // only be the held tail; a reverb that had been reset would give nothing.
    EXPECT_GT (released.getMagnitude (0, 384, 576), 0.01f);
}

namespace
{
/** A fresh instance with its parameters set before preparation, as a host opens a project and bounces it. */
std::unique_ptr<RoomAudioProcessor> preparedWith (std::initializer_list<std::pair<const char*, float>> settings)
{
    auto p = std::make_unique<RoomAudioProcessor>();
    for (auto [id, value] : settings)
        setPlain (*p, id, value);
    p->prepareToPlay (48000.0, 512);
    return p;
}

juce::AudioBuffer<float> clickAt (int sample, int length)
{
    return test::clickAt (sample, 2, length);
}

// Returns the first index, counted from the start of the buffer, at which either channel passes
// 1e-6 (-120 dB), or -1 if none does.
int firstSoundAt (const juce::AudioBuffer<float>& audio, int from = 0)
{
    for (int i = from; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (std::abs (audio.getSample (ch, i)) > 1.0e-6f)
                return i;
    return -1;
}
} // namespace

class FirstBlock : public testing::TestWithParam<int>
{
};

TEST_P (FirstBlock, AClickAtOnceReverberatesAsOneLater)
{
    // Right after preparation the memories are empty: a fade from another space or a glide from
    // fixed values would swallow what comes first.
    constexpr int rate = 48000;
    double energyAt100Ms = 0.0;
    // The click at 100 ms must come first: its energy is the reference for the other two, and its
    // own comparison is with itself.
    for (int clickMs : { 100, 0, 10 })
    {
        auto p = preparedWith ({ { "space", (float) GetParam() }, { "mix", 100.0f } });
        const int click = clickMs * rate / 1000;
        // Each buffer ends one second after its click, so the three energies cover the same length
        // of tail.
        auto audio = clickAt (click, click + rate);
        processInBlocks (*p, audio, 512);
        const double energy = test::energyDb (audio, click);
        if (clickMs == 100)
            energyAt100Ms = energy;
        EXPECT_NEAR (energy, energyAt100Ms, 1.0) << "click at " << clickMs << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P (EverySpace, FirstBlock, testing::Values (0, 1, 2, 3),
    [] (const auto& row) {
        // The parameter indexes this list, so the names must stay in the order of the Space
        // choices.
        return std::string (std::array { "Room", "Chamber", "Hall", "Plate" }[(size_t) row.param]);
    });

TEST (FirstBlock, ARenderStartsAtTheProjectsValuesWithoutAGlide)
{
    // Size 100 and pre-delay 250 ms put the first reflection far out, and Mix 100 lets no dry
    // sound through: a glide from the starting values would sound early and let the click through.
    const std::initializer_list<std::pair<const char*, float>> project { { "size", 100.0f }, { "predelay", 250.0f },
        { "mix", 100.0f }, { "mod", 0.0f } };
    constexpr int length = 48000;

    auto fresh = preparedWith (project);
    auto atOnce = clickAt (0, length);
    processInBlocks (*fresh, atOnce, 512);

    auto settled = preparedWith (project);
    // Two seconds of silence let any glide in this second instance run out, so its click meets
    // settled values.
    auto silence = test::silence (2, 2 * length);
    processInBlocks (*settled, silence, 512);
    auto later = clickAt (0, length);
    processInBlocks (*settled, later, 512);

    const int onset = firstSoundAt (later);
    // 0.25 s at 48 kHz is 12000 samples. The check also rules out -1, which would let two silent
    // renders agree.
    ASSERT_GT (onset, 12000) << "250 ms of pre-delay";
    // Equal to the sample, which needs Mod at 0: one instance is two seconds older, and drift
    // could put its reflections elsewhere.
    EXPECT_EQ (firstSoundAt (atOnce), onset);
    EXPECT_NEAR (test::energyDb (atOnce, 0), test::energyDb (later, 0), 0.1);
}
