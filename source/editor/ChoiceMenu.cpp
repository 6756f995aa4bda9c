/*
 * Shows a choice parameter's current option in a pill and lets clicks, keys and screen readers
 * change it. Whichever way the user chooses, the index ends in pick, which only writes the
 * parameter. The attachment's callback then stores it in selected and repaints, so the text
 * follows the parameter whoever moved it.
 */
#include "editor/ChoiceMenu.h"

#include "family/Accessible.h"
#include "family/ControlKeys.h"
#include "family/Palette.h"

ChoiceMenu::ChoiceMenu (
    juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::StringArray itemNames)
    : juce::Button (parameterID)
    , items (std::move (itemNames))
    , attachment (*state.getParameter (parameterID),
          [this] (float value)
          {
              // Rounded and held to a valid index: with 4 items, a value of 5 selects 3. The inner
              // max keeps the upper limit at 0 for an empty list.
              selected = juce::jlimit (0, std::max (0, items.size() - 1), juce::roundToInt (value));
              repaint();
          })
{
    // Without this, selected would stay 0 until the parameter next changed.
    attachment.sendInitialUpdate();
}

void ChoiceMenu::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto textArea = family::drawMenuPill (g, *this, highlighted || down);
    g.setColour (familyPalette (*this).text);
    g.setFont (familyFont (13.0f, false));
    family::compat::drawText (g, selectedText(), textArea, juce::Justification::centredLeft, true);
}

bool ChoiceMenu::keyPressed (const juce::KeyPress& key)
{
    return family::choiceKey (key, selected, items.size(), [this] (int index) { pick (index); });
}

juce::PopupMenu ChoiceMenu::menu() const
{
    juce::PopupMenu list;
    for (int i = 0; i < items.size(); ++i)
        list.addItem (i + 1, items[i], true, i == selected); // ids start at 1: 0 is "dismissed"
    return list;
}

void ChoiceMenu::clicked()
{
    popupLook.follow (*this);
    auto list = menu();
    list.setLookAndFeel (&popupLook);
    list.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
        [safe = juce::Component::SafePointer<ChoiceMenu> (this)] (int picked)
        {
            // The list answers later, when the editor may have closed and deleted this control;
            // the pointer is then null.
            if (safe != nullptr && picked > 0)
                safe->pick (picked - 1);
        });
}

void ChoiceMenu::pick (int index)
{
    // What the user picks is said; what the host moves is not.
    attachment.setValueAsCompleteGesture ((float) index);
    // Told only after the value is set, because readers fetch the text from selected when they ask
    // for it.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

std::unique_ptr<juce::AccessibilityHandler> ChoiceMenu::createAccessibilityHandler()
{
    // Read as a menu of options with the current one as its value; pressing it opens the list.
    return family::textValueHandler (
        *this, juce::AccessibilityRole::comboBox, [this] { return selectedText(); },
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, [this] { triggerClick(); })
            .addAction (juce::AccessibilityActionType::showMenu, [this] { triggerClick(); }));
}
