#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round "?" button: switches pop-up help on or off for every family plug-in at once. */
class HelpButton final : public juce::Button
{
public:
    HelpButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The light/dark button: a circle half filled. Its owner sets onClick to the theme toggle. */
class ThemeButton final : public juce::Button
{
public:
    ThemeButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

namespace family
{
/** The tooltip window of a family editor: tips pop up only while help is on (the "?" button
    explains itself always). With "QX_TIPS" in the environment it prints, once, every control of
    its parent with its help text to standard output: a development aid. */
class HelpTooltipWindow final : public juce::TooltipWindow
{
public:
    explicit HelpTooltipWindow (juce::Component* parent);

    juce::String getTipFor (juce::Component&) override;

    /** Whether the help setting lets this component's tip pop up. */
    static bool helpAllowsTipFor (const juce::Component&);

    struct Auditor final : juce::Timer
    {
        void timerCallback() override;
        juce::WeakReference<juce::Component> target;
    };

    Auditor auditor;
};

/** Prints one line per control of parent's subtree with its tooltip, or "NO HELP TEXT". */
void auditTooltips (juce::Component& parent, int depth);

/** Buttons below root stop taking the keyboard focus, so a click never steals it from the host. */
void noKeysOnButtons (juce::Component& root);

/** Which component the user is holding the mouse button on, if any. Register it on an editor for
    all its nested children. */
class HoldTracker final : public juce::MouseListener
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Component* held() const noexcept { return heldComponent.get(); }

private:
    juce::WeakReference<juce::Component> heldComponent;
};

/** What the editor shows while a control is in use: "SPACE  Hall". */
juce::String guideText (const juce::String& name, const juce::String& value);
} // namespace family
