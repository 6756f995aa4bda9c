/*
 * Shows a row of choices as one track or as separate pills, and turns clicks and keys into a
 * picked index. Both kinds of input reach the virtual userPicked: the plain switch selects the
 * item and calls onPick, while SegmentedControl sets its parameter and lets the attachment bring
 * the value back to select. select itself tells no one, so it suits changes that do not come from
 * the user.
 */
#include "family/Segmented.h"

#include "family/ControlKeys.h"
#include "family/KeyboardMode.h"
#include "family/Palette.h"

SegmentedSwitch::SegmentedSwitch (juce::StringArray itemNames)
    : items (std::move (itemNames))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    family::markKeyControl (*this);
}

int family::segmentUnder (int x, int width, int count) noexcept
{
    // With a width of 300 and 3 items, x = 150 gives 450 / 300 = 1. x = 300 would give 3 and is
    // held at 2, and a drag left of the edge gives 0. No items also give 0, not -1, and a zero
    // width divides by 1.
    return std::max (0, std::min ((x * count) / std::max (width, 1), count - 1));
}

int SegmentedSwitch::segmentAt (int x) const noexcept
{
    return family::segmentUnder (x, getWidth(), items.size());
}

void SegmentedSwitch::select (int index)
{
    // An index out of range goes to the nearest item, so -1 selects the first; there is no state
    // with nothing selected.
    selected = std::max (0, std::min (index, items.size() - 1));
    repaint();
}

void SegmentedSwitch::userPicked (int index)
{
    // Selected before the callback, so onPick already finds the new choice in place. Picking the
    // selected item again calls onPick again.
    select (index);
    if (onPick)
        onPick (index);
}

void SegmentedSwitch::pick (int index)
{
    userPicked (index);
    // What the user picks is said; what the host moves is not.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void SegmentedSwitch::resized()
{
    readerOptions.layOutAcross (getLocalBounds());
}

std::unique_ptr<juce::AccessibilityHandler> SegmentedSwitch::createAccessibilityHandler()
{
    return readerOptions.ownerHandler();
}

void SegmentedSwitch::setHover (int index)
{
    // The mouse moves far more often than it changes segment, so the repaint waits for a real
    // change. -1 matches no segment.
    if (hover != index)
    {
        hover = index;
        repaint();
    }
}

void SegmentedSwitch::mouseMove (const juce::MouseEvent& e)
{
    setHover (segmentAt (e.x));
}

void SegmentedSwitch::mouseExit (const juce::MouseEvent&)
{
    setHover (-1);
}

void SegmentedSwitch::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even with the pointer elsewhere,
    // so dragging off the switch cancels the pick.
    if (getLocalBounds().contains (e.getPosition()))
        pick (segmentAt (e.x));
}

bool SegmentedSwitch::keyPressed (const juce::KeyPress& key)
{
    // The call is virtual: in a SegmentedControl a key sets the parameter, just as a click does.
    return family::choiceKey (key, selected, items.size(), [this] (int index) { userPicked (index); });
}

void SegmentedSwitch::paint (juce::Graphics& g)
{
    if (pills)
        paintPills (g);
    else
        paintTrack (g);
}

