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
            const auto v = (float) (0.2 * envelope * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
            audio.addSample (0, chordStart + i, v);
            audio.addSample (1, chordStart + i, v);
        }

    return audio;
}
