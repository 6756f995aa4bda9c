/*
 * Holds the fixed records of the algorithmic spaces, found by record number with out-of-range
 * numbers clamped, and turns the size control into the factor that scales what grows with a room.
 */
#include "room/tables/Spec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace room
{
const Spec& spec (int space)
{
    static constexpr std::array<Spec, numSpaces> spaces { {
        // name                      W     D     H     rW    rD    rH  N  win  taps lvl   min   max   tail dif coef  mod
        { "Room", 6.4f, 4.8f, 3.0f, 0.8f, 0.8f, 0.68f, 3, 70, 40, 1.0f, 14, 46, 6, 4, 0.6f, 1.0f },
        { "Chamber", 11, 7.2f, 5.5f, 0.88f, 0.88f, 0.8f, 3, 95, 44, 0.9f, 22, 68, 10, 4, 0.6f, 1.0f },
        { "Hall", 30, 21, 13, 0.9f, 0.9f, 0.86f, 2, 130, 40, 0.7f, 36, 104, 22, 5, 0.58f, 0.8f },
        { "Plate", 2.4f, 1.6f, 1.2f, 0.93f, 0.93f, 0.93f, 3, 40, 24, 0.35f, 8.5f, 31, 0, 6, 0.66f, 1.3f },
    } };
    // Records are found by position, so swapping two rows or renaming one without its choice stops
    // the build instead of playing another space's numbers.
    static_assert (
        []
        {
            for (const auto& choice : spaceChoices)
                if (choice.record != roomFileRecord
                    && std::string_view (choice.name) != spaces[(size_t) choice.record].name)
                    return false;
            return true;
        }(),
        "each choice names its record");
    return spaces[(size_t) std::clamp (space, 0, numSpaces - 1)];
}

float sizeFactor (float size)
{
    // The base is 1.9 / 0.55, so equal steps of size multiply the factor equally.
    return size < 0.0f ? 0.55f : 0.55f * std::pow (3.4545453f, std::min (size, 100.0f) * 0.01f);
}
} // namespace room
