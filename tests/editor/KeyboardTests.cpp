#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "family/ScalingEditor.h"
#include "room/tables/Spec.h"

#include "support/Children.h"
#include "support/Processor.h"
#include "support/Rows.h"
#include "support/Walk.h"

#include <gtest/gtest.h>

namespace
{
using test::childrenOf;
using Key = juce::KeyPress;

// The window as the host gets it, with handles on every control a user can reach.
struct Window : testing::Test
{
    // The frame owns the whole tree, and the other pointers merely look into it. The strip and the
    // meters come from the frame's content, while the presets, knobs and choices are searched for
    // inside the reverb panel.
    Window()
        : frame (dynamic_cast<family::ScalingEditor*> (processor.createEditor()))
    {
        auto& content = frame->getContent();
        body = childrenOf<RoomAudioProcessorEditor> (content).at (0);
        presets = childrenOf<PresetBar> (*body).at (0);
        strip = childrenOf<family::IoStrip> (content).at (0);
        meters = childrenOf<family::LevelMeter> (content);
        knobs = childrenOf<juce::Slider> (*body);
        choices = childrenOf<SegmentedControl> (*body); // Space, then Pre/Post
    }
    ~Window() override
    {
        // The processor is told first, then the editor is deleted, both while the processor is
        // still alive.
        processor.editorBeingDeleted (frame.get());
        frame.reset();
    }

    // Reading order: the input meter; the title row (Space, help, theme); the knobs left to right;
    // the line under them (Width, Duck, Pre-delay sync, Freeze, Clear); the send EQ row with the presets (their upper
    // line, then their lower one); the output meter; then the strip.
    std::vector<juce::Component*> expectedOrder() const
    {
        auto steps = childrenOf<PresetStepButton> (*presets);
        std::vector<juce::Component*> order { meters.at (0), choices.at (0), childrenOf<HelpButton> (*body).at (0),
            childrenOf<ThemeButton> (*body).at (0) };
        order.insert (order.end(), knobs.begin(), knobs.end());
        order.insert (order.end(),
            { childrenOf<ChoiceMenu> (*body).at (0), childrenOf<juce::ToggleButton> (*body).at (0),
                childrenOf<juce::TextButton> (*body).at (1) });
        order.insert (order.end(),
            { childrenOf<RoomAudioProcessorEditor::SendEqSwitch> (*body).at (0), choices.at (1),
                steps.at (0)->direction < 0 ? steps.at (0) : steps.at (1),
                childrenOf<PresetNameButton> (*presets).at (0),
                steps.at (0)->direction < 0 ? steps.at (1) : steps.at (0),
                childrenOf<SegmentedSwitch> (*presets).at (0), childrenOf<juce::TextButton> (*presets).at (0),
                childrenOf<juce::ToggleButton> (*presets).at (0), meters.at (1) });
        const auto stripKnobs = childrenOf<juce::Slider> (*strip);
        order.insert (
            order.end(), { stripKnobs.at (0), childrenOf<family::BypassToggle> (*strip).at (0), stripKnobs.at (1) });
        return order;
    }

    RoomAudioProcessor processor;
    std::unique_ptr<family::ScalingEditor> frame;
    RoomAudioProcessorEditor* body = nullptr;
    PresetBar* presets = nullptr;
    family::IoStrip* strip = nullptr;
    std::vector<family::LevelMeter*> meters;
    std::vector<juce::Slider*> knobs; // size, decay, predelay, early, bass, highs, mod, mix; width, duck
    std::vector<SegmentedControl*> choices;
};
} // namespace

TEST_F (Window, TabWalksEveryControlOnceInReadingOrderAndWraps)
{
    const auto order = expectedOrder();
    ASSERT_EQ (order.size(), 29u);
    auto walked = order;
    walked.push_back (order.front());
    EXPECT_EQ (test::tabWalk (*frame, walked.size()), walked);
    EXPECT_EQ (frame->createKeyboardFocusTraverser()->getPreviousComponent (order.front()), order.back());
}

