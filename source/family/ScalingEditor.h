#pragma once

#include "family/FocusRing.h"
#include "family/IoStrip.h"
#include "family/KeyboardMode.h"
#include "family/LevelMeter.h"

namespace family
{
/** The editor a family plug-in hands its host: the product's panel with the level meters at its
    sides and the I/O strip under it, laid out once at a base size and drawn through one scale
    transform at whatever size the host gives (within limits, in the base aspect ratio). The last
    scale is kept per user, so every family plug-in opens at the size chosen last. */
class ScalingEditor final : public juce::AudioProcessorEditor
{
public:
    /** The body must have its size already. Processors that are an IoHost also get the strip and
        the meters. */
    ScalingEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::Component> body);

    /** Stores the scale the window was closed at. */
    ~ScalingEditor() override;

    void resized() override;

    /** The keyboard walks the frame in reading order: the input meter, the product's panel, the
        output meter, then the strip. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void parentHierarchyChanged() override;

    int getBaseWidth() const noexcept { return baseWidth; }
    int getBaseHeight() const noexcept { return baseHeight; }
    juce::Component& getContent() noexcept { return content; }
    KeyboardMode& getKeyboardMode() noexcept { return keyboard; }
    FocusRing& getFocusRing() noexcept { return ring; }

private:
    juce::Component content;
    std::unique_ptr<juce::Component> body;
    std::unique_ptr<IoStrip> strip;
    std::unique_ptr<LevelMeter> inMeter, outMeter;
    FocusRing ring;
    KeyboardMode keyboard { *this };
    int baseWidth = 1, baseHeight = 1, bodyHeight = 1;

    JUCE_DECLARE_NON_COPYABLE (ScalingEditor)
};
} // namespace family
