#pragma once

#include "family/JuceCompat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <stdexcept>

namespace test
{
/** Writes audio into a file of the given format, as a user's room file would be. */
inline juce::File writeAudioFile (
    const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer = family::compat::createWriter (format, stream, rate, audio.getNumChannels(), bits);
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}
} // namespace test