TEST_F (Window, InRoomFileModeTheLoaderIsReadAfterTheTitleRow)
{
    test::setPlain (processor.parameters, "space", (float) room::roomFileSpace);
    body->timerCallback();
    auto* loader = childrenOf<juce::TextButton> (*body).at (0);
    ASSERT_TRUE (loader->isVisible());

    auto order = expectedOrder();
    order.insert (order.begin() + 4, loader);
    // Freeze has nothing to hold in a recorded room: disabled, it is passed over.
    std::erase (order, childrenOf<juce::ToggleButton> (*body).at (0));
    EXPECT_EQ (family::keyControlsInReadingOrder (*frame), order);
}

namespace
{
// The name must be the parameter's ID, since it finds both the entry in the parameter table and
// the live value.
struct KnobStepRow : test::Row
{
    size_t index; // in the row of knobs
};

class WindowKnob : public Window, public testing::WithParamInterface<KnobStepRow>
{
};
} // namespace

// Right steps the parameter by its own step, Left back, Delete to its default: what the host sees.
TEST_P (WindowKnob, ArrowsStepTheParameterAndDeleteGoesBackToItsDefault)
{
    const auto& row = GetParam();
    // Default and step come from the parameter table, so changing either there needs no change
    // here.
    const auto& table = *room::findParameter (row.name);
    auto& knob = *knobs.at (row.index);

    ASSERT_TRUE (family::knobKey (knob, Key (Key::rightKey)));
    EXPECT_NEAR (test::plainValue (processor.parameters, row.name), table.defaultValue + table.step, 1e-5);
    // The first Left undoes the Right, the second goes one step below the default. For Mix that is
    // up one step, back to 25, then down one, so the default needs room for a step on both sides.
    ASSERT_TRUE (family::knobKey (knob, Key (Key::leftKey)));
    ASSERT_TRUE (family::knobKey (knob, Key (Key::leftKey)));
    EXPECT_NEAR (test::plainValue (processor.parameters, row.name), table.defaultValue - table.step, 1e-5);
    ASSERT_TRUE (family::knobKey (knob, Key (Key::deleteKey)));
    EXPECT_NEAR (test::plainValue (processor.parameters, row.name), table.defaultValue, 1e-5);
}

INSTANTIATE_TEST_SUITE_P (EveryKnob, WindowKnob,
    testing::Values (KnobStepRow { "size", 0 }, KnobStepRow { "decay", 1 }, KnobStepRow { "predelay", 2 },
        KnobStepRow { "early", 3 }, KnobStepRow { "bass", 4 }, KnobStepRow { "highs", 5 }, KnobStepRow { "mod", 6 },
        KnobStepRow { "mix", 7 }, KnobStepRow { "width", 8 }),
    test::RowName());

TEST_F (Window, ArrowsMoveEachChoiceByOneOption)
{
    const std::pair<juce::Component*, const char*> rows[] { { choices.at (0), "space" },
        { childrenOf<RoomAudioProcessorEditor::SendEqSwitch> (*body).at (0), "sendEq" },
        { choices.at (1), "sendEqPost" }, { childrenOf<ChoiceMenu> (*body).at (0), "predelaySync" } };
    for (const auto& [control, id] : rows)
    {
        const float before = test::plainValue (processor.parameters, id);
        EXPECT_TRUE (control->keyPressed (Key (Key::rightKey))) << id;
        EXPECT_EQ (test::plainValue (processor.parameters, id), before + 1.0f) << id;
        EXPECT_TRUE (control->keyPressed (Key (Key::leftKey))) << id;
        EXPECT_EQ (test::plainValue (processor.parameters, id), before) << id;
    }
}

// The note values are many: Home and End reach the ends at once; the ends hold.
TEST_F (Window, HomeAndEndTakePreDelaySyncToItsEnds)
{
    auto& sync = *childrenOf<ChoiceMenu> (*body).at (0);
    const auto last = (float) room::syncChoiceNames.size() - 1.0f;
    EXPECT_TRUE (sync.keyPressed (Key (Key::endKey)));
    EXPECT_EQ (test::plainValue (processor.parameters, "predelaySync"), last);
    EXPECT_TRUE (sync.keyPressed (Key (Key::rightKey)));
    EXPECT_EQ (test::plainValue (processor.parameters, "predelaySync"), last);
    EXPECT_TRUE (sync.keyPressed (Key (Key::homeKey)));
    EXPECT_EQ (test::plainValue (processor.parameters, "predelaySync"), 0.0f);
    EXPECT_FALSE (sync.keyPressed (Key (Key::pageUpKey))) << "not a choice's key: it goes on to the host";
}
