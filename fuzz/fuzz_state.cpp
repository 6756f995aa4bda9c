// Any bytes a host or a damaged project may hand over as the plug-in's state: never a crash, a
// hang or a NaN, and a state that still saves and plays.

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the whole process, never shut down: libFuzzer exits without unwinding our statics.
    new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = []
    {
        auto* p = new RoomAudioProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();

    processor->setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (block.getSample (ch, i)))
                __builtin_trap();
    return 0;
}
