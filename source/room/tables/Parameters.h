#pragma once

#include "room/tables/NoteValues.h"
#include "room/tables/SendEqChoices.h"
#include "room/tables/Spec.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

/** The plug-in's parameters: every ID, name, range, step, skew, default, label and choice list
    has its home here, read by the processor's layout, the engine's controls and the editor.
    Stored projects and host automation refer to all of it: never change one of them. */
namespace room
{
namespace ids
{
inline constexpr const char* space = "space";
inline constexpr const char* size = "size";
inline constexpr const char* decay = "decay";
inline constexpr const char* predelay = "predelay";
inline constexpr const char* early = "early";
inline constexpr const char* bass = "bass";
inline constexpr const char* highs = "highs";
inline constexpr const char* mod = "mod";
inline constexpr const char* mix = "mix";
inline constexpr const char* sendEq = "sendEq";
inline constexpr const char* sendEqPost = "sendEqPost";
inline constexpr const char* inGain = "inGain";
inline constexpr const char* outGain = "outGain";
inline constexpr const char* gainMatch = "gainMatch"; // looked up by the stage; this product has none
inline constexpr const char* bypass = "bypass";
inline constexpr const char* width = "width";
inline constexpr const char* predelaySync = "predelaySync";
inline constexpr const char* duck = "duck";
inline constexpr const char* freeze = "freeze";
} // namespace ids

enum class ParameterKind
{
    floating,
    choice,
    toggle
};

struct Parameter
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float start, end, step, skew; // a choice or toggle: its indexes 0, 1, ... in steps of 1
    float defaultValue; // in the units of the range; a choice's index, a toggle's 0 or 1
    const char* label; // floats only
    std::span<const char* const> choices;

    constexpr float clamp (float value) const noexcept { return std::clamp (value, start, end); }
};

namespace detail
{
constexpr Parameter floating (const char* id, const char* name, float start, float end, float step, float skew,
    float defaultValue, const char* label)
{
    return { id, name, ParameterKind::floating, start, end, step, skew, defaultValue, label, {} };
}

constexpr Parameter choice (const char* id, const char* name, std::span<const char* const> choices)
{
    return { id, name, ParameterKind::choice, 0.0f, (float) choices.size() - 1.0f, 1.0f, 1.0f, 0.0f, "", choices };
}

constexpr Parameter toggle (const char* id, const char* name, bool defaultValue)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, defaultValue ? 1.0f : 0.0f, "", {} };
}

// 1.8 s at the middle of the decay's travel.
inline constexpr float decaySkew = 0.382451594f;
// 35 ms at the middle of the pre-delay's travel.
inline constexpr float predelaySkew = 0.35254699f;

inline constexpr auto sendEqHostNames = []
{
    std::array<const char*, sendEqChoices.size()> names {};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = sendEqChoices[i].hostName;
    return names;
}();
inline constexpr std::array sendEqPostChoices { "Pre", "Post" };
} // namespace detail

/** In the order the host lists them. */
inline constexpr std::array parameterTable {
    detail::choice (ids::space, "Space", spaceNames),
    detail::floating (ids::size, "Size", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f, "%"),
    detail::floating (ids::decay, "Decay", 0.2f, 10.0f, 0.01f, detail::decaySkew, 1.6f, "s"),
    detail::floating (ids::predelay, "Pre-delay", 0.0f, 250.0f, 0.5f, detail::predelaySkew, 8.0f, "ms"),
    detail::floating (ids::early, "Early", 0.0f, 100.0f, 1.0f, 1.0f, 70.0f, "%"),
    detail::floating (ids::bass, "Bass", -100.0f, 100.0f, 1.0f, 1.0f, 0.0f, "%"),
    detail::floating (ids::highs, "Highs", 0.0f, 100.0f, 1.0f, 1.0f, 55.0f, "%"),
    detail::floating (ids::mod, "Mod", 0.0f, 100.0f, 1.0f, 1.0f, 30.0f, "%"),
    detail::floating (ids::mix, "Mix", 0.0f, 100.0f, 1.0f, 1.0f, 25.0f, "%"),
    detail::choice (ids::sendEq, "Send EQ", detail::sendEqHostNames),
    detail::choice (ids::sendEqPost, "Send EQ Position", detail::sendEqPostChoices),
    detail::floating (ids::inGain, "Input Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB"),
    detail::floating (ids::outGain, "Output Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB"),
    detail::toggle (ids::bypass, "Bypass", false),
    // Appended after 1.8.1: a project saved without them plays them at these defaults, which
    // sound as 1.8.1 did.
    detail::floating (ids::width, "Width", 0.0f, 200.0f, 1.0f, 1.0f, 100.0f, "%"),
    detail::choice (ids::predelaySync, "Pre-delay Sync", syncChoiceNames),
    detail::floating (ids::duck, "Duck", 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, "%"),
    detail::toggle (ids::freeze, "Freeze", false),
};

/** The row of an ID, or null when the table has none. */
constexpr const Parameter* findParameter (std::string_view id) noexcept
{
    for (const auto& p : parameterTable)
        if (id == p.id)
            return &p;
    return nullptr;
}

/** The row of an ID, found while compiling: an ID the table lacks does not compile. */
consteval const Parameter& parameter (std::string_view id)
{
    for (const auto& p : parameterTable)
        if (id == p.id)
            return p;
    throw "not a parameter";
}

consteval float defaultOf (std::string_view id)
{
    return parameter (id).defaultValue;
}
} // namespace room

namespace ids = room::ids;
