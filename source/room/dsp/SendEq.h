#pragma once

#include "room/dsp/Biquad.h"
#include "room/tables/SendEqChoices.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace room
{
/** The send EQ on one side of the reverb: its low cut, high cut and dip, in series, for two channels. */
class SendEq
{
public:
    /** How far each stage is faded in, 0..1. */
    struct Weights
    {
        float lowCut, highCut, dip;
    };

    void prepare (double sampleRate);
    void reset() noexcept;

    /** A run of samples of both channels in place, each sample with its own weights. Every stage
        runs whatever its weight, so that a stage fading in starts from a settled filter. */
    void processWeighted (float* left, float* right, const Weights* weights, int numSamples) noexcept;

    /** Only the chosen stages run, switched at once. */
    float processSwitched (float x, int channel, EqStages chosen) noexcept
    {
        if (chosen.lowCut)
            x = stages[0].process (x, channel);
        if (chosen.highCut)
            x = stages[1].process (x, channel);
        if (chosen.dip)
            x = stages[2].process (x, channel);
        return x;
    }

private:
    SendEqStages stages;
};

/** The three stage weights, each gliding to 0 or 1 over 30 ms when the choice changes. */
class SendEqFades
{
public:
    void prepare (double sampleRate);
    void setChoice (EqStages chosen) noexcept;
    void jumpToChoice() noexcept;
    bool isFading() const noexcept { return lowCut.isSmoothing() || highCut.isSmoothing() || dip.isSmoothing(); }
    SendEq::Weights next() noexcept
    {
        const float low = lowCut.getNextValue(), high = highCut.getNextValue(), d = dip.getNextValue();
        return { low, high, d };
    }

    /** The weights of the next numSamples samples, one per sample. */
    void fill (SendEq::Weights* weights, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            weights[n] = next();
    }

private:
    juce::SmoothedValue<float> lowCut, highCut, dip;
};
} // namespace room
