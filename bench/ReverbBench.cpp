// The algorithmic reverb's processBlock at 48 kHz stereo on noise, beside JUCE's Freeverb on the
// same blocks in the same run: compare the ratio, not the absolute times.

#include "Blocks.h"

namespace
{
using bench::noiseBlock;
using bench::sampleRate;

/** Samples per second; a 48 kHz stereo stream at one core's full load would read 48k/s. */
void reportLoad (benchmark::State& state, int blockSize)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void algorithmic (benchmark::State& state)
{
    const int space = (int) state.range (0);
    const int blockSize = (int) state.range (1);

    RoomAudioProcessor processor;
    auto& param = *processor.parameters.getParameter ("space");
    param.setValueNotifyingHost (param.convertTo0to1 ((float) space));
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = noiseBlock (blockSize);
    bench::playBlocks (processor, source, 200); // past the space fade and the glides
    bench::timeBlocks (state, processor, source);
}

/** The worst steady case: the size knob always moving, so every early tap's delay glides. */
void algorithmicSizeGliding (benchmark::State& state)
{
    const int blockSize = (int) state.range (1);
    RoomAudioProcessor processor;
    auto& size = *processor.parameters.getParameter ("size");
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int iteration = 0;
    for (auto _ : state)
    {
        size.setValueNotifyingHost ((iteration++ / 16) % 2 == 0 ? 0.2f : 0.8f);
        block.makeCopyOf (source, true);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportLoad (state, blockSize);
}

/** The stage's guard against broken input samples on its own, over the same blocks: its share of
    the algorithmic path is this case's time over the "algorithmic" one's. */
void inputGuard (benchmark::State& state)
{
    const int blockSize = (int) state.range (1);
    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        benchmark::DoNotOptimize (family::IoStage::silenceBadSamples (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportLoad (state, blockSize);
}

void freeverb (benchmark::State& state)
{
    const int blockSize = (int) state.range (1);
    juce::Reverb reverb;
    reverb.setSampleRate (sampleRate);

    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    reportLoad (state, blockSize);
}
} // namespace

BENCHMARK (freeverb)->ArgsProduct ({ { 0 }, { 64, 512 } })->ArgNames ({ "peer", "block" });
BENCHMARK (algorithmic)->ArgsProduct ({ { 0, 1, 2, 3 }, { 64, 512 } })->ArgNames ({ "space", "block" });
BENCHMARK (inputGuard)->ArgsProduct ({ { 0 }, { 64, 512 } })->ArgNames ({ "space", "block" });
BENCHMARK (algorithmicSizeGliding)->ArgsProduct ({ { 0 }, { 64, 512 } })->ArgNames ({ "space", "block" });
