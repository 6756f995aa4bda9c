/*
 * Sizes and zeroes the memories of both allpass chains. prepare() must run before process(), whose
 * loop advances by the lengths set here; clear() keeps those lengths.
 */
#include "room/spaces/Diffusers.h"

#include "room/tables/Primes.h"

#include <algorithm>

namespace room
{
namespace
{
constexpr float diffuserMs[2][Diffusers::maxStages] { { 4.7f, 7.9f, 11.3f, 16.7f, 23.1f, 29.9f },
    { 5.1f, 8.6f, 12.1f, 17.9f, 24.7f, 31.9f } };
} // namespace

void Diffusers::prepare (double sampleRate)
{
    int longest = 0;
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < maxStages; ++j)
        {
            const int n = primeAllpassLength ((double) diffuserMs[c][j] * 0.001 * sampleRate);
            chains[(size_t) c].length[(size_t) j] = n;
            longest = std::max (longest, n);
        }

    for (auto& chain : chains)
    {
        // Each stage gets the longest length plus two, so memoryLength() holds for all of them;
        // process() wraps at the stage's own length.
        for (auto& memory : chain.memory)
            memory.assign ((size_t) longest + 2, 0.0f);
        chain.position = {};
    }
}

void Diffusers::clear() noexcept
{
    for (auto& chain : chains)
    {
        for (auto& memory : chain.memory)
            std::fill (memory.begin(), memory.end(), 0.0f);
        chain.position = {};
    }
}
} // namespace room
