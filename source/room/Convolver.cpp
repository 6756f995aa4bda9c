/*
 * Wraps one JUCE convolution, which must be prepared before it processes; a response passed to
 * load takes effect in later process calls.
 */
#include "room/Convolver.h"

namespace room
{
Convolver::Convolver (int headSamples)
    : convolution (juce::dsp::Convolution::NonUniform { headSamples })
{
}

void Convolver::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    convolution.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
}

void Convolver::reset() noexcept
{
    convolution.reset();
}

void Convolver::load (juce::AudioBuffer<float>&& response, double responseSampleRate)
{
    // Untrimmed, so quiet samples at either end stay and the response keeps its onset timing and
    // length.
    convolution.loadImpulseResponse (std::move (response), responseSampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
}

bool Convolver::playsLoadedResponse() const noexcept
{
    // A loaded response one sample long would also give false.
    return convolution.getCurrentIRSize() > 1;
}

void Convolver::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    // Works in place: the wet signal overwrites the input, so a dry copy must be taken beforehand.
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace room
