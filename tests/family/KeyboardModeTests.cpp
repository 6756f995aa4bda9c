/*
 * These tests put a small panel into a scaling editor and check how the keyboard moves through the
 * panel, the meters and the strip. The frame starts in mouse mode, where controls refuse keyboard
 * focus and keys are handed back. Tab or Shift+Tab turns keyboard mode on, and Escape or a mouse
 * press turns it off. Key and mouse events are passed straight to the mode object, so what it
 * returns shows whether it used the key.
 */
#include "family/KeyboardMode.h"
#include "family/ScalingEditor.h"
#include "family/Segmented.h"

#include "support/Children.h"
#include "support/FakeIoHost.h"
#include "support/Modal.h"
#include "support/MouseEvents.h"
#include "support/Walk.h"

#include <gtest/gtest.h>

namespace
{
using Key = juce::KeyPress;

// A product's panel as the kit sees one: a short switch beside a tall knob (one line, left to
// right), then a button beside a picture that is no control but holds one, and a hidden button.
struct Panel final : juce::Component
{
    Panel()
    {
        // Added in an order that differs from the reading order, so a traversal that merely
        // follows the child order fails.
        for (auto* c : std::initializer_list<juce::Component*> { &picture, &button, &knob, &choice })
            addAndMakeVisible (c);
        hidden.setVisible (false);
        addChildComponent (hidden);
        setSize (400, 300);
        // The knob spans y 10 to 130 and the switch 40 to 70. They overlap and so form one line,
        // in which the switch comes first by its x although the knob's top is higher.
        knob.setBounds (200, 10, 80, 120);
        choice.setBounds (20, 40, 150, 30);
        button.setBounds (20, 180, 80, 24);
        // The top left corner would come first in the panel if hidden controls were not skipped.
        hidden.setBounds (0, 0, 40, 20);
        picture.setBounds (150, 150, 200, 100);
        picture.addAndMakeVisible (inPicture);
        // In the panel this is y 160 to 180, which does not overlap the button at 180 to 204. It
        // is the picture around it, y 150 to 250, that shares a line with the button.
        inPicture.setBounds (10, 10, 50, 20);
    }

    juce::Slider knob;
    SegmentedSwitch choice { { "a", "b", "c" } };
    juce::TextButton button { "press" }, hidden { "hidden" }, inPicture { "in picture" };
    juce::Component picture;
};

struct Frame : testing::Test
{
    Frame()
    {
        auto owned = std::make_unique<Panel>();
        // Kept before the move because the editor then owns the panel. The pointer is valid as
        // long as the editor lives.
        panel = owned.get();
        editor = std::make_unique<family::ScalingEditor> (host, std::move (owned));
        auto& content = editor->getContent();
        meters = test::childrenOf<family::LevelMeter> (content);
        strip = test::childrenOf<family::IoStrip> (content).at (0);
    }
    ~Frame() override
    {
        // The processor is told before the editor goes, as JUCE expects of whatever deletes an
        // editor. The host member is still alive at this point.
        host.editorBeingDeleted (editor.get());
        editor.reset();
    }

    std::vector<juce::Component*> expectedOrder() const
    {
        auto stripKnobs = test::childrenOf<juce::Slider> (*strip);
        auto* bypass = test::childrenOf<family::BypassToggle> (*strip).at (0);
        // Left meter, panel, right meter, then the strip from left to right. The picture is
        // missing because it takes no keys itself, and there is no match button because the host
        // is a plain one.
        return { meters.at (0), &panel->choice, &panel->knob, &panel->button, &panel->inPicture, meters.at (1),
            stripKnobs.at (0), bypass, stripKnobs.at (1) };
    }

    std::vector<juce::Component*> keyControls() const
    {
        auto all = expectedOrder();
        // The mode must reach a hidden control too, even though Tab skips it, so that it is
        // already in the right state if it is shown later.
        all.push_back (&panel->hidden);
        return all;
    }

    test::FakeIoHost host;
    Panel* panel = nullptr;
    std::unique_ptr<family::ScalingEditor> editor;
    std::vector<family::LevelMeter*> meters;
    family::IoStrip* strip = nullptr;
};
} // namespace

TEST_F (Frame, TabVisitsEveryControlOnceInReadingOrderAndWraps)
{
    const auto order = expectedOrder();
    EXPECT_EQ (family::keyControlsInReadingOrder (*editor), order);

    // Tab from the first control reaches each once and comes back to it.
    auto walked = order;
    // Nine controls and then the first again, so the walk also proves the wrap.
    walked.push_back (order.front());
    EXPECT_EQ (test::tabWalk (*editor, walked.size()), walked);
    // Going back from the first control wraps to the last one.
    EXPECT_EQ (editor->createKeyboardFocusTraverser()->getPreviousComponent (order.front()), order.back());
    EXPECT_EQ (editor->createKeyboardFocusTraverser()->getPreviousComponent (order[3]), order[2]);
}

TEST_F (Frame, ControlsTakeTheKeyboardOnlyBetweenTabAndEscapeOrAMousePress)
{
    auto& mode = editor->getKeyboardMode();
    const auto takesKeys = [this] (bool expected)
    {
        for (auto* c : keyControls())
        {
            EXPECT_EQ (c->getWantsKeyboardFocus(), expected) << c->getName();
            // Holds in both modes: clicking a control must not take the keys away from the host.
            EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus()) << c->getName();
        }
    };
    takesKeys (false);

    // The host's keys pass through while the frame is in mouse mode.
    EXPECT_FALSE (mode.keyPressed (Key (Key::spaceKey), editor.get()));
    // Escape is used up only while the mode is on. Here false passes it on.
    EXPECT_FALSE (mode.keyPressed (Key (Key::escapeKey), editor.get()));

    EXPECT_TRUE (mode.keyPressed (Key (Key::tabKey), editor.get()));
    EXPECT_TRUE (mode.isOn());
    takesKeys (true);
    EXPECT_TRUE (mode.keyPressed (Key (Key::escapeKey), editor.get()));
    EXPECT_FALSE (mode.isOn());
    takesKeys (false);

    EXPECT_TRUE (mode.keyPressed (Key (Key::tabKey, juce::ModifierKeys::shiftModifier, 0), editor.get()));
    EXPECT_TRUE (mode.isOn());
    mode.mouseDown (test::mouseEventAt (panel->knob, { 5, 5 }));
    EXPECT_FALSE (mode.isOn());
    takesKeys (false);
}

TEST_F (Frame, TabLeavesAnOpenPromptItsKeys)
{
    // Declared in the test, so it is destroyed before the fixture's panel and removes itself from
    // it.
    juce::Component prompt;
    panel->addAndMakeVisible (prompt);
    prompt.enterModalState (false);
    auto& mode = editor->getKeyboardMode();
    // The modal prompt blocks the frame. False leaves Tab to the prompt, and the mode must not
    // turn on behind it.
    EXPECT_FALSE (mode.keyPressed (Key (Key::tabKey), &prompt));
    EXPECT_FALSE (mode.isOn());
    prompt.exitModalState (0);
    // JUCE clears an ended modal state asynchronously, so it is finished here while the prompt
    // still exists.
    test::finishModalStates();
}
