// What the reverb costs in silence, 12 s after noise stops (its tail long gone), beside the same
// case on noise in the same run: every space and a stereo room of 10 s at 48 kHz. What is left
// asleep is the stage: gains, bypass and meters.

#include "Blocks.h"
#include "room/tables/Spec.h"

#include <chrono>
#include <thread>

namespace
{
using bench::sampleRate;

/** Stereo decaying noise, -60 dB over its length. */
room::Responses tenSecondRoom()
{
    juce::Random random (3);
    const int length = (int) (10.0 * sampleRate);
    room::Responses room (2, std::vector<float> ((size_t) length));
    for (auto& channel : room)
        for (int i = 0; i < length; ++i)
            channel[(size_t) i] = (random.nextFloat() - 0.5f) * std::pow (0.001f, (float) i / (float) length);
    return room;
}

void idle (benchmark::State& state)
{
    const int space = (int) state.range (0);
    const bool silent = state.range (1) != 0;
    const int blockSize = (int) state.range (2);

    RoomAudioProcessor processor;
    auto& param = *processor.parameters.getParameter ("space");
    param.setValueNotifyingHost (param.convertTo0to1 ((float) space));
    processor.prepareToPlay (sampleRate, blockSize);
    if (space == room::roomFileSpace)
    {
        processor.loadRoom (tenSecondRoom(), sampleRate, "room");
        std::this_thread::sleep_for (std::chrono::seconds (2)); // the room is prepared in the background
    }

    const auto noise = bench::noiseBlock (blockSize);
    const auto blocksIn = [blockSize] (double seconds) { return (int) (seconds * sampleRate / blockSize); };
    bench::playBlocks (processor, noise, blocksIn (2.0));
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    if (silent)
    {
        bench::playBlocks (processor, silence, blocksIn (12.0));
        if (! processor.reverbAsleep())
            state.SkipWithError ("awake 12 s after the noise");
    }
    bench::timeBlocks (state, processor, silent ? silence : noise);
}
} // namespace

BENCHMARK (idle)
    ->ArgsProduct ({ { 0, 1, 2, 3, room::roomFileSpace }, { 0, 1 }, { 64, 512 } })
    ->ArgNames ({ "space", "idle", "block" });
