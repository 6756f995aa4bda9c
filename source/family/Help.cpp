/*
 * Gives an editor its pop-up help: a button that switches it, a tooltip window that obeys it, and
 * a printed audit of which controls lack a text. The setting is not stored here; HelpButton and
 * HelpTooltipWindow both ask family::helpOn() at the moment they paint or look up a tip. The
 * remaining helpers draw the theme button, keep buttons from taking keyboard focus, track the held
 * component and format the guide line.
 */
#include "family/Help.h"

#include "family/Accessible.h"

#include "family/Palette.h"
#include "family/Settings.h"

#include <cstdio>
#include <typeinfo>

namespace
{
// The icon box, centred in the button; the button may be larger than its icon.
juce::Rectangle<float> iconBox (const juce::Component& c, float side)
{
    // A 30 by 24 button with an 18 pixel icon gets its box at 6, 3.
    return { ((float) c.getWidth() - side) / 2.0f, ((float) c.getHeight() - side) / 2.0f, side, side };
}

const char* typeName (const juce::Component& c)
{
    // Through a reference typeid gives the object's actual class, not Component; the spelling of
    // the name depends on the compiler.
    return typeid (c).name();
}
} // namespace

HelpButton::HelpButton()
    : juce::Button ("help")
{
    setTitle ("Pop-up help");
    family::setHelp (*this, "Pop-up help: on or off");
    setWantsKeyboardFocus (false);
    onClick = [this]
    {
        family::toggleHelp();
        // The click changes a setting outside the button, so the button must ask for its own
        // repaint.
        repaint();
    };
}

void HelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& palette = familyPalette (*this);
    const auto box = iconBox (*this, 18.0f);

    if (family::helpOn())
    {
        g.setColour (palette.accent);
        g.fillEllipse (box);
        g.setColour (palette.onAccent);
    }
    else
    {
        g.setColour (highlighted || down ? palette.text : palette.textMuted);
        // Inset by half the line width, so the ring's outer edge matches the filled disc and the
        // icon keeps its size when switched.
        g.drawEllipse (box.reduced (0.75f), 1.5f);
    }

    g.setFont (familyFont (13.0f, false));
    family::compat::drawText (g, "?", box.toNearestInt(), juce::Justification::centred, true);
}

ThemeButton::ThemeButton()
    : juce::Button ("theme")
{
    setTitle ("Light or dark theme");
    family::setHelp (*this, "Switch light / dark");
    setWantsKeyboardFocus (false);
}

void ThemeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& palette = familyPalette (*this);
    const auto box = iconBox (*this, 16.0f);
    g.setColour (highlighted || down ? palette.text : palette.textMuted);
    g.drawEllipse (box.reduced (0.75f), 1.5f);

    // The right half, 12 o'clock clockwise to 6 o'clock.
    juce::Path half;
    // The ring's inner edge is 1.5 pixels into the box, so an inset of 2.5 leaves a 1 pixel gap
    // around the half disc.
    half.addPieSegment (box.reduced (2.5f), 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.fillPath (half);
}

namespace family
{
HelpTooltipWindow::HelpTooltipWindow (juce::Component* parent)
    : juce::TooltipWindow (parent, 700)
{
    // Held weakly: the parent may be gone when the timer fires, and the callback then prints
    // nothing.
    auditor.target = parent;
    if (std::getenv ("QX_TIPS") != nullptr)
        auditor.startTimer (120);
}

juce::String HelpTooltipWindow::getTipFor (juce::Component& c)
{
    // An empty text means no tip, so the window stays hidden.
    return helpAllowsTipFor (c) ? juce::TooltipWindow::getTipFor (c) : juce::String();
}

bool HelpTooltipWindow::helpAllowsTipFor (const juce::Component& c)
{
    // The help button always explains itself, or help could not be found again once off.
    return helpOn() || dynamic_cast<const HelpButton*> (&c) != nullptr;
}

void HelpTooltipWindow::Auditor::timerCallback()
{
    // JUCE timers repeat until stopped; stopping here makes the audit run once.
    stopTimer();
    if (auto* component = target.get())
    {
        std::printf ("--- help text audit of %s (%dx%d)\n", typeName (*component), component->getWidth(),
            component->getHeight());
        auditTooltips (*component, 0);
        std::fflush (stdout);
    }
}

void auditTooltips (juce::Component& parent, int depth)
{
    for (auto* c : parent.getChildren())
    {
        // Skipping a hidden or tiny child skips its whole subtree too, so a closed page is not
        // audited.
        if (! c->isVisible() || c->getWidth() <= 3 || c->getHeight() <= 3)
            continue;

        auto* tipClient = dynamic_cast<juce::TooltipClient*> (c);
        auto* button = dynamic_cast<juce::Button*> (c);
        const bool isControl = tipClient != nullptr || button != nullptr || dynamic_cast<juce::Slider*> (c) != nullptr
            || dynamic_cast<juce::ComboBox*> (c) != nullptr;

        if (isControl)
        {
            const auto tip = tipClient != nullptr ? tipClient->getTooltip() : juce::String();

            // A slider's own text box and label carry no tip of their own: not a control to audit.
            if (tip.isEmpty() && dynamic_cast<juce::Slider*> (&parent) != nullptr)
                continue;

            // The indent is a temporary string whose raw pointer stays valid only until this
            // statement ends, so it must be built inside the call.
            std::printf ("%s%-28s %4d,%4d  %dx%d  [%s]  %s\n", juce::String::repeatedString ("  ", depth).toRawUTF8(),
                typeName (*c), c->getX(), c->getY(), c->getWidth(), c->getHeight(),
                button != nullptr ? button->getButtonText().toRawUTF8() : "",
                tip.isEmpty() ? "NO HELP TEXT" : tip.toRawUTF8());
        }

        auditTooltips (*c, depth + 1);
    }
}

void noKeysOnButtons (juce::Component& root)
{
    // Reaches only the children present now, and not root itself; buttons added later need another
    // call.
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->setWantsKeyboardFocus (false);
            // Refusing focus is not enough on its own: a click could still pass the focus to a
            // parent that wants it.
            button->setMouseClickGrabsKeyboardFocus (false);
        }
        noKeysOnButtons (*child);
    }
}

void HoldTracker::mouseDown (const juce::MouseEvent& e)
{
    // There is one slot, so the latest press wins and any release empties it. The weak reference
    // turns null if the component is deleted while held.
    heldComponent = e.eventComponent;
}

void HoldTracker::mouseUp (const juce::MouseEvent&)
{
    heldComponent = nullptr;
}

juce::String guideText (const juce::String& name, const juce::String& value)
{
    // Only the name is upper-cased; the value keeps its own case, as units and option names need.
    return name.toUpperCase() + "  " + value;
}
} // namespace family
