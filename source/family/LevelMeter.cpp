/*
 * Takes what the audio thread has left in the stage's tap about thirty times a second and turns it
 * into falling bars, hold lines, a clip mark and a number. timerCallback moves these values and
 * paint draws them as it finds them. Taking a peak also empties it, so two meters on the same tap
 * would steal each other's readings. Clicks, keys and screen-reader actions all end in
 * switchPeakMode or restartPeaks. The choice between peak and true peak lives in the stage rather
 * than here, which is how the input and output meters agree on it.
 */
#include "family/LevelMeter.h"

#include "family/Accessible.h"
#include "family/IoStage.h"
#include "family/KeyboardMode.h"
#include "family/Settings.h"

namespace family
{
namespace
{
constexpr int ticksPerSettingsRead = 20; // ~0.66 s: a choice made in another instance arrives
constexpr int clipShowTicks = 90; // ~3 s
constexpr int holdTicksBeforeFalling = 60; // ~2 s
// At 33 ms a tick the bar falls about 36 dB a second and the hold line about 18 dB.
constexpr float barFallDbPerTick = 1.2f, holdFallDbPerTick = 0.6f;
constexpr float belowScaleDb = -70.0f; // a reset hold shows no line
// The pitch leaves 3 pixels between the bars, so two of them span 11 + 8 = 19 pixels, where the
// input side's ticks begin.
constexpr int barWidth = 8, barPitch = 11;

// The floor of 0.000001 keeps zero out of the logarithm and makes silence -120 dB, the same as
// silenceDb. A peak of 0.5 gives about -6.0.
float dbOf (float linear)
{
    return 20.0f * std::log10 (std::max (linear, 0.000001f));
}

// Runs from 0 at -60 dB to 1 at 0 dB, so -12 dB gives 48 / 60 = 0.8. The limits keep an over from
// drawing above the track and silence from drawing below it.
float scalePosition (float db)
{
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

// Picture mode: levels above -14 dB approach -4 dB and never pass it.
float pictureLevel (float db)
{
    // The curve leaves -14 dB with a slope of 1, so there is no step or kink where it joins the
    // straight part. 0 dB comes out at about -6.5 dB.
    return db > -14.0f ? -14.0f + 10.0f * (1.0f - std::exp ((db + 14.0f) / -10.0f)) : db;
}

juce::Font kerned (float height, float kerning)
{
    return familyFont (height, false).withExtraKerningFactor (kerning);
}
} // namespace

LevelMeter::LevelMeter (IoHost& hostToUse, bool isOutput, int topToUse, int bottomMarginToUse)
    : host (hostToUse)
    , output (isOutput)
    , top (topToUse)
    , bottomMargin (bottomMarginToUse)
{
    look.setDark (host.ioDark());
    // The meter is neither a button nor a slider, so keyboard mode would pass it by without this
    // mark.
    markKeyControl (*this);
    const juce::String side = output ? "Output level: the sound this plug-in sends out (after Out and Gain Match)."
                                     : "Input level: the sound this plug-in hears (after the In slider).";
    setTitle (output ? "Output level" : "Input level");
    setHelp (*this,
        side
            + " The bar is the peak level, the line the loudest peak of the last two seconds. The number is the "
              "loudest peak so far: click it to start again. The red mark above the bars lights for three "
              "seconds when a sample goes over 0 dB or sits flat at full scale. The small word under the title "
              "says whether it shows the highest sample (peak) or the true peak (true pk) (what the sound "
              "reaches between the samples once it is played, as streaming services measure it): click it to "
              "change.");
    // The tick constants at the top are counted in this period: a different one changes every fall
    // and hold time.
    startTimer (33);
}

bool LevelMeter::pictureMode()
{
    // Being set is enough, whatever the value: QX_PICTURE=0 turns it on too.
    static const bool on = std::getenv ("QX_PICTURE") != nullptr;
    return on;
}

juce::String LevelMeter::numberText (float maxPeakLinear)
{
    // 0.00001 is -100 dB; anything at or below it is written as "-inf". 0.5 gives "-6.0".
    return maxPeakLinear <= 0.00001f ? juce::String ("-inf") : juce::String (dbOf (maxPeakLinear), 1);
}

LevelMeter::Reading LevelMeter::reading() const noexcept
{
    return { shownChannels, { bar[0], bar[1] }, { hold[0], hold[1] }, maxPeak, clipTicks };
}

void LevelMeter::timerCallback()
{
    if (look.dark != host.ioDark())
    {
        look.setDark (host.ioDark());
        repaint();
    }

    auto& stage = host.ioStage();
    // Every 20th tick; counted round so an editor left open for years cannot overflow it.
    if (++tickCount == ticksPerSettingsRead)
    {
        tickCount = 0;
        // The saved choice overrides the stage's flag here, so a change made to the flag alone
        // lasts 20 ticks at most.
        stage.truePeakOn.store (truePeakPreferred());
    }

    // Take everything since the last tick; what the audio thread adds meanwhile waits for the next.
    auto& tap = output ? stage.outTap : stage.inTap;
    const int channels = tap.channels.load();
    // The audio thread merges a block's peak before it counts the block's samples, so a tick
    // between the two takes a peak with no count: a peak taken always shows.
    tap.samples.exchange (0);
    const bool clipped = tap.over.exchange (false);
    float peak[2], peakDb[2];
    // Both slots are emptied even when one bar is shown, so no old peak waits in the second for a
    // change to stereo.
    for (int c = 0; c < 2; ++c)
    {
        // Read and cleared in one atomic step: with a load and a separate store, a peak merged
        // between the two would be lost.
        peak[c] = tap.peak[(size_t) c].exchange (0.0f);
        tap.sumSquares[(size_t) c].exchange (0.0f); // the meter shows no average: only cleared
        peakDb[c] = peak[c] > 0.0f ? dbOf (peak[c]) : silenceDb;
    }
    shownChannels = channels >= 2 ? 2 : 1;

    // A new over starts the 90 ticks again, so the mark goes out three seconds after the last one,
    // not the first. In picture mode the flag has still been taken from the tap, but lights
    // nothing.
    if (clipped && ! pictureMode())
        clipTicks = clipShowTicks;
    else if (clipTicks > 0)
        --clipTicks;

    for (int c = 0; c < 2; ++c)
    {
        const float level = pictureMode() ? pictureLevel (peakDb[c]) : peakDb[c];
        // The bar jumps up at once and comes down by at most 1.2 dB a tick: from -6 dB, sudden
        // silence gives -7.2, then -8.4.
        bar[c] = std::max (bar[c] - barFallDbPerTick, level);

        // An equal level renews the hold, so a steady tone keeps its line in place. After a peak
        // the line stands for 60 lower ticks and moves on the 61st, because the count is tested
        // before it goes up.
        if (level >= hold[c])
        {
            hold[c] = level;
            holdTicks[c] = 0;
        }
        else if (holdTicks[c]++ >= holdTicksBeforeFalling)
        {
            // The line stops at the current level; if that level then stays, the next tick counts
            // as a new hold.
            hold[c] = std::max (hold[c] - holdFallDbPerTick, level);
        }

        // Both channels feed one number; in picture mode it follows the shaped level, like the bar.
        maxPeak = std::max (maxPeak, pictureMode() ? std::pow (10.0f, level / 20.0f) : peak[c]);
    }

    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto& p = look.palette;
    // Across the 64 pixels, the input meter has its bars at 17 to 36 and its numbers at 45 to 64;
    // the output meter has its numbers at 0 to 19 and its bars at 26 to 45.
    const int x0 = output ? 26 : 17;
    const int barTop = top + 48, barBottom = getHeight() - bottomMargin;
    const float scaleHeight = (float) (barBottom - barTop);
    // 0 dB lies at barTop and -60 dB at barBottom. With bars from 106 to 486, -12 dB lies at 486 -
    // 0.8 x 380 = 182.
    const auto yOf = [&] (float db) { return (float) barBottom - scalePosition (db) * scaleHeight; };

    g.setGradientFill ({ p.backgroundTop, 0.0f, 0.0f, p.backgroundBottom, 0.0f, (float) getHeight(), false });
    g.fillAll();

    g.setColour (p.textMuted);
    g.setFont (kerned (10.5f, 0.14f));
    family::compat::drawText (g, output ? "OUT" : "IN", x0 - 2, top, 23, 14, juce::Justification::centred, false);

    // Read from the stage at every paint, so a switch made on one meter shows on the other at its
    // next tick.
    const bool truePeak = host.ioStage().truePeakOn.load();
    g.setColour (truePeak ? p.accent : p.textMuted);
    g.setFont (kerned (9.5f, 0.08f));
    family::compat::drawText (
        g, truePeak ? "true pk" : "peak", x0 - 12, top + 14, 43, 12, juce::Justification::centred, false);

    g.setColour (clipTicks > 0 ? p.alert : p.text.withAlpha ((juce::uint8) 0xD9));
    g.setFont (familyFont (11.5f, true));
    family::compat::drawText (g, numberText (maxPeak), x0 - 4, top + 28, 27, 16, juce::Justification::centred, false);

    g.setFont (familyFont (9.5f, false));
    for (int db : { 0, -6, -12, -24, -36, -48, -60 })
    {
        const float y = yOf ((float) db);
        g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x59));
        // Ticks beside the bars, on the side of the numbers.
        const auto tick = output ? juce::Rectangle<float> ((float) x0 - 4.0f, y, 4.0f, 1.0f)
                                 : juce::Rectangle<float> ((float) x0 + 19.0f, y, 3.0f, 1.0f);
        g.fillRect (tick);

