#pragma once

#include <array>

namespace room
{
/** One path of a room: which of its responses carries which input to which output. */
struct Route
{
    int response, input, output;
};
using Routes = std::array<Route, 4>;

/** The paths of a room of roomChannels responses on a bus of busChannels, output by output; gives
    their count. One channel plays on every output, two play left to left and right to right, four
    are true stereo (left to left, left to right, right to left, right to right). */
int routesOf (int roomChannels, int busChannels, Routes& routes) noexcept;
} // namespace room
