#include "family/FocusRing.h"

#include "family/KeyboardMode.h"

namespace family
{
FocusRing::FocusRing()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setAccessible (false); // a picture of where the focus is; the focused control speaks for itself
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusRing::show (juce::Component* newTarget)
{
    if (target.getComponent() == newTarget)
        return;
    target = newTarget;
    repaint();
}

void FocusRing::globalFocusChanged (juce::Component* focused)
{
    auto* parent = getParentComponent();
    const bool ours = focused != nullptr && parent != nullptr && parent->isParentOf (focused);
    show (ours && isKeyControl (*focused) ? focused : nullptr);
}

void FocusRing::paint (juce::Graphics& g)
{
    auto* control = target.getComponent();
    if (control == nullptr || ! control->isVisible())
        return;

    if (const bool dark = isDark && isDark(); dark != look.dark)
        look.setDark (dark);

    // Inside the frame's edge, so a control at the edge (a meter) keeps its ring whole.
    const auto area = getLocalArea (control, control->getLocalBounds().toFloat())
                          .expanded (gap)
                          .getIntersection (getLocalBounds().toFloat().reduced (lineWidth / 2.0f));
    const float corner = std::min (12.0f, area.getHeight() / 2.0f);
    g.setColour (look.palette.accent);
    g.drawRoundedRectangle (area, corner, lineWidth);
}
} // namespace family
