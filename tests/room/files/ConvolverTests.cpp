// The room convolver, held to JUCE's own convolution (its default construction: uniform
// partitions, zero latency), and to what a listener hears when a room is reshaped while it rings.

#include "room/dsp/Dispatch.h"
#include "room/files/Convolver.h"
#include "room/files/Resample.h"
#include "room/files/convolver/PartitionPlan.h"

#include "support/AllocationCounter.h"
#include "support/Rows.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
constexpr double sessionRate = 48000.0;

/** Decaying noise, -60 dB over its length, as a room file at its own rate. */
juce::AudioBuffer<float> decayingNoise (double seconds, double rate, int seed = 4)
{
    return test::decayingNoise ((int) (seconds * rate), seed);
}

/** 0.3 s of stereo noise, then silence until a room of the given length has rung out. */
juce::AudioBuffer<float> burstThenSilence (double roomSeconds)
{
    auto signal = test::silence (2, (int) ((roomSeconds + 0.5) * sessionRate));
    const auto burst = test::noise (2, (int) (0.3 * sessionRate), 17);
    for (int ch = 0; ch < 2; ++ch)
        signal.copyFrom (ch, 0, burst, ch, 0, burst.getNumSamples());
    return signal;
}

template<typename Process> void inBlocks (juce::AudioBuffer<float>& audio, int blockSize, Process&& process)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), (size_t) audio.getNumChannels(),
            (size_t) start, (size_t) std::min (blockSize, audio.getNumSamples() - start));
        process (block);
    }
}

