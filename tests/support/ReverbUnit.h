#pragma once

#include "room/Reverb.h"
#include "support/Signals.h"

#include <memory>

namespace test
{
/** The block size the reverb unit's tests prepare for. */
inline constexpr int unitBlockSize = 256;

/** A reverb prepared to play these controls; for "Room file" with a stereo room of decaying noise
    this long, played offline from the first block. */
inline std::unique_ptr<room::Reverb> reverbFor (const room::Controls& c, double rate, double roomSeconds = 0.6)
{
    auto reverb = std::make_unique<room::Reverb>();
    reverb->prepare (rate, unitBlockSize, c);
    if (room::playsRoomFile (c.space))
    {
        room::Responses stereo;
        for (int seed : { 3, 4 })
        {
            const auto noise = decayingNoise ((int) (roomSeconds * rate), seed);
            stereo.emplace_back (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());
        }
        reverb->setRoom (std::move (stereo), rate, "room", c);
        reverb->followTransport (0, true); // offline: the room plays from the first block
    }
    return reverb;
}

/** Plays audio through the reverb in place, in blocks of a size (the last one shorter). */
inline void play (
    room::Reverb& reverb, juce::AudioBuffer<float>& audio, const room::Controls& c, int block = unitBlockSize)
{
    const bool stereo = audio.getNumChannels() > 1;
    for (int start = 0; start < audio.getNumSamples(); start += block)
        reverb.process (audio.getWritePointer (0, start), stereo ? audio.getWritePointer (1, start) : nullptr,
            std::min (block, audio.getNumSamples() - start), c);
}
} // namespace test
