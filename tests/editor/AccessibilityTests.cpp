// What a screen reader finds in the plug-in's window, through JUCE's accessibility API (the same
// handlers VoiceOver, NVDA and JAWS are given): every control's role, title, value and help.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "room/tables/Spec.h"
#include "support/Rows.h"
#include "support/StandInWindow.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;

/** Every control a reader lands on, by title: the window's whole tree, but not the parts inside a
    knob (its text box) or a button, which readers take as one with their control. */
void collect (juce::Component& parent, std::map<juce::String, juce::Component*>& found)
{
    // Children are visited in order, parents before their descendants, and the map is keyed by
    // title alone. If two controls share a title, the one met later replaces the earlier, so
    // titles must be unique for a row to reach the control it means.
    for (auto* child : parent.getChildren())
    {
        // A hidden child is passed over with its whole subtree, so the result holds only what is
        // on screen at the time of the call.
        if (! child->isVisible())
            continue;
        auto* handler = child->getAccessibilityHandler();
        // A component that fails this test is left out of the map, but its children are still
        // searched below. An untitled layout container therefore doesn't hide the controls inside
        // it.
        if (handler != nullptr && handler->getRole() != Role::ignored && handler->getRole() != Role::unspecified
            && handler->getTitle().isNotEmpty())
            found[handler->getTitle()] = child;
        if (dynamic_cast<juce::Slider*> (child) == nullptr && dynamic_cast<juce::Button*> (child) == nullptr)
            collect (*child, found);
    }
}

// One expected control. The title is the key used to find it in the collected map, so it must
// match the accessible title exactly, while the row's name only labels the test.
struct ReaderRow : test::Row
{
    const char* title;
    Role role;
    const char* value; // as the editor shows it; null: the control has no value
    // Actions the control must offer. Extra ones are accepted, so an empty list checks nothing.
    std::vector<Action> actions;
};

// Values are those of a newly made processor and editor, so a changed parameter default or display
// format needs its row changed too. They are compared as prefixes: "A" for the slot group also
// accepts a longer text that starts with A.
const ReaderRow readerRows[] {
    { "Space", "Space", Role::group, "Room", {} },
    { "Room", "Room", Role::radioButton, nullptr, { Action::press } },
    { "Hall", "Hall", Role::radioButton, nullptr, { Action::press } },
    { "Size", "Size", Role::slider, "50 %", {} },
    { "Decay", "Decay", Role::slider, "1.6 s", {} },
    { "PreDelay", "Pre-delay", Role::slider, "8.0 ms", {} },
    { "Early", "Early", Role::slider, "70 %", {} },
    { "Bass", "Bass", Role::slider, "0", {} },
    { "Highs", "Highs", Role::slider, "55 %", {} },
    { "Mod", "Mod", Role::slider, "30 %", {} },
    { "Mix", "Mix", Role::slider, "25 %", {} },
    { "Width", "Width", Role::slider, "100 %", {} },
    { "Duck", "Duck", Role::slider, "0 %", {} },
    { "PreDelaySync", "Pre-delay sync", Role::comboBox, "Off", { Action::press, Action::showMenu } },
    { "Freeze", "Freeze", Role::toggleButton, nullptr, { Action::press, Action::toggle } },
    { "Clear", "Clear", Role::button, nullptr, { Action::press } },
    { "SendEq", "Send EQ", Role::group, "Off", {} },
    { "LowCut", "Low cut", Role::radioButton, nullptr, { Action::press } },
    { "BothAndDip", "Both + dip", Role::radioButton, nullptr, { Action::press } },
    { "SendEqPosition", "Send EQ position", Role::group, "Pre", {} },
    { "Post", "Post", Role::radioButton, nullptr, { Action::press } },
    { "Picture", "Picture of the space", Role::image, nullptr, {} },
    { "Theme", "Light or dark theme", Role::button, nullptr, { Action::press } },
    { "Help", "Pop-up help", Role::button, nullptr, { Action::press } },
    { "PreviousPreset", "Previous preset", Role::button, nullptr, { Action::press } },
    { "NextPreset", "Next preset", Role::button, nullptr, { Action::press } },
    { "Preset", "Preset: none", Role::button, nullptr, { Action::press } },
    { "Slots", "A/B slot", Role::group, "A", {} },
    { "CopyToB", "Copy A to B", Role::button, nullptr, { Action::press } },
    { "MixLock", "Mix lock", Role::toggleButton, nullptr, { Action::press, Action::toggle } },
    { "InputLevel", "Input level", Role::progressBar, "no signal yet", { Action::press, Action::toggle } },
    { "OutputLevel", "Output level", Role::progressBar, "no signal yet", { Action::press, Action::toggle } },
    { "InputGain", "Input gain", Role::slider, "0.0 dB", {} },
    { "OutputGain", "Output gain", Role::slider, "0.0 dB", {} },
    { "Bypass", "Bypass", Role::toggleButton, nullptr, { Action::press, Action::toggle } },
};

