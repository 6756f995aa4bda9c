// The room convolution at 48 kHz stereo, zero latency: our convolver beside JUCE's default
// construction (the peer), for 2 s and 10 s rooms of one, two (stereo) and four (true stereo)
// channels; JUCE plays one or two. Reported per block as shares of the block's duration: the
// average, the 99th percentile and the worst, since a convolution that does a tail partition's
// work in one block shows it there.

#include "room/files/Convolver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;

// White noise under an exponential that reaches exp(-6.9), about 0.001 or -60 dB, at the last
// sample. The seed is fixed, so both engines are handed the same room, while the channels differ
// from each other because they draw on one running generator.
juce::AudioBuffer<float> decayingNoise (int samples, int channels)
{
    juce::Random random (3);
    juce::AudioBuffer<float> room (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            room.setSample (ch, i, std::exp (-6.9f * (float) i / (float) samples) * (random.nextFloat() - 0.5f));
    return room;
}

/** One engine behind the calls the benchmark makes. */
struct Engine
{
    virtual ~Engine() = default;
    virtual void load (juce::AudioBuffer<float>&& room) = 0;
    virtual bool ready() = 0;
    virtual void process (juce::dsp::AudioBlock<float>& block) = 0;
};

struct Ours final : Engine
{
    // The convolver is prepared here, so its rate and block size are set before load() can be
    // called.
    explicit Ours (int blockSize) { convolver.prepare (sampleRate, blockSize, 2); }
    void load (juce::AudioBuffer<float>&& room) override
    {
        convolver.load (std::move (room), sampleRate);
        convolver.waitUntilLoaded();
    }
    bool ready() override { return convolver.playsLoadedResponse(); }
    void process (juce::dsp::AudioBlock<float>& block) override { convolver.process (block); }
    room::Convolver convolver;
};

struct JuceDefault final : Engine
{
    explicit JuceDefault (int blockSize) { convolution.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }); }
    void load (juce::AudioBuffer<float>&& room) override
    {
        // The channel count is read before the buffer is moved away below. One channel counts as
        // mono.
        const auto stereo
            = room.getNumChannels() == 2 ? juce::dsp::Convolution::Stereo::yes : juce::dsp::Convolution::Stereo::no;
        convolution.loadImpulseResponse (std::move (room), sampleRate, stereo, juce::dsp::Convolution::Trim::no,
            juce::dsp::Convolution::Normalise::yes);
    }
    // JUCE's convolution starts out with a one-sample impulse, so a size of 1 still means that the
    // room has not been taken over.
    bool ready() override { return convolution.getCurrentIRSize() > 1; }
    void process (juce::dsp::AudioBlock<float>& block) override
    {
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    juce::dsp::Convolution convolution;
};

void convolution (benchmark::State& state)
{
    // The four ranges follow the order of Args() in the registration at the end; change both
    // together.
    const bool isOurs = state.range (0) == 1; // 0: JUCE's default construction, the peer
    const int roomSeconds = (int) state.range (1);
    const int blockSize = (int) state.range (2);
    const int channels = (int) state.range (3);

    std::unique_ptr<Engine> engine;
    if (isOurs)
        engine = std::make_unique<Ours> (blockSize);
    else
        engine = std::make_unique<JuceDefault> (blockSize);
    engine->load (decayingNoise (roomSeconds * (int) sampleRate, channels));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (9);
    // Processing is in place and overwrites the buffer, so fresh noise is needed for each block.
    // The timed loop calls this before it starts the clock.
    const auto refill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    };

    juce::dsp::AudioBlock<float> block (buffer);
    // process() is called while waiting because JUCE's convolution swaps in a room loaded in the
    // background from within that call. 2000 tries with 2 ms sleeps give up after four seconds or
    // a little more.
    for (int i = 0; i < 2000 && ! engine->ready(); ++i)
    {
        engine->process (block);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    if (! engine->ready())
    {
        state.SkipWithError ("the room never arrived");
        // Leaving here also keeps the statistics below from running on an empty list.
        return;
    }

    std::vector<double> seconds;
    // Room for 1,048,576 timings, so that the list does not reallocate while the benchmark runs.
    seconds.reserve (1 << 20);
    for (auto _ : state)
    {
        refill();
        const auto start = std::chrono::steady_clock::now();
        engine->process (block);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The registration asks for manual time, so this value is what the library counts towards
        // the minimum time; refill() stays out of it.
        state.SetIterationTime (took.count());
        seconds.push_back (took.count());
    }

    std::sort (seconds.begin(), seconds.end());
    // The time one block lasts: 64 / 48000 is 1.33 ms and 512 / 48000 is 10.67 ms. A counter at
    // 100 means that the work took as long as the audio it produced.
    const double period = blockSize / sampleRate;
    double sum = 0.0;
    for (double s : seconds)
        sum += s;
    state.counters["avg%"] = 100.0 * sum / (double) seconds.size() / period;
    // Needs the sorted list. The index is rounded down: for 1000 timings, 0.99 * 999 = 989.01
    // picks element 989.
    state.counters["p99%"] = 100.0 * seconds[(size_t) (0.99 * (double) (seconds.size() - 1))] / period;
    state.counters["worst%"] = 100.0 * seconds.back() / period;
}
} // namespace

BENCHMARK (convolution)
    ->Apply (
        [] (benchmark::internal::Benchmark* b)
        {
            // Four channels are left out for JUCE, which gives 2 * 2 * 2 = 8 cases for it and 2 *
            // 2 * 3 = 12 for ours.
            for (int ours : { 0, 1 })
                for (int seconds : { 2, 10 })
                    for (int block : { 64, 512 })
                        for (int channels : { 1, 2, 4 })
                            if (ours == 1 || channels < 4)
                                b->Args ({ ours, seconds, block, channels });
        })
    ->ArgNames ({ "ours", "seconds", "block", "channels" })
    ->UseManualTime()
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
