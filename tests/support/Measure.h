#pragma once

#include "room/dsp/Biquad.h"

#include <cmath>
#include <vector>

/** Acoustic measurements on rendered signals: reverb time and bands (their energy is test::energyDb). */
namespace measure
{
/** Reverb time from Schroeder's backward integration: the slope of the energy decay curve
    between -5 and -35 dB (T30), extrapolated to 60 dB. */
inline double reverbTimeSeconds (const std::vector<float>& response, double sampleRate)
{
    std::vector<double> decayDb (response.size());
    double remaining = 0.0;
    for (size_t i = response.size(); i-- > 0;)
    {
        remaining += (double) response[i] * response[i];
        decayDb[i] = remaining;
    }
    const double total = decayDb.front();
    for (auto& e : decayDb)
        e = 10.0 * std::log10 (std::max (e / total, 1e-30));

    // Least-squares line through the curve between -5 and -35 dB.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < decayDb.size(); ++i)
        if (decayDb[i] <= -5.0 && decayDb[i] >= -35.0)
        {
            const double x = (double) i / sampleRate;
            n += 1;
            sx += x;
            sy += decayDb[i];
            sxx += x * x;
            sxy += x * decayDb[i];
        }
    const double slopeDbPerSecond = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slopeDbPerSecond;
}

/** The signal through a cookbook band-pass (two low-passes and two high-passes) of one band. */
inline std::vector<float> band (const std::vector<float>& signal, float lowHz, float highHz, double sampleRate)
{
    auto hp = room::makeHighPass (lowHz, sampleRate), hp2 = hp;
    auto lp = room::makeLowPass (highHz, sampleRate), lp2 = lp;
    std::vector<float> out (signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = lp2.process (lp.process (hp2.process (hp.process (signal[i], 0), 0), 0), 0);
    return out;
}
} // namespace measure