/** JUCE's default convolution on the signal, once its room has arrived and its own crossfade is over. */
juce::AudioBuffer<float> juceReference (
    const juce::AudioBuffer<float>& room, double roomRate, juce::AudioBuffer<float> signal)
{
    constexpr int block = 512;
    juce::dsp::Convolution convolution;
    convolution.prepare ({ sessionRate, (juce::uint32) block, 2 });
    auto response = room;
    convolution.loadImpulseResponse (std::move (response), roomRate, juce::dsp::Convolution::Stereo::no,
        juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
    juce::AudioBuffer<float> silence (2, block);
    for (int i = 0; i < 4000 && convolution.getCurrentIRSize() <= 1; ++i)
    {
        silence.clear();
        juce::dsp::AudioBlock<float> b (silence);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    for (int i = 0; i < 100; ++i)
    {
        silence.clear();
        juce::dsp::AudioBlock<float> b (silence);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
    }
    convolution.reset();
    inBlocks (signal, block, [&] (auto& b) { convolution.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    return signal;
}

juce::AudioBuffer<float> ours (
    const juce::AudioBuffer<float>& room, double roomRate, juce::AudioBuffer<float> signal, int blockSize)
{
    room::Convolver convolver;
    convolver.prepare (sessionRate, blockSize, 2);
    auto response = room;
    convolver.load (std::move (response), roomRate);
    convolver.waitUntilLoaded();
    inBlocks (signal, blockSize, [&] (auto& b) { convolver.process (b); });
    EXPECT_TRUE (convolver.playsLoadedResponse());
    return signal;
}

using test::differenceDb;

struct Agreement
{
    double roomSeconds, roomRate;
    int blockSize;
};

class ConvolverAgreement : public testing::TestWithParam<Agreement>
{
};
} // namespace

TEST_P (ConvolverAgreement, MatchesJuceDefaultWithinMinus80Db)
{
    const auto [seconds, rate, blockSize] = GetParam();
    const auto room = decayingNoise (seconds, rate);
    const auto signal = burstThenSilence (seconds);

    // One reference per room: JUCE's result does not depend on the block size.
    static std::map<std::pair<double, double>, juce::AudioBuffer<float>> references;
    auto& reference = references[{ seconds, rate }];
    if (reference.getNumSamples() == 0)
        reference = juceReference (room, rate, signal);

    EXPECT_LT (differenceDb (reference, ours (room, rate, signal, blockSize)), -80.0);
}

INSTANTIATE_TEST_SUITE_P (RoomsRatesAndBlocks, ConvolverAgreement,
    testing::ValuesIn (
        []
        {
            std::vector<Agreement> rows;
            for (double seconds : { 2.0, 10.0 })
                for (double rate : { 44100.0, 48000.0, 96000.0 })
                    for (int block : { 1, 64, 480, 512, 4096 })
                        rows.push_back ({ seconds, rate, block });
            return rows;
        }()),
    [] (const auto& row)
    {
        return std::to_string ((int) row.param.roomSeconds) + "s_" + std::to_string ((int) row.param.roomRate)
            + "Hz_block" + std::to_string (row.param.blockSize);
    });

TEST (Convolver, ShortAndLongRoomsPlayTheExactConvolutionWithin120Db)
{
    // A room up to 2.7 s long plays its tail in 4096-sample partitions, a longer one in 16384-sample
    // partitions whose transforms run in pieces: both within -120 dB of the exact convolution in
    // double precision, of the room normalised as the convolver does it.
    for (double seconds : { 2.0, 3.0 })
    {
        const auto room = decayingNoise (seconds, sessionRate);
        const int length = room.getNumSamples(), burst = 512;
        auto signal = test::silence (2, length + burst + 1000);
        const auto noise = test::noise (1, burst, 23);
        for (int ch = 0; ch < 2; ++ch)
            signal.copyFrom (ch, 0, noise, 0, 0, burst);
        const auto played = ours (room, sessionRate, signal, 64);

        // The gain as the convolver sums it, in single precision.
        float energy = 0;
        for (int k = 0; k < length; ++k)
            energy += room.getSample (0, k) * room.getSample (0, k);
        const float gain = 0.125f / std::sqrt (energy);
        double peak = 0, worst = 0;
        for (int n = 0; n < played.getNumSamples(); ++n)
        {
            double exact = 0;
            for (int m = std::max (0, n - length + 1); m <= std::min (n, burst - 1); ++m)
                exact += (double) noise.getSample (0, m) * (double) (room.getSample (0, n - m) * gain);
            peak = std::max (peak, std::abs (exact));
            worst = std::max (worst, std::abs (exact - (double) played.getSample (1, n)));
        }
        EXPECT_LT (20.0 * std::log10 (worst / peak), -120.0) << seconds << " s";
    }
}

TEST (Convolver, AMonoBlockPlaysTheRoomOnItsOneChannel)
{
    const auto room = decayingNoise (0.5, sessionRate);
    auto stereo = burstThenSilence (0.5);
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    stereo = ours (room, sessionRate, stereo, 256);
    mono = ours (room, sessionRate, mono, 256);
    const juce::AudioBuffer<float> left (stereo.getArrayOfWritePointers(), 1, stereo.getNumSamples());
    EXPECT_TRUE (test::sameSamples (mono, left));
}

namespace
{
/** The room a convolver playing a three-second room of one, two or four channels is handed while
    it rings, of as many channels or of another layout. */
struct NextRoom : test::Row
{
    bool shorter;
    int channels, nextChannels;
};

class ARoomReshapedWhileItRings : public testing::TestWithParam<NextRoom>
{
};

juce::AudioBuffer<float> decayingRoom (double seconds, int channels)
{
    juce::AudioBuffer<float> room (channels, (int) (seconds * sessionRate));
    for (int ch = 0; ch < channels; ++ch)
        room.copyFrom (ch, 0, decayingNoise (seconds, sessionRate, 4 + ch), 0, 0, room.getNumSamples());
    return room;
}
} // namespace

TEST_P (ARoomReshapedWhileItRings, PlaysWhatWasHeardThroughTheNewRoom)
{
    // The input's history does not depend on the room: once the crossfade is over, the output is
    // exactly what the new room would have made of everything played, also before it arrived.
    const auto room = decayingRoom (3.0, GetParam().channels);
    auto next = decayingRoom (3.0, GetParam().nextChannels);
    if (GetParam().shorter)
    {
        next.setSize (next.getNumChannels(), (int) (2.0 * sessionRate), true);
        for (int ch = 0; ch < next.getNumChannels(); ++ch)
            for (int i = 0; i < 19200; ++i) // the last 0.4 s fade out, as a shorter decay cuts a room
                next.setSample (ch, next.getNumSamples() - 1 - i,
                    next.getSample (ch, next.getNumSamples() - 1 - i) * (float) i / 19200.0f);
    }

    const auto signal = burstThenSilence (3.0);
    room::Convolver convolver;
    convolver.prepare (sessionRate, 64, 2);
    auto first = room;
    convolver.load (std::move (first), sessionRate);
    convolver.waitUntilLoaded();

    constexpr int swapBlock = 600; // 0.8 s: half a second after the burst ended
    auto played = signal;
    int blocks = 0;
    inBlocks (played, 64,
        [&] (auto& b)
        {
            if (blocks++ == swapBlock)
            {
                auto again = next;
                convolver.load (std::move (again), sessionRate);
                convolver.waitUntilLoaded();
            }
            convolver.process (b);
        });

    // Before: the first room; from two of the largest partitions on: the new one.
    const int swap = swapBlock * 64, settled = swap + 3 * room::PartitionPlan::largestPartition;
    const auto before = ours (room, sessionRate, signal, 64), after = ours (next, sessionRate, signal, 64);
    for (int ch = 0; ch < 2; ++ch)
    {
        float peak = 0, early = 0, late = 0, lateLevel = 0;
        for (int i = 0; i < played.getNumSamples(); ++i)
        {
            peak = std::max (peak, std::abs (before.getSample (ch, i)));
            if (i < swap)
                early = std::max (early, std::abs (played.getSample (ch, i) - before.getSample (ch, i)));
            if (i >= settled)
            {
                late = std::max (late, std::abs (played.getSample (ch, i) - after.getSample (ch, i)));
                lateLevel = std::max (lateLevel, std::abs (played.getSample (ch, i)));
            }
        }
        EXPECT_LT (20.0 * std::log10 (early / peak + 1e-30), -120.0) << "output " << ch;
        EXPECT_LT (20.0 * std::log10 (late / peak + 1e-30), -80.0) << "output " << ch;
        EXPECT_GT (20.0 * std::log10 (lateLevel / peak), -60.0) << "output " << ch << " still ringing";
    }
}

INSTANTIATE_TEST_SUITE_P (SameOrShorter, ARoomReshapedWhileItRings,
    testing::Values (NextRoom { "TheSameRoom", false, 1, 1 }, NextRoom { "AShorterRoom", true, 1, 1 },
        NextRoom { "AShorterStereoRoom", true, 2, 2 }, NextRoom { "AShorterTrueStereoRoom", true, 4, 4 },
        NextRoom { "MonoToTrueStereo", true, 1, 4 }, NextRoom { "TrueStereoToStereo", true, 4, 2 }),
    test::RowName());

TEST (Convolver, ANewerRoomDuringACrossfadeIsTakenAtTheNextBlock)
{
    // Reshapes in quick succession, the second while every level still fades to the first: the
    // newest plays from the next block, and once its own fade is over the output is exactly what
    // it makes of everything played. Waiting for the loader to prepare a room does not wait for
    // any crossfade, nor for the older rooms to be freed.
    const auto signal = burstThenSilence (3.0);
    const auto first = decayingNoise (3.0, sessionRate, 1), second = decayingNoise (2.5, sessionRate, 2),
               third = decayingNoise (2.0, sessionRate, 3);
    room::Convolver convolver;
    convolver.prepare (sessionRate, 64, 2);
    auto room = first;
    convolver.load (std::move (room), sessionRate);
    convolver.waitUntilLoaded();

    auto played = signal;
    int blocks = 0;
    const int swapBlock = 900;
    inBlocks (played, 64,
        [&] (auto& b)
        {
            if (blocks == swapBlock || blocks == swapBlock + 1)
            {
                auto next = blocks == swapBlock ? second : third;
                convolver.load (std::move (next), sessionRate);
                convolver.waitUntilLoaded();
            }
            ++blocks;
            convolver.process (b);
        });

    const int settled = (swapBlock + 1) * 64 + 3 * room::PartitionPlan::largestPartition;
    const auto expected = ours (third, sessionRate, signal, 64);
    const int heard = played.getNumSamples() - settled;
    EXPECT_LT (differenceDb (test::part (expected, settled, heard), test::part (played, settled, heard)), -80.0);
}

TEST (Convolver, ProcessingAndSwappingInRoomsNeverAllocates)
{
    if (! AllocationCounter::isAvailable())
        GTEST_SKIP() << "no allocation counting under a sanitizer";

    // A mono room, then a stereo and a true-stereo one, each crossfading from the last.
    room::Convolver convolver;
    convolver.prepare (sessionRate, 512, 2);
    auto signal = burstThenSilence (1.0);
    for (int round = 0; round < 3; ++round)
    {
        convolver.load (decayingRoom (1.0 + round, 1 << round), sessionRate);
        convolver.waitUntilLoaded();
        for (int block : { 1, 64, 512 })
        {
            AllocationCounter counter;
            inBlocks (signal, block, [&] (auto& b) { convolver.process (b); });
            ASSERT_EQ (counter.count(), 0) << "round " << round << ", block " << block;
        }
    }
}

TEST (Convolver, TheWideBuildPlaysWhatTheBaselinePlaysToTheBit)
{
    if (! room::wideVectors())
        GTEST_SKIP() << "this processor has no AVX2: only the baseline runs here";

    // Blocks of 61 leave the head's and the spectra's vector runs a ragged end.
    for (int channels : { 2, 4 })
        for (int block : { 61, 64 })
        {
            const auto room = decayingRoom (1.0, channels);
            const auto render = [&] (bool wide)
            {
                room::wideVectors() = wide;
                auto played = ours (room, sessionRate, burstThenSilence (1.0), block);
                room::wideVectors() = true;
                return played;
            };
            EXPECT_TRUE (test::sameSamples (render (false), render (true))) << channels << " channels, block " << block;
        }
}

TEST (Convolver, AResetSilencesWhatWasRinging)
{
    room::Convolver convolver;
    convolver.prepare (sessionRate, 64, 2);
    convolver.load (decayingNoise (3.0, sessionRate), sessionRate);
    convolver.waitUntilLoaded();
    auto burst = burstThenSilence (0.5);
    inBlocks (burst, 64, [&] (auto& b) { convolver.process (b); });

    convolver.reset();
    auto silence = test::silence (2, (int) (3.5 * sessionRate));
    inBlocks (silence, 64, [&] (auto& b) { convolver.process (b); });
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
}

namespace
{
/** How the input reaches a room of one, two or four channels. */
enum class Feed
{
    leftOnly, // a stereo bus, the right input silent
    both, // a stereo bus, different signals left and right
    monoBus, // one channel in and out
};

struct Routing
{
    int roomChannels;
    Feed feed;
    int blockSize;
    double roomRate;
};

/** A room whose channels are single clicks at distinct delays and levels, 0.8 s long. */
juce::AudioBuffer<float> clickRoom (int channels, double rate)
{
    constexpr double delays[] { 0.002, 0.05, 0.2, 0.7 }; // the head, and the first, second and last levels
    constexpr float levels[] { 1.0f, 0.8f, 0.6f, 0.5f };
    auto room = test::silence (channels, (int) (0.8 * rate));
    for (int ch = 0; ch < channels; ++ch)
        room.setSample (ch, (int) (delays[ch] * rate), levels[ch]);
    return room;
}

/** The paths as a listener expects them: the response that carries input s to output o, or -1. */
int responseFor (int roomChannels, int s, int o)
{
    if (roomChannels == 4)
        return 2 * s + o; // left to left, left to right, right to left, right to right
    if (s != o)
        return -1;
    return roomChannels == 2 ? o : 0;
}

/** Each output as the sum of its paths, convolved directly with the room resampled to the session
    and normalised to an energy of 1/64 per output fed. */
juce::AudioBuffer<float> directConvolution (
    const juce::AudioBuffer<float>& room, double roomRate, const juce::AudioBuffer<float>& input, int outputs)
{
    auto h = room::resampled (room, roomRate, sessionRate);
    double energy = 0.0;
    for (int ch = 0; ch < h.getNumChannels(); ++ch)
        for (int i = 0; i < h.getNumSamples(); ++i)
            energy += (double) h.getSample (ch, i) * h.getSample (ch, i);
    h.applyGain ((float) (0.125 / std::sqrt (energy / (h.getNumChannels() == 1 ? 1 : 2))));

    auto out = test::silence (outputs, input.getNumSamples());
    for (int o = 0; o < outputs; ++o)
        for (int s = 0; s < 2; ++s)
            if (const int r = responseFor (h.getNumChannels(), s, o); r >= 0)
            {
                // A mono bus hears its one input on both sides.
                const float* x = input.getReadPointer (std::min (s, input.getNumChannels() - 1));
                for (int n = 0; n < input.getNumSamples(); ++n)
                    if (x[n] != 0.0f)
                        for (int k = 0; k < h.getNumSamples() && n + k < out.getNumSamples(); ++k)
                            out.getWritePointer (o)[n + k] += x[n] * h.getSample (r, k);
            }
    return out;
}

std::string nameOf (const Routing& routing)
{
    constexpr const char* layouts[] { "", "Mono", "Stereo", "", "TrueStereo" };
    constexpr const char* feeds[] { "LeftOnly", "Both", "MonoBus" };
    return std::string (layouts[routing.roomChannels]) + feeds[(int) routing.feed] + "_block"
        + std::to_string (routing.blockSize) + "_" + std::to_string ((int) routing.roomRate) + "Hz";
}

class EveryPath : public testing::TestWithParam<Routing>
{
};
} // namespace

TEST_P (EveryPath, PlaysWhereItBelongs)
{
    const auto [roomChannels, feed, blockSize, roomRate] = GetParam();
    const auto room = clickRoom (roomChannels, roomRate);

    // 64 samples of noise, different on each side, then silence until the room has rung out.
    auto input = test::silence (feed == Feed::monoBus ? 1 : 2, (int) (0.9 * sessionRate));
    const auto burst = test::noise (2, 64, 23);
    for (int ch = 0; ch < (feed == Feed::both ? 2 : 1); ++ch)
        input.copyFrom (ch, 0, burst, ch, 0, 64);

    const auto expected = directConvolution (room, roomRate, input, input.getNumChannels());
    const auto played = ours (room, roomRate, input, blockSize);
    EXPECT_LT (differenceDb (expected, played), -80.0);
    for (int ch = 0; ch < played.getNumChannels(); ++ch)
        EXPECT_EQ (played.getMagnitude (ch, 0, played.getNumSamples()) > 0.0f,
            expected.getMagnitude (ch, 0, expected.getNumSamples()) > 0.0f)
            << "output " << ch;
}

INSTANTIATE_TEST_SUITE_P (LayoutsFeedsBlocksAndRates, EveryPath,
    testing::ValuesIn (
        []
        {
            std::vector<Routing> rows;
            for (int channels : { 1, 2, 4 })
                for (Feed feed : { Feed::leftOnly, Feed::both, Feed::monoBus })
                    for (int block : { 1, 64, 512 })
                        for (double rate : { 44100.0, 48000.0, 96000.0 })
                            rows.push_back ({ channels, feed, block, rate });
            return rows;
        }()),
    [] (const auto& row) { return nameOf (row.param); });
