// Any bytes a host or a damaged project may hand over as the plug-in's state: never a crash, a
// hang or a NaN, and a state that still saves and plays, at any rate and block size, live and
// offline, on a timeline or without one, with a room it carries playing.

#include "PluginProcessor.h"
#include "support/PlayHead.h"

#include <juce_events/juce_events.h>

#include <cstdint>

namespace
{
/** How the input is played, drawn from the input itself (FNV-1a of its bytes), so that the seeds
    stay states and every mutation also tries another way of playing them. */
struct Playing
{
    double rate;
    int blockSize;
    bool offline, onTimeline;
    juce::int64 position;

    static Playing of (const uint8_t* data, size_t size)
    {
        uint64_t hash = 14695981039346656037ull;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 1099511628211ull;
        const double rates[] { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
        const int blocks[] { 1, 37, 64, 512, 4096 };
        return { rates[hash % std::size (rates)], blocks[(hash >> 8) % std::size (blocks)], ((hash >> 16) & 1) != 0,
            ((hash >> 17) & 1) != 0, (juce::int64) (hash >> 24) - (juce::int64) (1ull << 39) };
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the whole process, never shut down: libFuzzer exits without unwinding our statics.
    new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A fresh instance for every input, as a host's new instance: nothing carries over.
    const auto how = Playing::of (data, size);
    RoomAudioProcessor processor;
    test::PlayHead head;
    head.position = how.position;
    if (how.onTimeline)
        processor.setPlayHead (&head);
    processor.prepareToPlay (how.rate, how.blockSize);

    processor.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // The first block offline, so that a room the state carries is ready (the render waits for
    // it); then as asked, a click and noise through a few blocks.
    juce::AudioBuffer<float> block (2, how.blockSize);
    juce::MidiBuffer midi;
    juce::Random random ((juce::int64) size);
    const int blocks = std::max (2, 2048 / how.blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        processor.setNonRealtime (b == 0 || how.offline);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < how.blockSize; ++i)
                block.setSample (ch, i, b == 0 && i == 0 ? 1.0f : 0.1f * (random.nextFloat() - 0.5f));
        processor.processBlock (block, midi);
        head.position += how.blockSize;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < how.blockSize; ++i)
                if (! std::isfinite (block.getSample (ch, i)))
                    __builtin_trap();
    }
    return 0;
}
