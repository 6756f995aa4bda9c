// An offline render in "Room file" mode with a 10 s room, Decay (or Size) moving at every block,
// beside the same render with the knobs held (the peer): how much the reshapes cost, and the
// render's speed against real time ("realtime" counter: seconds of audio per second of work).

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double roomRate = 48000.0;
constexpr int blockSize = 512;

std::vector<float> tenSecondRoom()
{
    juce::Random random (3);
    std::vector<float> room ((size_t) (10 * roomRate));
    for (size_t i = 0; i < room.size(); ++i)
        room[i] = std::exp (-6.9f * (float) i / (float) room.size()) * (random.nextFloat() - 0.5f);
    return room;
}

void offlineRoom (benchmark::State& state)
{
    const auto automated = state.range (0); // 0 held, 1 Decay moving, 2 Size moving
    const double rate = (double) state.range (1);
    const int renderBlocks = (int) (5.0 * rate / blockSize); // five seconds of song

    for (auto _ : state)
    {
        state.PauseTiming();
        RoomAudioProcessor processor;
        auto& space = *processor.parameters.getParameter ("space");
        space.setValueNotifyingHost (space.convertTo0to1 (4.0f));
        auto& moving = *processor.parameters.getParameter (automated == 2 ? "size" : "decay");
        processor.setNonRealtime (true);
        processor.prepareToPlay (rate, blockSize);
        processor.setRoom (tenSecondRoom(), roomRate, "room");
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (9);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < renderBlocks; ++b)
        {
            if (automated != 0) // a slow sweep over the whole travel, as a drawn automation lane
                moving.setValueNotifyingHost (0.3f + 0.6f * (float) b / (float) renderBlocks);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);
            processor.processBlock (block, midi);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.counters["realtime"] = 5.0 / took.count();
    }
}
} // namespace

BENCHMARK (offlineRoom)
    ->ArgsProduct ({ { 0, 1, 2 }, { 48000, 96000, 192000 } })
    ->ArgNames ({ "automated", "rate" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
