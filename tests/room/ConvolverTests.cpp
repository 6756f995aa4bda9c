/*
 * Renders one seeded noise signal through the same room twice, with a head size of zero and with
 * the default head size, and compares the outputs sample by sample. The helper first waits for the
 * loader, then lets the crossfade run out on silence, and starts to record after that. Both
 * renders therefore begin from the same settled state.
 */
#include "room/Convolver.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Runs noise through a convolver once its room has arrived from the background loader. */
std::vector<float> convolve (int headSamples, const juce::AudioBuffer<float>& room, int blockSize)
{
    room::Convolver convolver (headSamples);
    convolver.prepare (48000.0, blockSize, 2);
    auto response = room;
    convolver.load (std::move (response), 48000.0);

    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::dsp::AudioBlock<float> block (buffer);
    // Blocks of silence keep the convolver turning while it waits, for at most 2000 turns of 2 ms,
    // about four seconds. A room that does not arrive fails the check below instead of hanging the
    // test.
    for (int i = 0; i < 2000 && ! convolver.playsLoadedResponse(); ++i)
    {
        buffer.clear();
        convolver.process (block);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    EXPECT_TRUE (convolver.playsLoadedResponse());
    for (int i = 0; i < 200; ++i) // past the engine's own crossfade from the unit impulse
    {
        buffer.clear();
        convolver.process (block);
    }

    juce::Random random (17);
    std::vector<float> out;
    for (int b = 0; b < 200; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, random.nextFloat() - 0.5f);
        convolver.process (block);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}
} // namespace

TEST (Convolver, TheNonUniformEngineMatchesJuceDefaultWithinMinus80Db)
{
    juce::Random random (4);
    juce::AudioBuffer<float> room (1, 96000);
    for (int i = 0; i < room.getNumSamples(); ++i)
        room.setSample (0, i, std::exp (-(float) i / 9600.0f) * (random.nextFloat() - 0.5f));

    for (int blockSize : { 64, 512 })
    {
        const auto reference = convolve (0, room, blockSize);
        const auto ours = convolve (room::Convolver::defaultHeadSamples, room, blockSize);
        float peak = 0, difference = 0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            peak = std::max (peak, std::abs (reference[i]));
            difference = std::max (difference, std::abs (reference[i] - ours[i]));
        }
        // -80 dB allows a largest error of one ten-thousandth of the reference's peak.
        EXPECT_LT (20.0f * std::log10 (difference / peak), -80.0f) << "block " << blockSize;
    }
}
