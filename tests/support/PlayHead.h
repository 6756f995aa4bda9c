#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace test
{
/** A host's transport: playing (or stopped) at a position in samples, which whoever plays the
    blocks moves on. */
struct PlayHead final : juce::AudioPlayHead
{
    juce::int64 position = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        return info;
    }
};
} // namespace test
