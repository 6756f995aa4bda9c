#pragma once

#include <array>
#include <cstddef>

namespace room
{
/** The choices of "space", in index order: the algorithmic spaces, each with its record below,
    then the loaded room file. Projects and host automation store the index: the order is frozen,
    and a new space would take a new index with a step of the state's layout. */
enum class Space
{
    room,
    chamber,
    hall,
    plate,
    roomFile
};

/** What the host and the editor call each space, in the order of Space. */
inline constexpr std::array spaceNames { "Room", "Chamber", "Hall", "Plate", "Room file" };

inline constexpr int numSpaces = (int) Space::roomFile; // the algorithmic ones
/** The "space" choice that plays a loaded room: the one after the algorithmic spaces. */
inline constexpr int roomFileSpace = (int) Space::roomFile;
static_assert (spaceNames.size() == roomFileSpace + 1, "one name for every space");

constexpr const char* nameOf (Space space)
{
    return spaceNames[(std::size_t) space];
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

/** The record of a space index, clamped to 0..3: "Room file" (4) reads as "Plate". */
const Spec& spec (int space);

/** The size control as a time scale: 0.55 at 0, about 1.022 at 50, 1.9 at 100. Everything that
    grows with the room (reflections, tail lines, a room file's stretch, the room view) uses it. */
float sizeFactor (float size);
} // namespace room
