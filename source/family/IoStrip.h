#pragma once

#include "family/IoHost.h"
#include "family/Palette.h"

namespace family
{
/** The bypass switch: an outlined pill, filled in the alert colour while bypassed. */
class BypassToggle final : public juce::ToggleButton
{
public:
    BypassToggle();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The 78-pixel bar under every family panel: input gain at the left, output gain at the right,
    bypass (and gain match, for products that offer it) between them. It reaches the product only
    through IoHost, and follows the product's theme within one timer period. */
class IoStrip final : public juce::Component, public juce::Timer
{
public:
    explicit IoStrip (IoHost& host);
    ~IoStrip() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Follows the product's theme; keeps the gain-match readout current. */
    void timerCallback() override;

    static constexpr int height = 78;

    /** Gain match's switch: a family toggle pill. */
    class MatchButton final : public juce::ToggleButton
    {
    public:
        MatchButton()
            : juce::ToggleButton ("Match")
        {
        }
    };

    /** "+1.5 dB", "−3.0 dB" (a true minus sign): the correction gain match applies. */
    static juce::String matchText (float correctionDb);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpGainKnob (
        juce::Slider& knob, const juce::String& title, double doubleClickValue, const juce::String& tip);

    IoHost& host;
    StripLook look;
    juce::Slider inSlider, outSlider;
    MatchButton matchButton;
    BypassToggle bypassToggle;
    juce::Rectangle<int> matchReadout;
    SliderAttachment inAttachment, outAttachment;
    std::unique_ptr<ButtonAttachment> matchAttachment, bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE (IoStrip)
};
} // namespace family
