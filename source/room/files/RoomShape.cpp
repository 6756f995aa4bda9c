/*
 * Scales a loaded room, measures it for drawing and shapes it for the convolution. Scaling works
 * in place, while the other functions leave the room unchanged. The envelope's dB scale is
 * relative to a level of 1, so the room should be normalised before it is drawn. The first
 * response's length stands for all of them: a shorter one later in the list would be read past its
 * end.
 */
#include "room/files/RoomShape.h"

#include "room/tables/Parameters.h"
#include "room/tables/Spec.h"

#include <algorithm>
#include <cmath>

namespace room
{
void normaliseRoom (Responses& responses) noexcept
{
    // The tiny starting peak keeps a silent room from dividing 0 by 0.
    float peak = 1.0e-9f;
    for (auto& response : responses)
    {
        for (auto& x : response)
        {
            if (! std::isfinite (x))
                x = 0.0f; // one NaN would otherwise turn the whole room, and then the reverb, into NaN
            peak = std::max (peak, std::abs (x));
        }
    }
    for (auto& response : responses)
        for (auto& x : response)
            x /= peak;
}

std::vector<float> roomEnvelope (const Responses& responses)
{
    constexpr int points = 300;
    constexpr float floorDb = -60.0f;
    std::vector<float> envelope (points, 0.0f);
    const auto n = responses.empty() ? 0LL : (long long) responses.front().size();
    if (n == 0)
        return envelope;

    for (int i = 0; i < points; ++i)
    {
        const auto begin = n * i / points;
        // A room shorter than 300 samples still gives each point one sample, so neighbouring
        // points repeat it.
        const auto end = std::min (std::max (begin + 1, n * (i + 1) / points), n);
        float peak = 1.0e-6f;
        for (const auto& samples : responses)
            for (auto j = begin; j < end; ++j)
                peak = std::max (peak, std::abs (samples[(size_t) j]));
        // A peak of 0.1 is -20 dB, 40 dB above the floor, and draws at 40 / 60 = 0.67.
        const float levelDb = std::max (20.0f * std::log10 (peak), -100.0f) - floorDb;
        envelope[(size_t) i] = std::clamp (levelDb / -floorDb, 0.0f, 1.0f);
    }
    return envelope;
}

juce::AudioBuffer<float> reshapeRoom (
    const Responses& room, double roomSampleRate, float decaySeconds, float size, float early)
{
    const auto roomLength = room.empty() ? 0LL : (long long) room.front().size();
    if (roomLength == 0)
        return {};

    const auto stretch = (double) sizeFactor (size); // plain resampling: pitch and time move together
    const auto stretched = (long long) ((double) roomLength * stretch);
    const auto limit = std::max (256LL, (long long) (decaySeconds * roomSampleRate));
    const auto length = std::min (std::max (stretched, 64LL), limit);

    // Applied at output positions, after the stretch, so the early part lasts equally long at
    // every size.
    const EarlyRamp<float> earlyRamp (early, roomSampleRate);

    juce::AudioBuffer<float> response ((int) room.size(), (int) length);
    for (size_t ch = 0; ch < room.size(); ++ch)
    {
        const auto& in = room[ch];
        float* out = response.getWritePointer ((int) ch);
        const auto last = roomLength - 1;
        for (long long i = 0; i < length; ++i)
        {
            const double q = (double) i / stretch;
            // Holds the last sample where the stretch runs past the input: 100 samples at stretch
            // 2 put output 199 at 99.5, between sample 99 and itself.
            const auto j = std::min ((long long) q, last);
            const auto j1 = std::min (j + 1, last);
            const auto f = (float) (q - (double) j);
            const float value = in[(size_t) j] + (in[(size_t) j1] - in[(size_t) j]) * f;
            out[i] = (float) earlyRamp.gainAt ((double) i) * value;
        }

        if (stretched > limit)
        {
            // The last sample plays at 0.
            const auto fadeLength = std::max ((long long) ((double) length * cutFadeShare), 16LL);
            for (long long m = 0; m < fadeLength && m < length; ++m)
                out[length - 1 - m] *= cutFadeGain ((float) m, (float) fadeLength);
        }
    }
    return response;
}

float roomDecaySeconds (size_t roomLength, double roomSampleRate, float size) noexcept
{
    // A rate of zero or less counts as no length, which the clamp lifts to the shortest decay.
    const double seconds = roomSampleRate > 0.0 ? (double) roomLength / roomSampleRate : 0.0;
    constexpr auto& decay = parameter (ids::decay); // the decay knob must be able to hold it
    return (float) std::clamp ((double) sizeFactor (size) * seconds, (double) decay.start, (double) decay.end);
}
} // namespace room
