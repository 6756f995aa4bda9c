#pragma once

namespace room
{
/** One algorithmic space: the shoebox its early reflections come from, and the shape of its tail.
    Lengths in metres, times in milliseconds. */
struct Spec
{
    const char* name;
    float width;  // along the axis from the sources to the listener
    float depth;  // left to right
    float height; // floor to ceiling
    float reflectWidth, reflectDepth, reflectHeight; // amplitude kept per bounce off each pair of surfaces
    int order;                                       // image index range -order..order on each axis
    float earlyWindowMs;                             // latest reflection kept, at size factor 1
    int tapsPerPath;                                 // taps kept for each source/listener pair
    float earlyLevel;
    float lineMinMs, lineMaxMs; // the tail's shortest and longest delay line
    float tailDelayMs;          // how far the tail's input trails the pre-delay
    int diffusers;              // input allpasses per channel
    float diffusion;            // their coefficient
    float modDepth;             // scale of the tail's delay modulation
};

inline constexpr int numSpaces = 4;
/** The "space" choice that plays a loaded room: the one after the algorithmic spaces. */
inline constexpr int roomFileSpace = numSpaces;

/** The record of a space index, clamped to 0..3: "Room file" (4) reads as "Plate". */
const Spec& spec (int space);

/** The size control as a time scale: 0.55 at 0, about 1.022 at 50, 1.9 at 100. Everything that
    grows with the room (reflections, tail lines, a room file's stretch, the room view) uses it. */
float sizeFactor (float size);
} // namespace room
