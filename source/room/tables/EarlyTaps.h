#pragma once

#include <vector>

namespace room
{
/** One early reflection: a delayed, scaled copy of one input arriving at one output. */
struct Tap
{
    float time; // seconds at size factor 1: path length / 343 m/s
    float gain; // linear, after the per-output normalisation
    int path; // bit 0: output (0 left, 1 right); bit 1: input (0 left, 1 right)
    int order; // bounces on the way, 1 or more
};

/** The early reflections of a space (clamped to 0..3) from an image-source model of its shoebox:
    tapsPerPath taps for each of the four paths, path 0 to 3, each in time order, scaled so that
    each output receives an energy of 0.55. Allocates: for preparation and drawing only. */
std::vector<Tap> makeEarlyTaps (int space);

/** The same lists, made once per space on first use and kept: for the engine and the room view,
    which would otherwise repeat the search on every preparation or paint. The first call for a
    space allocates; later ones are safe on any thread. */
const std::vector<Tap>& earlyTaps (int space);
} // namespace room