// Depth-first search that tests the component itself before its children, returning null if the
// subtree has no such panel. The tests need the panel to call its timer callback directly instead
// of waiting for a message loop.
RoomAudioProcessorEditor* reverbPanelIn (juce::Component& c)
{
    if (auto* found = dynamic_cast<RoomAudioProcessorEditor*> (&c))
        return found;
    for (auto* child : c.getChildren())
        if (auto* found = reverbPanelIn (*child))
            return found;
    return nullptr;
}

// The order of the members matters. The processor must exist before it creates the editor, and the
// editor before it goes into the window; destruction runs the other way, so the processor outlives
// the editor that uses it.
struct Window
{
    RoomAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    test::StandInWindow window { *editor };
    // Filled last, because JUCE gives accessibility handlers only to components that are in a
    // window. It is a snapshot of unowned pointers: controls shown later are missing from it and
    // need a new collect().
    std::map<juce::String, juce::Component*> controls = [this]
    {
        std::map<juce::String, juce::Component*> found;
        collect (*editor, found);
        return found;
    }();
};

class ScreenReader : public testing::TestWithParam<ReaderRow>
{
};
} // namespace

TEST_P (ScreenReader, FindsTheControlAsTheEditorShowsIt)
{
    const auto& row = GetParam();
    Window window;
    // Checked before the lookup below, since operator[] on a missing title would insert a null
    // pointer and the test would then dereference it.
    ASSERT_TRUE (window.controls.count (row.title)) << "no control titled " << row.title;
    auto& control = *window.controls[row.title];
    // Safe to dereference: collect() records only components that returned a handler.
    auto& handler = *control.getAccessibilityHandler();

    EXPECT_EQ (handler.getRole(), row.role);
    auto* value = handler.getValueInterface();
    if (row.value == nullptr)
    {
        // Buttons are excused here because a button's handler may carry a value interface of its
        // own, even where the row expects no value.
        EXPECT_TRUE (value == nullptr || dynamic_cast<juce::Button*> (&control) != nullptr);
    }
    else
    {
        ASSERT_NE (value, nullptr);
        EXPECT_TRUE (value->getCurrentValueAsString().startsWith (row.value)) << value->getCurrentValueAsString();
    }
    for (const auto action : row.actions)
        EXPECT_TRUE (handler.getActions().contains (action)) << (int) action;

    // The pop-up help, read even while pop-up help is off; the options are read by their name.
    if (handler.getRole() != Role::radioButton)
    {
        EXPECT_TRUE (handler.getHelp().isNotEmpty());
        // Controls that aren't tooltip clients, such as plain groups, need only some help text;
        // for the others the help must equal the tooltip, so the two can't drift apart.
        if (auto* tip = dynamic_cast<juce::TooltipClient*> (&control))
        {
            EXPECT_EQ (handler.getHelp(), tip->getTooltip());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryControl, ScreenReader, testing::ValuesIn (readerRows), test::RowName());

// Looks for controls by their class, not by their title. A control that lost its title would
// silently drop out of collect(), so this separate walk is what reports it.
TEST (ScreenReaders, FindNoControlWithoutATitleOrHelp)
{
    Window window;
    std::vector<juce::String> unnamed;
    // A std::function captured by reference lets the lambda call itself by name.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            const bool control = dynamic_cast<juce::Slider*> (child) != nullptr
                || dynamic_cast<juce::Button*> (child) != nullptr
                || dynamic_cast<juce::TooltipClient*> (child) != nullptr;
            auto* handler = child->getAccessibilityHandler();
            if (control && (handler == nullptr || handler->getTitle().isEmpty()))
                unnamed.push_back (child->getName() + " (" + typeid (*child).name() + ")");
            // Only sliders stop the walk, as their inner text box isn't a control of its own.
            // Unlike in collect(), the children of buttons are checked too.
            if (dynamic_cast<juce::Slider*> (child) == nullptr)
                walk (*child);
        }
    };
    walk (*window.editor);
    EXPECT_TRUE (unnamed.empty()) << juce::StringArray (unnamed.data(), (int) unnamed.size()).joinIntoString (", ");
}

