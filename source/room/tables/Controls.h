#pragma once

#include "room/tables/Parameters.h"
#include "room/tables/SendEqChoices.h"

#include <algorithm>
#include <cmath>

namespace room
{
/** The raw parameter values one block plays with, read once per block. Each starts at its
    parameter's default, so a default Controls plays as a fresh instance does. */
struct Controls
{
    float space = defaultOf (ids::space), size = defaultOf (ids::size), decay = defaultOf (ids::decay),
          predelay = defaultOf (ids::predelay), early = defaultOf (ids::early), bass = defaultOf (ids::bass),
          highs = defaultOf (ids::highs), mod = defaultOf (ids::mod), mix = defaultOf (ids::mix);
    float sendEq = defaultOf (ids::sendEq), sendEqPost = defaultOf (ids::sendEqPost);

    /** 0..1 shares of the percentage controls. */
    float mixProportion() const noexcept { return parameter (ids::mix).clamp (mix) * 0.01f; }
    float modAmount() const noexcept { return parameter (ids::mod).clamp (mod) * 0.01f; }
    float predelayMs() const noexcept { return parameter (ids::predelay).clamp (predelay); }
    bool eqPost() const noexcept { return sendEqPost > 0.5f; }

    /** The stages the send EQ choice plays. */
    EqStages eqStages() const noexcept { return sendEqChoice ((int) std::lround (sendEq)).stages; }
};
} // namespace room
