#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace test
{
/** A host's transport: playing (or stopped) at a position in samples, which whoever plays the
    blocks moves on. */
struct PlayHead final : juce::AudioPlayHead
{
    juce::int64 position = 0;
    bool playing = true;
    std::optional<double> bpm; // none: the host tells no tempo

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};
} // namespace test
