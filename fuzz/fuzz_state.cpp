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
    static const juce::MemoryBlock fresh = []
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    }();

    // Every input meets a fresh instance's parameters and no room, as a host's new instance
    // would: a state keeps what it does not mention, and nothing may carry over between inputs.
    processor->setRoom ({}, 48000.0, {});
    processor->setStateInformation (fresh.getData(), (int) fresh.getSize());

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
