// The send EQ's five cells, each filter cell drawn as the response it gives, so the choice is
// seen before it is heard.

#include "PluginEditor.h"

#include "family/ControlKeys.h"
#include "family/KeyboardMode.h"
#include "room/tables/Parameters.h"
#include "room/tables/SendEqChoices.h"

namespace
{
// The table's order ties everything together: a cell's position, its entry in the table and the
// parameter's value are the same index.
constexpr int numCells = (int) room::sendEqChoices.size();

// The picture's curves: the magnitudes of second-order Butterworth slopes at the cuts' corners, and
// the dip as a bell. (The audio filters are the reverb's own.)
double levelDb (const room::EqStages& stages, double hz)
{
    using namespace room::sendEqShape;
    // The stages add in dB, as filters in series multiply their gains; with no stage set the
    // response stays flat at 0 dB.
    double db = 0.0;
    // At the corner the ratio is 1, giving 10 * log10 (2), about -3 dB; an octave below it is 2^4
    // = 16, giving about -12.3 dB.
    if (stages.lowCut)
        db -= 10.0 * std::log10 (1.0 + std::pow (lowCutHz / hz, 4.0));
    if (stages.highCut)
        db -= 10.0 * std::log10 (1.0 + std::pow (hz / highCutHz, 4.0));
    // The distance from the centre is measured in octaves, so the bell is symmetrical on the
    // logarithmic axis. The full depth is reached at dipHz and about 61 % of it at
    // dipPictureOctaves to either side.
    if (stages.dip)
        db -= dipDepthDb
            * std::exp (-std::pow (std::log2 (hz / dipHz), 2.0) / (2.0 * dipPictureOctaves * dipPictureOctaves));
    return db;
}

// +3 dB at the top of the box, -24 dB and below at its bottom.
float depthBelowTop (double db)
{
    // The result runs from 0 at the top to 27 at the bottom: 0 dB gives 3, -9 dB gives 12, and
    // levels above +3 dB stay at 0.
    return db < -24.0 ? 27.0f : (float) (3.0 - std::min (db, 3.0));
}

/** The choices as the switch names them under its pictures. */
juce::StringArray labels()
{
    juce::StringArray names;
    for (const auto& choice : room::sendEqChoices)
        names.add (choice.label);
    return names;
}

juce::RangedAudioParameter& sendEqParameter (juce::AudioProcessorValueTreeState& state)
{
    // The attachment needs a reference, so the parameter must already be in the state when the
    // switch is built.
    auto* parameter = state.getParameter (ids::sendEq);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

RoomAudioProcessorEditor::SendEqSwitch::SendEqSwitch (juce::AudioProcessorValueTreeState& state)
    : attachment (sendEqParameter (state),
        [this] (float value)
        {
            // The attachment reports the plain value, here the choice's index as a float, and does
            // so on the message thread, where repainting is allowed.
            selected = juce::roundToInt (value);
            repaint();
        })
    , readerOptions (
          *this, labels(), [this] { return selected; }, [this] (int index) { pick (index); })
{
    // Building the attachment doesn't report the present value; this call does, so the switch
    // opens on the stored choice.
    attachment.sendInitialUpdate();
    family::markKeyControl (*this);
}

bool RoomAudioProcessorEditor::SendEqSwitch::keyPressed (const juce::KeyPress& key)
{
    // The result tells JUCE whether the key was used; an unused key goes on to the parent
    // component.
    return family::choiceKey (
        key, selected, numCells, [this] (int cell) { attachment.setValueAsCompleteGesture ((float) cell); });
}

void RoomAudioProcessorEditor::SendEqSwitch::pick (int index)
{
    // The selection follows when the parameter reports the new choice back.
    attachment.setValueAsCompleteGesture ((float) index);
    // There may be no handler, so it is tested before the screen reader is told of the change.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void RoomAudioProcessorEditor::SendEqSwitch::resized()
{
    readerOptions.layOutAcross (getLocalBounds());
}

std::unique_ptr<juce::AccessibilityHandler> RoomAudioProcessorEditor::SendEqSwitch::createAccessibilityHandler()
{
    return readerOptions.ownerHandler();
}

int RoomAudioProcessorEditor::SendEqSwitch::cellAt (int x) const noexcept
{
    return family::segmentUnder (x, getWidth(), numCells);
}

void RoomAudioProcessorEditor::SendEqSwitch::mouseMove (const juce::MouseEvent& e)
{
    // Repainting only when the cell changes spares redrawing the curves on every small mouse
    // movement.
    if (const int cell = cellAt (e.x); cell != hovered)
    {
        hovered = cell;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RoomAudioProcessorEditor::SendEqSwitch::mouseExit (const juce::MouseEvent&)
{
    // No cell has index -1, so paint() draws no hover.
    hovered = -1;
    repaint();
}

void RoomAudioProcessorEditor::SendEqSwitch::mouseUp (const juce::MouseEvent& e)
{
    // The choice is made on release, so dragging off the switch before letting go cancels it.
    if (getLocalBounds().contains (e.getPosition()))
        pick (cellAt (e.x));
}

void RoomAudioProcessorEditor::SendEqSwitch::paint (juce::Graphics& g)
{
    const auto& p = familyPalette (*this);
    const float w = (float) getWidth(), h = (float) getHeight();

    const auto inner = family::insetArea (*this);
    g.setColour (p.well);
    g.fillRoundedRectangle (inner, 12.0f);
    g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (inner, 12.0f, 1.0f);

    // With five cells and a width of 502, cells start 100 apart from x = 4 and are 94 wide, so the
    // last ends at 498 and both margins are 4.
    const float cellWidth = (w - 2.0f) / (float) numCells;
    for (int i = 0; i < numCells; ++i)
    {
        const float xi = 4.0f + (float) i * cellWidth;
        const juce::Rectangle<float> cell (xi, 4.0f, std::max (cellWidth - 6.0f, 0.0f), std::max (h - 8.0f, 0.0f));
        const bool isSelected = i == selected;

        if (isSelected)
        {
            g.setColour (p.raised);
            g.fillRoundedRectangle (cell, 9.0f);
            g.setColour (p.accent);
            g.drawRoundedRectangle (cell, 9.0f, 1.3f);
        }
        else if (i == hovered)
        {
            g.setColour (p.raised.withAlpha ((juce::uint8) 0x80));
            g.fillRoundedRectangle (cell, 9.0f);
        }

        const auto wordColour = isSelected ? p.text : p.textMuted;
        // The first cell shows a word in place of a curve, so the rest of the loop is skipped for
        // it.
        if (i == 0)
        {
            g.setColour (wordColour);
            g.setFont (familyFont (11.0f, false).withExtraKerningFactor (0.1f));
            family::compat::drawText (g, "OFF", cell, juce::Justification::centred, false);
            continue;
        }

        const float x0 = xi + 9.0f, curveWidth = std::max (cellWidth - 18.0f, 0.0f);
        const float curveHeight = std::max (std::max (h - 14.0f, 0.0f) - 17.0f, 0.0f), bottom = 10.0f + curveHeight;
        juce::Path line, area;
        // Two paths share the curve's points: area is closed along the bottom for the fill, while
        // line stays open so that the stroke follows only the response.
        area.startNewSubPath (x0, bottom);
        for (int n = 0; n <= 40; ++n)
        {
            // Equal steps across the cell are equal frequency ratios: n = 20, halfway, is 40 * 20
            // = 800 Hz.
            const double hz = 40.0 * std::pow (400.0, n / 40.0); // 40 Hz to 16 kHz
            const juce::Point<float> point (x0 + (float) n * curveWidth / 40.0f,
                10.0f + depthBelowTop (levelDb (room::sendEqChoices[(size_t) i].stages, hz)) * curveHeight / 27.0f);
            if (n == 0)
                line.startNewSubPath (point);
            else
                line.lineTo (point);
            area.lineTo (point);
        }
        area.lineTo (x0 + curveWidth, bottom);
        area.closeSubPath();

        if (curveWidth > 0.0f)
        {
            g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x59));
            // This marks 0 dB, 3 of the 27 units down, to match depthBelowTop(). The cast puts it
            // on a whole pixel.
            g.fillRect (x0, (float) (int) (3.0f * curveHeight / 27.0f + 10.0f), curveWidth, 1.0f);
        }
        g.setColour (isSelected ? p.accent.withAlpha ((juce::uint8) 0x47) : p.text.withAlpha ((juce::uint8) 0x1F));
        g.fillPath (area);
        g.setColour (isSelected ? p.accent : p.text.withAlpha ((juce::uint8) 0x99));
        g.strokePath (line,
            juce::PathStrokeType (
                isSelected ? 2.0f : 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (wordColour);
        g.setFont (familyFont (10.5f, false));
        family::compat::drawText (g, room::sendEqChoices[(size_t) i].label,
            juce::Rectangle<float> (xi, h - 15.0f, std::max (cellWidth - 6.0f, 0.0f), 17.0f),
            juce::Justification::centred, false);
    }
}