TEST (ScreenReaders, HearTheOptionChosenAndCanChooseAnother)
{
    Window window;
    auto& hall = *window.controls.at ("Hall")->getAccessibilityHandler();
    // A new processor starts in Room, so Hall must be unchecked before the press for the later
    // check to prove anything.
    EXPECT_FALSE (hall.getCurrentState().isChecked());
    ASSERT_TRUE (hall.getActions().invoke (Action::press));
    EXPECT_TRUE (hall.getCurrentState().isChecked());
    // The press must reach the processor, not just the button: Hall is index 2 of the space
    // choice, and the group's value must follow.
    EXPECT_EQ (window.processor.spaceIndex(), 2);
    EXPECT_EQ (window.controls.at ("Space")->getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(),
        "Hall");

    auto& lowCut = *window.controls.at ("Low cut")->getAccessibilityHandler();
    ASSERT_TRUE (lowCut.getActions().invoke (Action::press));
    // The raw value is the plain choice index, not a 0 to 1 value: Off is 0 and Low cut is 1.
    EXPECT_EQ (window.processor.parameters.getRawParameterValue (ids::sendEq)->load(), 1.0f);
}

TEST (ScreenReaders, HearWhatThePictureShows)
{
    Window window;
    // Fetches the description anew at each call, so it can be read after the parameters change and
    // the timer has run.
    const auto described
        = [&] { return window.controls.at ("Picture of the space")->getAccessibilityHandler()->getDescription(); };
    auto* decay = window.processor.parameters.getParameter (ids::decay);
    // setValueNotifyingHost takes a value from 0 to 1, so 2.4 s is converted through the
    // parameter's own range first.
    decay->setValueNotifyingHost (decay->convertTo0to1 (2.4f));
    auto* bass = window.processor.parameters.getParameter (ids::bass);
    bass->setValueNotifyingHost (bass->convertTo0to1 (50.0f));
    // The editor's timer hands the view its values.
    reverbPanelIn (*window.editor)->timerCallback();
    const auto text = described();
    EXPECT_TRUE (text.startsWith ("Room, ")) << text;
    EXPECT_TRUE (text.contains ("First reflections after ")) << text;
    EXPECT_TRUE (text.contains ("Falls by 60 dB in 2.4 s")) << text;
    // The middle figure is the decay set above, 2.4 s. Bass at 50 lengthens the lows to 3.4 s,
    // about 1.4 times the middle, while the highs are shorter with Highs left at its default.
    EXPECT_TRUE (text.contains ("The lows last longest (lows 3.4 s, middle 2.4 s, highs 1.3 s)")) << text;
}

TEST (ScreenReaders, FindTheRoomFileControlsInRoomFileMode)
{
    Window window;
    auto* space = window.processor.parameters.getParameter (ids::space);
    space->setValueNotifyingHost (space->convertTo0to1 ((float) room::roomFileSpace));
    reverbPanelIn (*window.editor)->timerCallback(); // the editor switches to room-file mode on its tick

    // Collected again after the tick, because the window's own map was made before the mode
    // changed and lacks controls that were hidden then.
    std::map<juce::String, juce::Component*> controls;
    collect (*window.editor, controls);
    ASSERT_TRUE (controls.count ("Load room..."));
    auto& load = *controls["Load room..."]->getAccessibilityHandler();
    EXPECT_EQ (load.getRole(), Role::button);
    EXPECT_TRUE (load.getHelp().startsWith ("Choose a room")) << load.getHelp();
    EXPECT_TRUE (load.getActions().contains (Action::press));

    // The knobs' help is the room file's while the mode lasts.
    EXPECT_TRUE (controls.at ("Size")->getAccessibilityHandler()->getHelp().startsWith ("Stretches the loaded room"));
    EXPECT_TRUE (controls.at ("Picture of the space")
                     ->getAccessibilityHandler()
                     ->getDescription()
                     .startsWith ("Room file, no room loaded"));
}
