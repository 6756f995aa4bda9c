#pragma once

#include "family/IoHost.h"
#include "family/Palette.h"

namespace family
{
/** The narrow meter at either side of a family window: one or two peak bars on a -60..0 dB scale
    with hold lines, a clip mark, the loudest peak so far, and whether the peaks are sample or true
    peaks. The audio thread only collects raw values in the stage's tap; every ~33 ms the meter
    takes and clears them and does all smoothing and holding itself. */
class LevelMeter final : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    LevelMeter (IoHost& host, bool output, int top = 58, int bottomMargin = 14);

    void timerCallback() override;
    void paint (juce::Graphics&) override;

    /** A click on the mode word switches peak / true peak (for both meters, and saved for every
        instance); a click on it or on the number starts the number, clip mark and holds again. */
    void mouseDown (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The loudest peak and the mode, as a screen reader says them: "-6.0 dB sample peak". */
    juce::String spokenValue() const;

    /** The clicks' keys, in keyboard mode: Return or Space switches peak / true peak (as a click on
        the mode word), Delete or Backspace starts the number, clip mark and holds again. */
    bool keyPressed (const juce::KeyPress&) override;

    void switchPeakMode();
    void restartPeaks();

    /** Whether "QX_PICTURE" was in the environment: readings are shaped for product pictures
        (no clip mark, bars kept below -4 dB). Read once per process. */
    static bool pictureMode();

    /** The loudest peak so far as the meter writes it: "-inf", "0.0", "6.0", "-12.5". */
    static juce::String numberText (float maxPeakLinear);

    /** What the meter shows, for its owner and its tests. */
    struct Reading
    {
        int shownChannels;
        float barDb[2], holdDb[2], maxPeak;
        int clipTicks;
    };
    Reading reading() const noexcept;

    static constexpr int width = 64;
    static constexpr float silenceDb = -120.0f;

private:
    IoHost& host;
    FamilyLookAndFeel look;
    const bool output;
    const int top, bottomMargin;
    int shownChannels = 2;
    int tickCount = 0; // ticks since the settings were last read
    float maxPeak = 0.0f;
    int clipTicks = 0;
    float bar[2] { silenceDb, silenceDb };
    float hold[2] { silenceDb, silenceDb };
    int holdTicks[2] {};

    JUCE_DECLARE_NON_COPYABLE (LevelMeter)
};
} // namespace family
