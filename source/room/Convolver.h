#pragma once

#include <juce_dsp/juce_dsp.h>

namespace room
{
/** The convolution that plays a room, behind the few calls the reverb needs, so that its engine
    can be exchanged. Responses are prepared on a background thread and crossfaded in. */
class Convolver
{
public:
    /** Head partition of the non-uniform engine (still zero latency): the tail then runs in
        partitions of this size. Measured against 512, 1024, 4096 and 8192 and JUCE's uniform
        default, 2048 gives the lowest average for 2 s rooms at 64-sample blocks without
        pushing the tail's bursts past a quarter of a block. 0 selects the uniform engine. */
    static constexpr int defaultHeadSamples = 2048;

    explicit Convolver (int headSamples = defaultHeadSamples);

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;

    /** Hands a mono response over (it plays on both channels), normalised by the engine. */
    void load (juce::AudioBuffer<float>&& response, double responseSampleRate);

    /** True once a loaded response plays. The engine starts from a one-sample unit impulse, and
        a new response replaces it only from within process(), a few blocks after load(). */
    bool playsLoadedResponse() const noexcept;

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

private:
    juce::dsp::Convolution convolution;
};
} // namespace room
