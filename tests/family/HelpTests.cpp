/*
 * Exercises the pop-up help: the switch, the tooltip window it gates, the help and theme buttons,
 * the printed audit of tips, and a few editor utilities. Help is one process-wide setting read
 * through helpOn and changed by toggleHelp, so a test that depends on it first calls setHelp
 * rather than relying on what an earlier test left. Buttons are checked through component
 * snapshots, the audit by capturing standard output. Clicks, timer ticks and mouse events are
 * delivered by calling the handlers directly, so no message loop is needed.
 */
#include "family/Help.h"
#include "family/Palette.h"
#include "family/Settings.h"

#include "support/MouseEvents.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
// Works by toggling, so it flips the state only when it differs. A failed ASSERT returns from this
// helper alone and the calling test goes on.
void setHelp (bool on)
{
    if (family::helpOn() != on)
        family::toggleHelp();
    ASSERT_EQ (family::helpOn(), on);
}

juce::Colour pixelOf (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
}

// A null value means the variable is removed. The destructor removes it too, whatever it held
// before, and name is kept as a pointer, so the string must outlive the object.
struct ScopedEnvironment
{
    ScopedEnvironment (const char* nameToSet, const char* value)
        : name (nameToSet)
    {
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }
    ~ScopedEnvironment() { unsetenv (name); }
    const char* name;
};
} // namespace

TEST (Help, TipsShowOnlyWithHelpOnExceptTheHelpButtonsOwn)
{
    // JUCE shows tips only while the process has the foreground, which a headless test never
    // has: the help gate is checked on its own, then that a closed gate gives no tip.
    juce::Component editor;
    editor.setSize (300, 200);
    family::HelpTooltipWindow tips (&editor);
    EXPECT_EQ (tips.getParentComponent(), &editor);
    juce::Slider knob;
    knob.setTooltip ("How long the tail rings.");
    HelpButton help;
    EXPECT_EQ (help.getTooltip(), "Pop-up help: on or off");

    setHelp (false);
    EXPECT_FALSE (family::HelpTooltipWindow::helpAllowsTipFor (knob));
    EXPECT_TRUE (family::HelpTooltipWindow::helpAllowsTipFor (help));
    EXPECT_EQ (tips.getTipFor (knob), "");

    setHelp (true);
    EXPECT_TRUE (family::HelpTooltipWindow::helpAllowsTipFor (knob));
    EXPECT_TRUE (family::HelpTooltipWindow::helpAllowsTipFor (help));
}

TEST (Help, TwoQuickClicksShowOnThenOff)
{
    setHelp (false);
    HelpButton help;
    help.setSize (24, 24);
    const auto& p = FamilyPalette::light();
    EXPECT_EQ (help.getName(), "help");
    EXPECT_FALSE (help.getWantsKeyboardFocus());

    // Inside the circle, clear of the "?": filled when on, empty when off.
    EXPECT_EQ (pixelOf (help, 6, 12).getAlpha(), 0);
    EXPECT_TRUE (test::inked (help.createComponentSnapshot (help.getLocalBounds()), { 12, 3, 1, 1 }, p.textMuted, 3));

    help.onClick();
    EXPECT_TRUE (family::helpOn());
    EXPECT_EQ (pixelOf (help, 6, 12), p.accent);

    help.onClick(); // well within the settings cache's 500 ms
    EXPECT_FALSE (family::helpOn());
    EXPECT_EQ (pixelOf (help, 6, 12).getAlpha(), 0);
}

TEST (Help, ThemeButtonIsACircleHalfFilledOnTheRight)
{
    ThemeButton theme;
    theme.setSize (24, 24);
    EXPECT_EQ (theme.getName(), "theme");
    EXPECT_EQ (theme.getTooltip(), "Switch light / dark");
    const auto& p = FamilyPalette::light();
    // Pixels 15 and 8 lie at the same height on either side of the centre at 12, one in each half.
    EXPECT_EQ (pixelOf (theme, 15, 12), p.textMuted);
    EXPECT_EQ (pixelOf (theme, 8, 12).getAlpha(), 0);
}

