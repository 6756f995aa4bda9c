#pragma once

#include "family/JuceCompat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>
#include <stdexcept>

namespace test
{
/** A render kept as a fixture: each channel's samples in turn, as little-endian floats. */
inline void writeRawFloats (const juce::File& file, const juce::AudioBuffer<float>& sound)
{
    juce::MemoryOutputStream out;
    for (int ch = 0; ch < sound.getNumChannels(); ++ch)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            out.writeFloat (sound.getSample (ch, i));
    if (! file.replaceWithData (out.getData(), out.getDataSize()))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

/** A render writeRawFloats() kept, as channels of equal length. */
inline juce::AudioBuffer<float> readRawFloats (const juce::MemoryBlock& bytes, int numChannels)
{
    const auto numSamples = (int) (bytes.getSize() / (sizeof (float) * (size_t) numChannels));
    juce::AudioBuffer<float> sound (numChannels, numSamples);
    juce::MemoryInputStream in (bytes, false);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            sound.setSample (ch, i, in.readFloat());
    return sound;
}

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

/** A copy of a file with its bytes changed: a header's claim patched, or the file cut short, as a
    recorder that never finished leaves one. */
inline juce::File editedCopy (
    const juce::File& from, const juce::File& to, const std::function<void (juce::MemoryBlock&)>& edit)
{
    juce::MemoryBlock bytes;
    if (! from.loadFileAsData (bytes))
        throw std::runtime_error ("cannot read " + from.getFullPathName().toStdString());
    edit (bytes);
    to.replaceWithData (bytes.getData(), bytes.getSize());
    return to;
}

/** Where the first chunk with this four-letter name ("data", "SSND", "COMM") starts. */
inline size_t chunkAt (const juce::MemoryBlock& bytes, const char* name)
{
    for (size_t at = 0; at + 4 <= bytes.getSize(); ++at)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + at, name, 4) == 0)
            return at;
    throw std::runtime_error (std::string ("no chunk ") + name);
}

inline void putLittleEndian32 (juce::MemoryBlock& bytes, size_t at, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = (char) (value >> (8 * i));
}

inline void putBigEndian32 (juce::MemoryBlock& bytes, size_t at, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = (char) (value >> (8 * (3 - i)));
}

/** A WAV file's size of its audio, in bytes, as its data chunk states it. */
inline juce::uint32 wavDataBytes (const juce::MemoryBlock& bytes)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + chunkAt (bytes, "data") + 4);
}

/** A FLAC file's length in frames lives in its STREAMINFO, which follows "fLaC" and the block's
    4-byte header: 36 bits from the low half of the block's byte 13. */
inline void putFlacLength (juce::MemoryBlock& bytes, juce::uint64 frames)
{
    const size_t at = chunkAt (bytes, "fLaC") + 8 + 13;
    bytes[at] = (char) ((bytes[at] & 0xf0) | (int) ((frames >> 32) & 0x0f));
    putBigEndian32 (bytes, at + 1, (juce::uint32) frames);
}
} // namespace test
