/*
 * Turns a shoebox room into lists of early reflections by mirroring each source in the walls. For
 * each of the four source-to-listener paths, candidates lists the images that arrive within the
 * space's window and select thins them out; makeEarlyTaps joins the results and scales them per
 * output. earlyTaps runs this once for all spaces and afterwards only hands out references to the
 * kept lists.
 */
#include "room/tables/EarlyTaps.h"

#include "room/tables/Spec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace room
{
namespace
{
constexpr float speedOfSound = 343.0f; // m/s
constexpr double energyPerOutput = 0.55;

struct Point
{
    float x, y, z;
};

/** Every image of one source within the space's window, as heard at one listening point. */
std::vector<Tap> candidates (const Spec& s, const Point& source, const Point& listener, int path)
{
    const float timeLimit = s.earlyWindowMs * 0.001f;
    const int n = s.order;
    std::vector<Tap> result;

    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j)
            for (int k = -n; k <= n; ++k)
                for (int px = 0; px <= 1; ++px)
                    for (int py = 0; py <= 1; ++py)
                        for (int pz = 0; pz <= 1; ++pz)
                        {
                            // The walls hit along each axis. Across the width, i = 0 with px = 1
                            // puts the image at -x, one bounce off the wall at 0; i = 1 with px =
                            // 1 puts it at 2W - x, one bounce off the far wall; i = 1 with px = 0
                            // takes two.
                            const int nx = std::abs (2 * i - px), ny = std::abs (2 * j - py),
                                      nz = std::abs (2 * k - pz);
                            const int bounces = nx + ny + nz;
                            if (bounces == 0)
                                continue; // the direct sound is the dry signal's business

                            // Mirroring the source in a wall flips its coordinate; each pair of
                            // walls repeats the room every 2W (2D, 2H).
                            const float x = (float) (1 - 2 * px) * source.x + (float) (2 * i) * s.width;
                            const float y = (float) (1 - 2 * py) * source.y + (float) (2 * j) * s.depth;
                            const float z = (float) (1 - 2 * pz) * source.z + (float) (2 * k) * s.height;
                            const float dx = x - listener.x, dy = y - listener.y, dz = z - listener.z;
                            const float distance = std::sqrt (dx * dx + dy * dy + dz * dz);
                            const float time = distance / speedOfSound;
                            if (time > timeLimit)
                                continue;

                            // Each bounce multiplies in its own wall pair's factor, and the level
                            // falls with distance. The floor of 1 m keeps a very near image from
                            // being boosted and rules out a division by zero.
                            const float gain = std::pow (s.reflectWidth, (float) nx)
                                * std::pow (s.reflectDepth, (float) ny) * std::pow (s.reflectHeight, (float) nz)
                                / std::max (distance, 1.0f);
                            result.push_back ({ time, gain, path, bounces });
                        }
    return result;
}

/** Keeps every reflection of up to two bounces, fills up with the strongest later ones, and
    returns the earliest tapsPerPath in time order. */
std::vector<Tap> select (std::vector<Tap> all, int tapsPerPath)
{
    const auto byTime = [] (const Tap& a, const Tap& b) { return a.time < b.time; };
    std::sort (all.begin(), all.end(), byTime);

    std::vector<Tap> kept, later;
    for (const auto& tap : all)
        (tap.order <= 2 ? kept : later).push_back (tap);

    std::sort (later.begin(), later.end(), [] (const Tap& a, const Tap& b) { return a.gain > b.gain; });
    // Later reflections only fill places left over. When those of up to two bounces already exceed
    // tapsPerPath none is added, and the resize below drops the latest arrivals. With too few
    // candidates the list stays shorter.
    for (size_t i = 0; i < later.size() && kept.size() < (size_t) tapsPerPath; ++i)
        kept.push_back (later[i]);

    // The fill-ins were appended by strength, so time order has to be restored before the cut.
    std::sort (kept.begin(), kept.end(), byTime);
    if (kept.size() > (size_t) tapsPerPath)
        kept.resize ((size_t) tapsPerPath);
    return kept;
}
} // namespace

std::vector<Tap> makeEarlyTaps (int space)
{
    const Spec& s = spec (space);
    // Both heights follow the ceiling until a cap: at 2.5 m they are 1.375 m and 1.5 m, at 4 m
    // they are 1.5 m and 1.6 m.
    const float sourceZ = std::min (0.55f * s.height, 1.5f);
    const float listenerZ = std::min (0.6f * s.height, 1.6f);
    const Point sources[] { { 0.28f * s.width, 0.5f * s.depth - 0.5f, sourceZ },
        { 0.28f * s.width, 0.5f * s.depth + 0.5f, sourceZ } };
    // The pair sits off the middle of the depth, so the left-to-left and right-to-right paths are
    // not mirror images of each other.
    const Point listeners[] { { 0.66f * s.width, 0.46f * s.depth - 0.12f, listenerZ },
        { 0.66f * s.width, 0.46f * s.depth + 0.12f, listenerZ } };

    std::vector<Tap> taps;
    for (int source = 0; source < 2; ++source)
        for (int listener = 0; listener < 2; ++listener)
        {
            const int path = 2 * source + listener;
            const auto chosen = select (candidates (s, sources[source], listeners[listener], path), s.tapsPerPath);
            taps.insert (taps.end(), chosen.begin(), chosen.end());
        }

    for (int output = 0; output < 2; ++output)
    {
        double energy = 0.0;
        for (const auto& tap : taps)
            if ((tap.path & 1) == output)
                energy += (double) tap.gain * tap.gain;

        // One factor for both inputs' taps keeps their relative levels: an energy of 2.2 gives a
        // scale of 0.5. An output without taps is skipped, as there is nothing to divide by.
        if (energy > 0.0)
        {
            const auto scale = (float) std::sqrt (energyPerOutput / energy);
            for (auto& tap : taps)
                if ((tap.path & 1) == output)
                    tap.gain *= scale;
        }
    }
    return taps;
}

const std::vector<Tap>& earlyTaps (int space)
{
    // The language runs this initialiser once, even with several threads arriving together, and it
    // builds every space whichever one was asked for.
    static const auto lists = []
    {
        std::array<std::vector<Tap>, numSpaces> made;
        for (int k = 0; k < numSpaces; ++k)
            made[(size_t) k] = makeEarlyTaps (k);
        return made;
    }();
    return lists[(size_t) std::clamp (space, 0, numSpaces - 1)];
}
} // namespace room
