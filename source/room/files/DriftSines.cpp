/*
 * Builds the sine tables and shares each by its period among those who hold it.
 */
#include "room/files/DriftSines.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <mutex>

namespace room
{
DriftSines::DriftSines (int64_t period)
{
    for (int side = 0; side < 2; ++side)
    {
        auto& sine = sines[(size_t) side];
        sine.resize ((size_t) period);
        for (int64_t clock = 0; clock < period; ++clock)
        {
            // The right side runs a quarter cycle ahead of the left.
            const double phase = (double) clock / (double) period;
            // With period 4, the right side has sin (pi / 2) = 1 at clock 0, the left at clock 1.
            sine[(size_t) clock] = std::sin ((float) (juce::MathConstants<double>::twoPi * (0.25 * side + phase)));
        }
    }
}

std::shared_ptr<const DriftSines> DriftSines::forPeriod (int64_t period)
{
    static std::mutex mutex;
    // Weak, so the last holder's release frees the samples; the expired entry is refilled on the
    // next request.
    static std::map<int64_t, std::weak_ptr<const DriftSines>> made;
    // Held through the build, so two threads cannot both make one period's table.
    const std::lock_guard<std::mutex> lock (mutex);
    auto& entry = made[period];
    auto table = entry.lock();
    if (table == nullptr)
    {
        table = std::make_shared<const DriftSines> (period);
        entry = table;
    }
    return table;
}
} // namespace room