void SegmentedSwitch::paintTrack (juce::Graphics& g)
{
    const auto& palette = familyPalette (*this);
    const auto area = family::insetArea (*this);
    const float w = area.getWidth(), h = area.getHeight();

    g.setColour (palette.well.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, h / 2.0f);
    g.setColour (palette.textMuted.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, h / 2.0f, 1.0f);

    // Tested after the track is drawn, so a switch without items still shows its empty track.
    if (items.isEmpty())
        return;

    g.setFont (familyFont (12.0f, false));
    const float segmentWidth = w / (float) items.size();
    for (int i = 0; i < items.size(); ++i)
    {
        // Two pixels are left free on every side of a cell. With w = 300 and 3 items the second
        // starts at 1 + 100 + 2 = 103 and is 96 wide. segmentAt divides the full width instead, so
        // the click borders lie within about a pixel of these.
        const juce::Rectangle<float> cell (1.0f + (float) i * segmentWidth + 2.0f, 3.0f,
            std::max (0.0f, segmentWidth - 4.0f), std::max (0.0f, h - 4.0f));
        const float corner = cell.getHeight() / 2.0f;

        if (i == selected)
        {
            juce::Path raised;
            raised.addRoundedRectangle (cell, corner);
            // The shadow goes first, so that the fill covers the part of it under the cell.
            juce::DropShadow (family::shadowColour (palette, 0.12f, 0.5f), 5, { 0, 1 }).drawForPath (g, raised);
            g.setColour (palette.raised);
            g.fillPath (raised);
        }
        else if (i == hover)
        {
            g.setColour (palette.raised.withAlpha ((juce::uint8) 0x8C));
            g.fillRoundedRectangle (cell, corner);
        }

        g.setColour (i == selected ? palette.text : palette.text.withAlpha ((juce::uint8) 0xB2));
        family::compat::drawText (g, items[i], cell, juce::Justification::centred, true);
    }
}

void SegmentedSwitch::paintPills (juce::Graphics& g)
{
    if (items.isEmpty())
        return;

    const auto& palette = familyPalette (*this);
    const auto area = family::insetArea (*this);
    const float w = area.getWidth(), h = area.getHeight();
    constexpr float gap = 6.0f, corner = 9.0f;
    // The gaps come off before the division: w = 300 and 3 items give (300 - 12) / 3 = 96, with
    // pills at 1, 103 and 205. segmentAt knows no gaps, so a click in one picks a pill beside it.
    const float segmentWidth = (w - (float) (items.size() - 1) * gap) / (float) items.size();

    g.setFont (familyFont (12.0f, false));
    for (int i = 0; i < items.size(); ++i)
    {
        const juce::Rectangle<float> pill (1.0f + (float) i * (segmentWidth + gap), 1.0f, segmentWidth, h);
        // A stroke is centred on its path, so the half pixel keeps a 1-pixel line inside the
        // pill's edge.
        const juce::Rectangle<float> outline (
            pill.getX() + 0.5f, 1.5f, std::max (0.0f, segmentWidth - 1.0f), std::max (0.0f, h - 1.0f));

        if (i == selected || i == hover)
        {
            g.setColour (i == selected ? palette.accent.withAlpha ((juce::uint8) 0x2B)
                                       : palette.raised.withAlpha ((juce::uint8) 0x99));
            g.fillRoundedRectangle (pill, corner);
        }

        if (i == selected)
        {
            g.setColour (palette.accent);
            g.drawRoundedRectangle (outline, corner, 1.3f);
        }
        else
        {
            g.setColour (palette.textMuted.withAlpha ((juce::uint8) 0x73));
            g.drawRoundedRectangle (outline, corner, 1.0f);
        }

        g.setColour (palette.text);
        family::compat::drawText (g, items[i], pill, juce::Justification::centred, true);
    }
}

namespace
{
juce::RangedAudioParameter& requiredParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr); // the owner names a parameter of its own layout
    return *parameter;
}
} // namespace

// The attachment reports the value in the parameter's own units, so 2 means the third item and the
// range must count from 0 in the items' order. Rounding makes 1.9999 select 2 rather than 1.
SegmentedControl::SegmentedControl (
    juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::StringArray itemNames)
    : SegmentedSwitch (std::move (itemNames))
    , attachment (requiredParameter (state, parameterID), [this] (float value) { select (juce::roundToInt (value)); })
{
    // Without this the switch would show its starting item until the parameter first changed.
    attachment.sendInitialUpdate();
}

// Replaces the base method without calling it, so onPick is not called for this control. The host
// receives the start, the value and the end of the change as one gesture.
void SegmentedControl::userPicked (int index)
{
    // The selection changes when the parameter reports the new value back.
    attachment.setValueAsCompleteGesture ((float) index);
}
