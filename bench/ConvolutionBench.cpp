// The room convolution at 48 kHz stereo, zero latency: the non-uniform engines beside JUCE's
// default construction, for 2 s and 10 s rooms. Reported per block as shares of the block's
// duration: the average, the 99th percentile and the worst, since the engine does its tail work
// in bursts.

#include "room/Convolver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> decayingNoise (int samples)
{
    juce::Random random (3);
    juce::AudioBuffer<float> room (1, samples);
    for (int i = 0; i < samples; ++i)
        room.setSample (0, i, std::exp (-6.9f * (float) i / (float) samples) * (random.nextFloat() - 0.5f));
    return room;
}

void convolution (benchmark::State& state)
{
    const int headSamples = (int) state.range (0); // 0: JUCE's default (uniform) engine
    const int roomSeconds = (int) state.range (1);
    const int blockSize = (int) state.range (2);

    room::Convolver convolver (headSamples);
    convolver.prepare (sampleRate, blockSize, 2);
    convolver.load (decayingNoise (roomSeconds * (int) sampleRate), sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (9);
    const auto refill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    };

    juce::dsp::AudioBlock<float> block (buffer);
    for (int i = 0; i < 2000 && ! convolver.playsLoadedResponse(); ++i)
    {
        convolver.process (block);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    if (! convolver.playsLoadedResponse())
    {
        state.SkipWithError ("the room never arrived");
        return;
    }

    std::vector<double> seconds;
    seconds.reserve (1 << 20);
    for (auto _ : state)
    {
        refill();
        const auto start = std::chrono::steady_clock::now();
        convolver.process (block);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (took.count());
        seconds.push_back (took.count());
    }

    std::sort (seconds.begin(), seconds.end());
    const double period = blockSize / sampleRate;
    double sum = 0.0;
    for (double s : seconds)
        sum += s;
    state.counters["avg%"] = 100.0 * sum / (double) seconds.size() / period;
    state.counters["p99%"] = 100.0 * seconds[(size_t) (0.99 * (double) (seconds.size() - 1))] / period;
    state.counters["worst%"] = 100.0 * seconds.back() / period;
}
} // namespace

BENCHMARK (convolution)
    ->ArgsProduct ({ { 0, 512, 2048, 4096 }, { 2, 10 }, { 64, 512 } })
    ->ArgNames ({ "head", "seconds", "block" })
    ->UseManualTime()
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
