#pragma once

#include "room/tables/Parameters.h"
#include "room/tables/SendEqChoices.h"

#include <algorithm>
#include <cmath>

namespace room
{
/** How long a control takes to glide to a new value, in seconds, in whichever path plays it. */
namespace glideSeconds
{
inline constexpr double size = 1.0, decay = 0.3, predelay = 0.3, early = 0.05, bass = 0.2, highs = 0.2, mod = 0.2,
                        mix = 0.03, width = 0.05, duck = 0.05;
} // namespace glideSeconds

/** The raw parameter values one block plays with, read once per block. Each starts at its
    parameter's default, so a default Controls plays as a fresh instance does. */
struct Controls
{
    float space = defaultOf (ids::space), size = defaultOf (ids::size), decay = defaultOf (ids::decay),
          predelay = defaultOf (ids::predelay), early = defaultOf (ids::early), bass = defaultOf (ids::bass),
          highs = defaultOf (ids::highs), mod = defaultOf (ids::mod), mix = defaultOf (ids::mix);
    float sendEq = defaultOf (ids::sendEq), sendEqPost = defaultOf (ids::sendEqPost);
    float width = defaultOf (ids::width), predelaySync = defaultOf (ids::predelaySync), duck = defaultOf (ids::duck),
          freeze = defaultOf (ids::freeze);

    /** 0..1 shares of the percentage controls. */
    float mixProportion() const noexcept { return parameter (ids::mix).clamp (mix) * 0.01f; }
    float modAmount() const noexcept { return parameter (ids::mod).clamp (mod) * 0.01f; }
    /** The knob's pre-delay, or in its place (the reverb puts it there) a note value's length at
        the host's tempo, which may reach a second. */
    float predelayMs() const noexcept
    {
        return std::clamp (predelay, 0.0f,
            syncNote() != nullptr ? (float) (longestSyncedPredelaySeconds * 1000.0) : parameter (ids::predelay).end);
    }
    bool eqPost() const noexcept { return sendEqPost > 0.5f; }
    bool frozen() const noexcept { return freeze > 0.5f; }
    float widthProportion() const noexcept { return parameter (ids::width).clamp (width) * 0.01f; }
    float duckAmount() const noexcept { return parameter (ids::duck).clamp (duck) * 0.01f; }

    /** The note value "Pre-delay Sync" names, or null when it is "Off". */
    const NoteValue* syncNote() const noexcept
    {
        const auto choice = (int) std::lround (predelaySync);
        return choice >= 1 && choice <= (int) noteValues.size() ? &noteValues[(std::size_t) choice - 1] : nullptr;
    }

    /** The stages the send EQ choice plays. */
    EqStages eqStages() const noexcept { return sendEqChoice ((int) std::lround (sendEq)).stages; }
};
} // namespace room