TEST (Help, AuditListsEveryVisibleControlWithItsTip)
{
    juce::Component editor;
    editor.setSize (300, 200);

    juce::Slider decay (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    decay.setBounds (10, 10, 80, 100);
    decay.setTooltip ("How long the tail rings."); // after the text box exists: the box has no tip
    editor.addAndMakeVisible (decay);
    // The box must exist and be visible, or its absence from the audit would prove nothing.
    ASSERT_GT (decay.getNumChildComponents(), 0);
    ASSERT_TRUE (decay.getChildComponent (0)->isVisible());

    juce::TextButton load ("Load room...");
    load.setBounds (100, 10, 90, 24);
    editor.addAndMakeVisible (load);

    juce::Slider hidden;
    hidden.setBounds (200, 40, 60, 60);
    hidden.setTooltip ("never listed");
    editor.addChildComponent (hidden);

    // Visible but 3 pixels wide, and absent from the expected output.
    juce::TextButton sliver ("x");
    sliver.setBounds (200, 10, 3, 20);
    editor.addAndMakeVisible (sliver);

    // The group is expected to print no line of its own, but its child is listed one indent
    // deeper.
    juce::Component group;
    group.setBounds (10, 120, 200, 60);
    editor.addAndMakeVisible (group);
    juce::ToggleButton post ("Post");
    post.setBounds (5, 6, 60, 24);
    post.setTooltip ("The send EQ after the reverb.");
    group.addAndMakeVisible (post);

    // Positions are relative to the parent, so post prints 5, 6 and not 15, 126. The type name is
    // taken from typeid because its spelling depends on the compiler.
    const auto line = [] (const char* indent, const juce::Component& c, const char* text, const char* tip)
    {
        char buffer[256];
        std::snprintf (buffer, sizeof buffer, "%s%-28s %4d,%4d  %dx%d  [%s]  %s\n", indent, typeid (c).name(), c.getX(),
            c.getY(), c.getWidth(), c.getHeight(), text, tip);
        return std::string (buffer);
    };

    testing::internal::CaptureStdout();
    family::auditTooltips (editor, 0);
    EXPECT_EQ (testing::internal::GetCapturedStdout(),
        line ("", decay, "", "How long the tail rings.") + line ("", load, "Load room...", "NO HELP TEXT")
            + line ("  ", post, "Post", "The send EQ after the reverb."));
}

TEST (Help, AuditRunsOnlyWithQxTipsAndOnlyWhileItsTargetLives)
{
    auto editor = std::make_unique<juce::Component>();
    editor->setSize (320, 240);
    {
        // The inner scope ends before the variable is set again, as this destructor would
        // otherwise remove the new value.
        ScopedEnvironment off ("QX_TIPS", nullptr);
        family::HelpTooltipWindow tips (editor.get());
        EXPECT_FALSE (tips.auditor.isTimerRunning());
    }

    ScopedEnvironment on ("QX_TIPS", "1");
    family::HelpTooltipWindow tips (editor.get());
    ASSERT_TRUE (tips.auditor.isTimerRunning());
    EXPECT_EQ (tips.auditor.getTimerInterval(), 120);

    testing::internal::CaptureStdout();
    // Called by hand in place of the timer. The editor has no children, so just the heading is
    // printed.
    tips.auditor.timerCallback();
    const auto printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ (printed, "--- help text audit of " + std::string (typeid (juce::Component).name()) + " (320x240)\n");
    EXPECT_FALSE (tips.auditor.isTimerRunning()); // once only

    // The window outlives its editor here, so a late tick must notice that the target is gone.
    editor.reset();
    testing::internal::CaptureStdout();
    tips.auditor.timerCallback();
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST (EditorUtilities, ButtonsGiveUpTheKeyboardFocusAtAnyDepth)
{
    juce::Component root, group;
    juce::TextButton nested ("Load");
    juce::Slider knob;
    root.addAndMakeVisible (group);
    group.addAndMakeVisible (nested);
    root.addAndMakeVisible (knob);
    // Set to true so that the check below shows the call left the knob alone.
    knob.setWantsKeyboardFocus (true);

    family::noKeysOnButtons (root);
    EXPECT_FALSE (nested.getWantsKeyboardFocus());
    EXPECT_FALSE (nested.getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
}

TEST (EditorUtilities, HoldTrackerFollowsThePressedControl)
{
    juce::Component editor;
    editor.setSize (200, 100);
    auto knob = std::make_unique<juce::Slider>();
    knob->setBounds (10, 10, 60, 60);
    editor.addAndMakeVisible (*knob);

    family::HoldTracker tracker;
    editor.addMouseListener (&tracker, true);

    tracker.mouseDown (test::mouseEventAt (*knob, { 20, 20 }));
    EXPECT_EQ (tracker.held(), knob.get());
    tracker.mouseUp (test::mouseEventAt (*knob, { 20, 20 }));
    EXPECT_EQ (tracker.held(), nullptr);

    tracker.mouseDown (test::mouseEventAt (*knob, { 20, 20 }));
    knob.reset(); // a control deleted while held is no longer reported
    EXPECT_EQ (tracker.held(), nullptr);
    // The editor holds a plain pointer to the tracker, which is destroyed first, being declared
    // later.
    editor.removeMouseListener (&tracker);
}

TEST (EditorUtilities, GuideTextIsTheNameInCapitalsThenTheValue)
{
    EXPECT_EQ (family::guideText ("Space", "Hall"), "SPACE  Hall");
    // The value keeps its own case: ms stays small.
    EXPECT_EQ (family::guideText ("Pre-delay", "35 ms"), "PRE-DELAY  35 ms");
}
