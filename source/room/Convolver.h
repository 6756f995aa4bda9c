#pragma once

#include <juce_dsp/juce_dsp.h>

namespace room
{
/** The convolution that plays a room, behind the few calls the reverb needs, so that its engine
    can be exchanged. Responses are prepared on a background thread and crossfaded in. */
class Convolver
{
public:
    /** Head partition of the non-uniform engine: zero latency, and the long tail in large
        partitions. 512 measured best for 2 s and 10 s rooms at blocks of 64 and 512. */
    static constexpr int defaultHeadSamples = 512;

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
