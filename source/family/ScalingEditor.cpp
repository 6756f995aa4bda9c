#include "family/ScalingEditor.h"

#include "family/Settings.h"

namespace family
{
ScalingEditor::ScalingEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::Component> bodyToShow)
    : juce::AudioProcessorEditor (owner)
    , body (std::move (bodyToShow))
{
    const int bodyWidth = std::max (body->getWidth(), 1);
    bodyHeight = std::max (body->getHeight(), 1);

    addAndMakeVisible (content);
    content.addAndMakeVisible (*body);

    if (auto* host = dynamic_cast<IoHost*> (&owner))
    {
        strip = std::make_unique<IoStrip> (*host);
        inMeter = std::make_unique<LevelMeter> (*host, false);
        outMeter = std::make_unique<LevelMeter> (*host, true);
        content.addAndMakeVisible (*strip);
        content.addAndMakeVisible (*inMeter);
        content.addAndMakeVisible (*outMeter);
        ring.isDark = [host] { return host->ioDark(); };
    }

    const int meterWidth = inMeter != nullptr ? LevelMeter::width : 0;
    baseWidth = bodyWidth + 2 * meterWidth;
    baseHeight = bodyHeight + (strip != nullptr ? IoStrip::height : 0);
    content.setSize (baseWidth, baseHeight);

    body->setBounds (meterWidth, 0, bodyWidth, bodyHeight);
    if (strip != nullptr)
    {
        inMeter->setBounds (0, 0, LevelMeter::width, bodyHeight);
        outMeter->setBounds (LevelMeter::width + bodyWidth, 0, LevelMeter::width, bodyHeight);
        strip->setBounds (0, bodyHeight, baseWidth, IoStrip::height);
    }
    content.addAndMakeVisible (ring);
    ring.setBounds (content.getLocalBounds());

    // The frame is laid out once; the host resizes it only in its own proportions and within
    // 0.7 to 2.5 times its base size, and it is drawn scaled.
    setResizable (true, true);
    if (auto* frameConstrainer = getConstrainer())
        frameConstrainer->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    setResizeLimits (baseWidth * 7 / 10, baseHeight * 7 / 10, baseWidth * 5 / 2, baseHeight * 5 / 2);

    const double scale = storedScale();
    setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
    keyboard.followWindow();
    keyboard.leave(); // whatever the product's controls wanted, the frame starts in mouse mode
}

ScalingEditor::~ScalingEditor()
{
    if (getWidth() > 0) // a window never shown keeps the user's last size
        storeScale ((double) getWidth() / (double) baseWidth);
}

std::unique_ptr<juce::ComponentTraverser> ScalingEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<ReadingOrderTraverser> (*this);
}

void ScalingEditor::parentHierarchyChanged()
{
    keyboard.followWindow();
}

void ScalingEditor::resized()
{
    // Children keep their base layout; one transform scales drawing and mouse input alike. A
    // window with no width yet keeps the last scale: a zero scale has no inverse for the mouse.
    if (getWidth() <= 0)
        return;
    const float scale = (float) getWidth() / (float) baseWidth;
    content.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (0, 0, baseWidth, baseHeight);
}
} // namespace family
