#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace room
{
/** The send EQ's stages a choice plays, in the order the signal meets them. */
struct EqStages
{
    bool lowCut, highCut, dip;
};

/** One choice of "sendEq": what the host calls it, what the editor's switch calls it, and its stages. */
struct SendEqChoice
{
    const char* hostName;
    const char* label;
    EqStages stages;
};

/** In index order. Projects and host automation store the index, and hosts show the host names:
    both are frozen. The parameter table, the controls, the switch and its help all read this. */
inline constexpr auto sendEqChoices = std::to_array<SendEqChoice> ({
    { "Off", "Off", { false, false, false } },
    { "A", "Low cut", { true, false, false } },
    { "B", "High cut", { false, true, false } },
    { "C", "Both", { true, true, false } },
    { "D", "Both + dip", { true, true, true } },
});

/** The choice an index picks; an index beyond the table reads as its nearer end. */
constexpr const SendEqChoice& sendEqChoice (int index) noexcept
{
    return sendEqChoices[(std::size_t) std::clamp (index, 0, (int) sendEqChoices.size() - 1)];
}

/** Where the stages act and how deep: the filters the reverb plays and the switch's pictures of
    them both read these. */
namespace sendEqShape
{
inline constexpr float lowCutHz = 150.0f; // second-order Butterworth high-pass
inline constexpr float highCutHz = 5500.0f; // second-order Butterworth low-pass
inline constexpr float dipHz = 800.0f;
inline constexpr float dipDepthDb = 6.0f;
inline constexpr float dipQ = 0.7f;
/** The pictures draw the dip as a bell on a log-frequency axis, with this standard deviation:
    about the width the filter's Q gives it. */
inline constexpr double dipPictureOctaves = 0.6;
} // namespace sendEqShape
} // namespace room
