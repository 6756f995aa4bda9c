#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

namespace room
{
/** What a "space" choice plays: an algorithmic space, by its record (see spec()), or the loaded
    room file. */
struct SpaceChoice
{
    const char* name; // what the host and the editor call it
    int record; // its record, or roomFileRecord
};

inline constexpr int roomFileRecord = -1;

/** Every "space" choice at the index projects and host automation store, so a row never moves: a
    new space is a new row at the end, taking the next record, with a step of the state's layout. */
inline constexpr std::array spaceChoices {
    SpaceChoice { "Room", 0 },
    SpaceChoice { "Chamber", 1 },
    SpaceChoice { "Hall", 2 },
    SpaceChoice { "Plate", 3 },
    SpaceChoice { "Room file", roomFileRecord },
};

/** The index of the choice with this name, found while compiling. */
consteval int choiceNamed (std::string_view name)
{
    for (std::size_t i = 0; i < spaceChoices.size(); ++i)
        if (name == spaceChoices[i].name)
            return (int) i;
    throw "not a space";
}

/** The choice that plays a loaded room. */
inline constexpr int roomFileSpace = choiceNamed ("Room file");

/** How many algorithmic spaces have a record. */
inline constexpr int numSpaces = (int) std::ranges::count_if (spaceChoices, [] (auto c) { return c.record >= 0; });

/** The choices' names in index order, as the host lists them. */
inline constexpr auto spaceNames = []
{
    std::array<const char*, spaceChoices.size()> names {};
    std::ranges::transform (spaceChoices, names.begin(), &SpaceChoice::name);
    return names;
}();

/** Whether a raw "space" value, as a host may write it, plays the room file. */
constexpr bool playsRoomFile (float space) noexcept
{
    return std::lround (space) == roomFileSpace;
}

/** The record an algorithmic engine plays for a choice: out-of-range choices are brought into
    range, and the room file has the last record. */
constexpr int recordOf (int choice) noexcept
{
    const int record = spaceChoices[(std::size_t) std::clamp (choice, 0, (int) spaceChoices.size() - 1)].record;
    return record == roomFileRecord ? numSpaces - 1 : record;
}

/** One algorithmic space: the shoebox its early reflections come from, and the shape of its tail.
    Lengths in metres, times in milliseconds. */
struct Spec
{
    const char* name;
    float width; // along the axis from the sources to the listener
    float depth; // left to right
    float height; // floor to ceiling
    float reflectWidth, reflectDepth, reflectHeight; // amplitude kept per bounce off each pair of surfaces
    int order; // image index range -order..order on each axis
    float earlyWindowMs; // latest reflection kept, at size factor 1
    int tapsPerPath; // taps kept for each source/listener pair
    float earlyLevel;
    float lineMinMs, lineMaxMs; // the tail's shortest and longest delay line
    float tailDelayMs; // how far the tail's input trails the pre-delay
    int diffusers; // input allpasses per channel
    float diffusion; // their coefficient
    float modDepth; // scale of the tail's delay modulation
};

/** The size factor at size 100: what every memory that grows with the room is sized for. */
inline constexpr double maxSizeFactor = 1.9;

/** The record of an algorithmic space, clamped to the records there are: "Room file" (choice 4),
    passed as it is, reads as "Plate". */
const Spec& spec (int space);

/** The size control as a time scale: 0.55 at 0, about 1.022 at 50, 1.9 at 100. Everything that
    grows with the room (reflections, tail lines, a room file's stretch, the room view) uses it. */
float sizeFactor (float size);
} // namespace room