        // The numbers face the product's panel on both sides.
        g.setColour (p.textMuted);
        family::compat::drawText (g, juce::String (db), output ? 0 : 45, (int) y - 6, 19, 12,
            output ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
    }

    for (int c = 0; c < shownChannels; ++c)
    {
        const float bx = (float) (x0 + barPitch * c);
        g.setColour (p.track);
        g.fillRoundedRectangle (bx, (float) barTop, (float) barWidth, scaleHeight, 2.5f);

        if (const float bh = scalePosition (bar[c]) * scaleHeight; bh >= 0.5f)
        {
            g.setColour (p.accent);
            g.fillRect (bx, (float) barBottom - bh, (float) barWidth, bh);
        }

        // A hold at or below the end of the scale has no line, which is why both the starting -120
        // dB and the reset -70 dB show nothing.
        if (hold[c] > -60.0f)
        {
            g.setColour (p.text.withAlpha ((juce::uint8) 0xE6));
            g.fillRect (bx - 1.0f, yOf (hold[c]) - 1.0f, (float) barWidth + 2.0f, 2.0f);
        }

        // The tap has one flag for both channels, so their marks light together.
        g.setColour (clipTicks > 0 ? p.alert : p.textMuted.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (bx, (float) barTop - 6.0f, (float) barWidth, 3.0f, 1.5f);
    }
}

void LevelMeter::mouseDown (const juce::MouseEvent& e)
{
    // These bands follow the rows paint draws the word and the number in, and must move with them.
    // With top at 58 the word takes 71 to 84 and the number 85 to 103; a click elsewhere does
    // nothing.
    const int y = e.y;
    if (y >= top + 13 && y < top + 27) // the mode word
        switchPeakMode();
    else if (y >= top + 27 && y < top + 46) // the number
        restartPeaks();
}

bool LevelMeter::keyPressed (const juce::KeyPress& key)
{
    // KeyPress compares modifiers as well, so Shift+Return matches nothing here; returning false
    // lets JUCE offer the key to the parents.
    if (key == juce::KeyPress (juce::KeyPress::returnKey) || key == juce::KeyPress (juce::KeyPress::spaceKey))
        switchPeakMode();
    else if (key == juce::KeyPress (juce::KeyPress::deleteKey) || key == juce::KeyPress (juce::KeyPress::backspaceKey))
        restartPeaks();
    else
        return false;
    return true;
}

void LevelMeter::switchPeakMode()
{
    auto& truePeakOn = host.ioStage().truePeakOn;
    const bool on = ! truePeakOn.load();
    truePeakOn.store (on);
    // Without saving, timerCallback would soon put the old choice back.
    setTruePeakPreferred (on);
    restartPeaks();
}

void LevelMeter::restartPeaks()
{
    maxPeak = 0.0f;
    clipTicks = 0;
    // Any level on the scale replaces a hold of -70 dB at the next tick. The bars are left alone,
    // as they show the present level rather than a past peak.
    hold[0] = hold[1] = belowScaleDb;
    repaint();
}

// Shares numberText's threshold, so "-inf" is never spoken. A peak of 0.5 with the clip mark lit
// gives "-6.0 dB sample peak, over".
juce::String LevelMeter::spokenValue() const
{
    const auto mode = host.ioStage().truePeakOn.load() ? "true peak" : "sample peak";
    return maxPeak <= 0.00001f ? juce::String ("no signal yet, ") + mode
                               : numberText (maxPeak) + " dB " + mode + (clipTicks > 0 ? ", over" : "");
}

std::unique_ptr<juce::AccessibilityHandler> LevelMeter::createAccessibilityHandler()
{
    // Press starts the peaks again here, unlike Return on the keyboard, which switches the mode;
    // toggle does that for a screen reader.
    return textValueHandler (
        *this, juce::AccessibilityRole::progressBar, [this] { return spokenValue(); },
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, [this] { restartPeaks(); })
            .addAction (juce::AccessibilityActionType::toggle, [this] { switchPeakMode(); }));
}

} // namespace family
