/*
 * Hands key presses to the shared key functions and to the controls that use them, and checks what
 * moves, what comes back and what the host is told. A return of true means the key was used, even
 * if nothing could move; false leaves it to others, such as the host. Where a parameter is
 * involved, HostEar counts its changes and gestures, and a key that moves it must make exactly one
 * gesture. FakeIoHost stands in for the plug-in behind the controls.
 */
#include "family/ControlKeys.h"
#include "family/IoStrip.h"
#include "family/LevelMeter.h"
#include "family/Segmented.h"

#include "support/Children.h"
#include "support/FakeIoHost.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

namespace
{
using Key = juce::KeyPress;

// What the host hears of one parameter: its changes and its gestures.
struct HostEar final : juce::AudioProcessorParameter::Listener
{
    // Listens from construction to destruction, so the parameter must outlive it: the tests
    // declare it after the host that owns the parameter. Changes made before it exists are not
    // counted.
    explicit HostEar (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~HostEar() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    // A gesture calls this twice, at its start and at its end. Separate counters show a gesture
    // that was begun and never ended.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended) += 1; }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, begun = 0, ended = 0;
};

struct ChoiceRow : test::Row
{
    int keyCode, selected;
    // Empty when the key is not one for choices. A key stopped at an end gives the unchanged index
    // instead, so the two cases stay apart.
    std::optional<int> expected;
};

class ChoiceKey : public testing::TestWithParam<ChoiceRow>
{
};
} // namespace

// Five options, the third chosen.
TEST_P (ChoiceKey, StepsOneOptionAndStopsAtTheEnds)
{
    const auto& row = GetParam();
    EXPECT_EQ (family::choiceForKey (Key (row.keyCode), row.selected, 5), row.expected);
}

INSTANTIATE_TEST_SUITE_P (Keys, ChoiceKey,
    testing::Values (ChoiceRow { "left", Key::leftKey, 2, 1 }, ChoiceRow { "up", Key::upKey, 2, 1 },
        ChoiceRow { "right", Key::rightKey, 2, 3 }, ChoiceRow { "down", Key::downKey, 2, 3 },
        ChoiceRow { "home", Key::homeKey, 2, 0 }, ChoiceRow { "end", Key::endKey, 2, 4 },
        ChoiceRow { "left_at_the_first", Key::leftKey, 0, 0 }, ChoiceRow { "right_at_the_last", Key::rightKey, 4, 4 },
        ChoiceRow { "space_is_not_a_choice_key", Key::spaceKey, 2, std::nullopt },
        ChoiceRow { "page_up_is_not_either", Key::pageUpKey, 2, std::nullopt }),
    test::RowName());

TEST (ChoiceKey, ModifiedArrowsAndAnUnchangedChoiceDoNotPick)
{
    int picks = 0;
    const auto pick = [&picks] (int) { ++picks; };
    // Without the modifier this would step from 2 to 3.
    EXPECT_FALSE (family::choiceKey (Key (Key::rightKey, juce::ModifierKeys::commandModifier, 0), 2, 5, pick));
    EXPECT_TRUE (family::choiceKey (Key (Key::leftKey), 0, 5, pick)); // used up at the end, so the host
    EXPECT_EQ (picks, 0); // does not get it, but nothing is picked
}

namespace
{
struct KnobKeyRow : test::Row
{
    int keyCode;
    float startDb, expectedDb;
};

class StripKnobKey : public testing::TestWithParam<KnobKeyRow>
{
};
} // namespace

// The strip's In knob: -24..+24 dB in steps of 0.1, back to -6 dB (the fake's default).
TEST_P (StripKnobKey, MovesTheParameterAsOneGesture)
{
    const auto& row = GetParam();
    test::FakeIoHost host;
    family::IoStrip strip (host);
    auto& knob = *test::childrenOf<juce::Slider> (strip).at (0);
    auto& parameter = *host.state.getParameter ("inGain");
    // The host interface takes a value from 0 to 1, so the decibels are converted. This is done
    // before the ear listens, so that setting the start is not counted as part of the key's
    // gesture.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (row.startDb));

    HostEar ear (parameter);
    EXPECT_TRUE (family::knobKey (knob, Key (row.keyCode)));
    EXPECT_NEAR (host.state.getRawParameterValue ("inGain")->load(), row.expectedDb, 1e-4);
    EXPECT_EQ (ear.begun, 1);
    EXPECT_EQ (ear.ended, 1);
}

// A page is a tenth of the 48 dB range, 4.8 dB. From 22 dB that would reach 26.8, so it stops at
// 24.
INSTANTIATE_TEST_SUITE_P (Keys, StripKnobKey,
    testing::Values (KnobKeyRow { "right", Key::rightKey, 0.0f, 0.1f }, KnobKeyRow { "up", Key::upKey, 0.0f, 0.1f },
        KnobKeyRow { "left", Key::leftKey, 0.0f, -0.1f }, KnobKeyRow { "down", Key::downKey, 0.0f, -0.1f },
        KnobKeyRow { "page_up_a_tenth", Key::pageUpKey, 0.0f, 4.8f },
        KnobKeyRow { "page_down_a_tenth", Key::pageDownKey, 0.0f, -4.8f },
        KnobKeyRow { "page_up_stops_at_the_end", Key::pageUpKey, 22.0f, 24.0f },
        KnobKeyRow { "home", Key::homeKey, 3.0f, -24.0f }, KnobKeyRow { "end", Key::endKey, 3.0f, 24.0f },
        KnobKeyRow { "delete_back_to_default", Key::deleteKey, 5.0f, -6.0f },
        KnobKeyRow { "backspace_back_to_default", Key::backspaceKey, 5.0f, -6.0f }),
    test::RowName());

TEST (StripKnobKey, OtherKeysAndKeysAtTheEndTellTheHostNothing)
{
    test::FakeIoHost host;
    family::IoStrip strip (host);
    auto& knob = *test::childrenOf<juce::Slider> (strip).at (0);
    auto& parameter = *host.state.getParameter ("inGain");
    // 1 is the top of the range, +24 dB. The right arrow is still used there but opens no gesture
    // at all, not even an empty one.
    parameter.setValueNotifyingHost (1.0f);

    HostEar ear (parameter);
    EXPECT_FALSE (family::knobKey (knob, Key (Key::spaceKey)));
    EXPECT_FALSE (family::knobKey (knob, Key (Key::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (family::knobKey (knob, Key (Key::rightKey)));
    EXPECT_EQ (ear.changes + ear.begun + ear.ended, 0);
}

namespace
{
// Counts presses at once. JUCE's own triggerClick() posts a message and clicks later, which would
// need a running message loop.
struct CountingButton final : juce::Button
{
    CountingButton()
        : juce::Button ("b")
    {
    }
    void paintButton (juce::Graphics&, bool, bool) override { }
    void triggerClick() override { ++clicks; }
    int clicks = 0;
};
} // namespace

TEST (ButtonKey, ReturnAndSpacePressAnEnabledButton)
{
    CountingButton button;
    EXPECT_TRUE (family::buttonKey (button, Key (Key::returnKey)));
    EXPECT_TRUE (family::buttonKey (button, Key (Key::spaceKey)));
    EXPECT_FALSE (family::buttonKey (button, Key (Key::rightKey)));
    button.setEnabled (false);
    EXPECT_FALSE (family::buttonKey (button, Key (Key::returnKey)));
    // The two presses while enabled; neither the arrow nor Return on the disabled button adds one.
    EXPECT_EQ (button.clicks, 2);
}

TEST (SegmentedControlKey, ArrowsMoveTheChoiceParameterOneOptionAsOneGesture)
{
    test::FakeIoHost host;
    // The fake's bypass is a two-way choice for the control: off, on.
    SegmentedControl control (host.state, "bypass", { "Off", "On" });
    auto& parameter = *host.state.getParameter ("bypass");

    HostEar ear (parameter);
    // Bypass starts off, so the right arrow moves it from 0 to 1 and Home back to 0. Both change
    // the value, which makes two complete gestures.
    EXPECT_TRUE (control.keyPressed (Key (Key::rightKey)));
    EXPECT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (control.selectedIndex(), 1);
    EXPECT_TRUE (control.keyPressed (Key (Key::homeKey)));
    EXPECT_EQ (parameter.getValue(), 0.0f);
    EXPECT_EQ (ear.begun, 2);
    EXPECT_EQ (ear.ended, 2);
    EXPECT_FALSE (control.keyPressed (Key (Key::spaceKey)));
}

TEST (LevelMeterKey, ReturnSwitchesPeakModeAndDeleteStartsThePeaksAgain)
{
    test::FakeIoHost host;
    family::LevelMeter meter (host, false);
    const bool truePeakBefore = host.stage.truePeakOn.load();

    // Fills the input tap by hand as running audio would. The tick then takes it into the reading,
    // where the held peak must show before Delete can be seen to clear it.
    host.stage.inTap.peak[0].store (0.5f);
    host.stage.inTap.samples.store (64);
    meter.timerCallback();
    ASSERT_GT (meter.reading().maxPeak, 0.4f);

    EXPECT_TRUE (meter.keyPressed (Key (Key::deleteKey)));
    // Checked without another tick: the key itself clears the peak.
    EXPECT_EQ (meter.reading().maxPeak, 0.0f);
    EXPECT_EQ (host.stage.truePeakOn.load(), truePeakBefore);

    EXPECT_TRUE (meter.keyPressed (Key (Key::returnKey)));
    EXPECT_NE (host.stage.truePeakOn.load(), truePeakBefore);
    // Space does the same as Return, so the second press brings the mode back to where it began.
    EXPECT_TRUE (meter.keyPressed (Key (Key::spaceKey)));
    EXPECT_EQ (host.stage.truePeakOn.load(), truePeakBefore);
    EXPECT_FALSE (meter.keyPressed (Key (Key::leftKey)));
}
