#include "room/files/convolver/Routes.h"

#include <juce_core/juce_core.h>

namespace room
{
int routesOf (int roomChannels, int busChannels, Routes& routes) noexcept
{
    // Output by output, so that the paths into one output add up in one sum.
    jassert (busChannels >= 1 && busChannels <= 2);
    int count = 0;
    for (int out = 0; out < busChannels; ++out)
    {
        if (roomChannels == 4)
        {
            // Left to left, left to right, right to left, right to right. A mono bus hears one
            // input on both sides, so its output is the left output of that.
            routes[(size_t) count++] = { out, 0, out };
            routes[(size_t) count++] = { 2 + out, busChannels - 1, out };
        }
        else
        {
            routes[(size_t) count++] = { roomChannels == 2 ? out : 0, out, out };
        }
    }
    return count;
}
} // namespace room
