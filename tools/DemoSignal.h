#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A short dry test signal: a click on each side, a tone burst, a noise burst and a plucked
    chord. Enough to hear a reverb's early reflections, tail and stereo image. */
inline juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    const auto at = [sampleRate] (double seconds) { return (int) (seconds * sampleRate); };
    juce::AudioBuffer<float> audio (2, at (4.0));
    audio.clear();

    audio.setSample (0, at (0.10), 0.9f);
    audio.setSample (1, at (0.60), 0.9f);

    const int burstStart = at (1.1), burstLength = at (0.25);
    for (int i = 0; i < burstLength; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / burstLength);
        const auto v = (float) (0.5 * window * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate));
        audio.setSample (0, burstStart + i, v);
        audio.setSample (1, burstStart + i, v);
    }

    juce::Random random (20261216); // fixed seed: the demo is the same every time
    const int noiseStart = at (1.9), noiseLength = at (0.05);
    for (int i = 0; i < noiseLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, noiseStart + i, 0.4f * (random.nextFloat() * 2.0f - 1.0f));

    const int chordStart = at (2.6), chordLength = at (0.8);
    for (const double hz : { 220.0, 277.18, 329.63 })
        for (int i = 0; i < chordLength; ++i)
        {
            const double envelope = std::exp (-6.0 * i / sampleRate);
            const auto v
                = (float) (0.2 * envelope * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
            audio.addSample (0, chordStart + i, v);
            audio.addSample (1, chordStart + i, v);
        }

    return audio;
}

/** A small synthetic room to play the demo through: 1.2 s of noise decaying by 60 dB, a little
    brighter at the start, with a few strong early reflections. */
inline juce::AudioBuffer<float> makeDemoRoom (double sampleRate)
{
    const int length = (int) (1.2 * sampleRate);
    juce::AudioBuffer<float> room (2, length);
    juce::Random random (4242);
    for (int ch = 0; ch < 2; ++ch)
    {
        float smoothed = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            const float t = (float) i / (float) length;
            const float darkening = 0.2f + 0.8f * t; // higher frequencies die sooner
            smoothed += (random.nextFloat() - 0.5f - smoothed) * (1.0f - 0.9f * darkening);
            room.setSample (ch, i, std::pow (10.0f, -3.0f * t) * smoothed);
        }
        for (const double ms : { 7.0, 13.0, 19.0, 31.0 })
            room.addSample (ch, (int) (ms * 0.001 * sampleRate) + ch * 11, 0.3f);
    }
    return room;
}
