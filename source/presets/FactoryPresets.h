/*
 * Builds the factory presets into one table while compiling, and checks it there too. The
 * consteval helpers turn the choice names in a row into indices, Row puts the values in the order
 * of presetIds, and the static_asserts at the end run the finished table past the parameter
 * descriptions. A value is tied to its parameter by its position alone, so presetIds, the
 * constructor of Row and the rows have to change together. A misspelt choice, a value out of range
 * or a repeated name stops the build.
 */
#pragma once

#include "room/tables/Parameters.h"

#include <array>
#include <string_view>

/** The factory presets. Each entry sets every one of presetIds itself, so no preset changes
    when a default does; the checks below keep every value inside its parameter's
    range and on its step. Algorithmic spaces only: no factory preset needs a file. */
namespace room
{
/** The parameters a preset sets, in the host's order. The gains and the bypass are the stage's:
    a preset never touches them. */
inline constexpr std::array presetIds { ids::space, ids::size, ids::decay, ids::predelay, ids::early, ids::bass,
    ids::highs, ids::mod, ids::mix, ids::sendEq, ids::sendEqPost, ids::width, ids::predelaySync, ids::duck };
// Follows the list, 14 at present, and sets the length of PresetValues. An ID added to presetIds
// also needs a parameter in Row's constructor: an array given too few values fills the rest with
// zeros and still compiles.
inline constexpr int numPresetValues = (int) presetIds.size();

/** How many values the presets of 1.8.1 and before hold: the first ones of presetIds. A preset of
    theirs plays the others at their defaults, which sound as it did. Freeze is never a preset's. */
inline constexpr int numPresetValuesOf181 = 11;

/** The position of a parameter among them, found while compiling: an ID they lack does not compile. */
consteval int presetIndexOf (std::string_view id)
{
    // The first match wins and its position is the answer: ids::mix stands ninth in the list and
    // gives 8.
    for (std::size_t i = 0; i < presetIds.size(); ++i)
        if (id == presetIds[i])
            return (int) i;
    // A throw cannot be part of a constant expression, so reaching it makes the compiler stop and
    // point at this text. Nothing is thrown at run time.
    throw "not a preset's parameter";
}

/** Mix lock leaves "mix" alone; "space" tells whether a preset is made in "Room file" mode. */
inline constexpr int presetMixIndex = presetIndexOf (ids::mix);
// Comes out as 0 because ids::space leads the list. The last check of this header reads values[0]
// directly, so moving the space elsewhere in presetIds means changing that check as well.
inline constexpr int presetSpaceIndex = presetIndexOf (ids::space);

/** The parameter of a preset's value i. */
constexpr const Parameter& presetParameter (int i) noexcept
{
    // The pointer is used without a test, so each ID in presetIds must have an entry in the
    // parameter table. everyValueFits() calls this for each i while compiling, and a null pointer
    // there would end the build. The caller keeps i within 0 to numPresetValues - 1.
    return *findParameter (presetIds[(std::size_t) i]);
}

/** A preset's values, in the units of the parameters (a choice's index). */
using PresetValues = std::array<float, numPresetValues>;

// The enumerators count from 0 without gaps, because their numbers serve as indices into
// presetCategoryNames and as the loop counter when the menu is built. Giving one an explicit value
// would break both.
enum class PresetCategory
{
    drums,
    vocals,
    instruments,
    spaces,
    plates,
    special
};

// One name for each enumerator, in the same order. The size of this array is what the menu and
// everyCategoryHasPresets() loop over, so a category added to the enum alone would get no submenu
// and no check, and categoryName() would have no entry for it.
inline constexpr std::array presetCategoryNames { "Drums", "Vocals", "Instruments", "Spaces", "Plates", "Special" };

constexpr const char* categoryName (PresetCategory c)
{
    // The enumerator's number picks the name: plates is 4, which gives "Plates".
    return presetCategoryNames[(std::size_t) c];
}

// Plain data made of literals, which lets the whole table be constexpr and live as long as the
// program, with nothing to construct or free.
struct FactoryPreset
{
    // Also the preset's identity: the preset bar finds its place in the table by comparing this
    // text with the name of the loaded preset. After a rename here, a sound loaded under the old
    // name is no longer found.
    const char* name;
    // Decides the submenu a preset appears in. Within a submenu the presets keep the order of the
    // table, which is also the order the previous and next buttons follow.
    PresetCategory category;
    const char* use; // one line on what it is for
    // Written as a Row in the table and converted to the plain array, so the row's type does not
    // reach the code that reads presets.
    PresetValues values;
};

namespace detail
{
/** The index of the entry a name picks in a choice table; a name not in it fails to compile. */
template<typename Table, typename NameOf>
consteval float indexNamed (const Table& table, NameOf nameOf, std::string_view name)
{
    // nameOf fetches the text of an entry, so one search serves tables of structs and tables of
    // plain strings. Both sides are compared as string_view, by their characters and not by
    // address. The index is returned as a float because a preset keeps all its values in one float
    // array.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name == std::string_view (nameOf (table[i])))
            return (float) i;
    // As in presetIndexOf(), getting here ends the compilation, so a choice renamed in its table
    // shows up at each row still using the old name.
    throw "not a choice of this table";
}

/** A row names its choices as the choice tables do. */
consteval float space (std::string_view name)
{
    // Rows name the space instead of numbering it, so they still pick the right one if the choices
    // are reordered.
    return (float) choiceNamed (name);
}

// The entries of this table are structs, and the label is the part a row has to match exactly,
// spaces and plus signs included.
consteval float sendEq (std::string_view label)
{
    return indexNamed (
        sendEqChoices, [] (const SendEqChoice& c) { return c.label; }, label);
}

// The entries here are the names themselves, so the lambda hands each one back unchanged.
consteval float position (std::string_view name)
{
    return indexNamed (
        sendEqPostChoices, [] (const char* n) { return n; }, name);
}

// Sync and pre-delay are separate values, and a synced preset still states its time in
// milliseconds. "Synced Vocal Hall" pairs "1/16" with 125 ms, which is a sixteenth at 120 BPM: a
// beat lasts 500 ms, and a quarter of it 125.
consteval float sync (std::string_view name)
{
    return indexNamed (
        syncChoiceNames, [] (const char* n) { return n; }, name);
}

// Columns, in the order of presetIds; a row must set every one.
struct Row
{
    // No parameter has a default, so a row that leaves out a column does not compile. All are
    // floats, though: two neighbours in the wrong order do compile, and the range check notices
    // only if one of them does not fit its new place. Whole numbers such as 28 may stand in the
    // braces of a row because they are constants a float holds exactly.
    constexpr Row (float space_, float size_, float decaySeconds_, float predelayMs_, float early_, float bass_,
        float highs_, float mod_, float mix_, float sendEq_, float position_, float width_, float sync_, float duck_)
        : values { space_, size_, decaySeconds_, predelayMs_, early_, bass_, highs_, mod_, mix_, sendEq_, position_,
            width_, sync_, duck_ }
    {
    }

    // Implicit on purpose of use: a row stands where FactoryPreset expects its values, with no
    // cast in the table.
    constexpr operator PresetValues() const { return values; }

    PresetValues values;
};

using enum PresetCategory;
} // namespace detail

// clang-format off
inline constexpr auto factoryPresets = std::to_array<FactoryPreset> ({
    // Each row: space, size %, decay s, pre-delay ms, early %, bass %, highs %, mod %, mix %, send EQ, position,
    // width %, pre-delay sync, duck %.
    { "Tight Drum Room", detail::drums, "a small bright room that keeps a kit close and punchy",
        detail::Row { detail::space ("Room"),      28, 0.45f,   0.0f, 85, -30, 60,  10, 20, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Narrow Drum Room", detail::drums, "a tight room kept near the centre, for close drums under wide overheads",
        detail::Row { detail::space ("Room"),      35,  0.6f,   5.0f, 80, -20, 55,  10, 20, detail::sendEq ("Low cut"),    detail::position ("Pre"),  50, detail::sync ("Off"),  0 } },
    { "Snare Chamber", detail::drums, "a medium chamber that fattens a snare without clouding the kick",
        detail::Row { detail::space ("Chamber"),   45,  1.3f,  10.0f, 55, -40, 70,  20, 25, detail::sendEq ("Both + dip"), detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Big Drum Hall", detail::drums, "a large hall for big toms and arena-sized drums",
        detail::Row { detail::space ("Hall"),      70,  2.4f,  15.0f, 60,  10, 45,  25, 20, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Kick Ambience", detail::drums, "a dark, short room that adds body and weight under a kick",
        detail::Row { detail::space ("Room"),      40,  0.7f,   0.0f, 90,  40, 25,   5, 15, detail::sendEq ("High cut"),   detail::position ("Pre"),  60, detail::sync ("Off"),  0 } },

    { "Vocal Plate", detail::vocals, "the classic bright plate behind a lead vocal, low end kept out",
        detail::Row { detail::space ("Plate"),     50,  1.8f,  40.0f,  0, -30, 75,  35, 22, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Lead Vocal Hall", detail::vocals, "a smooth hall with a long pre-delay so the words stay in front",
        detail::Row { detail::space ("Hall"),      60,  2.6f,  60.0f, 35, -20, 60,  40, 20, detail::sendEq ("Both + dip"), detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Synced Vocal Hall", detail::vocals, "a vocal hall whose pre-delay is a sixteenth at the song's tempo",
        detail::Row { detail::space ("Hall"),      60,  2.2f, 125.0f, 30, -25, 60,  35, 20, detail::sendEq ("Both + dip"), detail::position ("Pre"), 110, detail::sync ("1/16"), 0 } },
    { "Intimate Vocal Room", detail::vocals, "a soft small room for close, spoken or whispered vocals",
        detail::Row { detail::space ("Room"),      30,  0.8f,  15.0f, 65, -20, 50,  20, 18, detail::sendEq ("Both"),       detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Backing Vocal Chamber", detail::vocals, "a lush chamber that blends stacked harmonies together",
        detail::Row { detail::space ("Chamber"),   55,  1.6f,  25.0f, 45,   0, 55,  45, 30, detail::sendEq ("Low cut"),    detail::position ("Post"), 100, detail::sync ("Off"),  0 } },

    { "Acoustic Guitar Room", detail::instruments, "a natural wooden room for acoustic guitar and percussion",
        detail::Row { detail::space ("Room"),      45,  1.1f,  12.0f, 60, -10, 65,  25, 22, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Piano Hall", detail::instruments, "a warm concert hall for grand piano",
        detail::Row { detail::space ("Hall"),      65,  2.2f,  20.0f, 45,  20, 50,  20, 25, detail::sendEq ("Off"),        detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "String Chamber", detail::instruments, "a big dark chamber for strings and orchestral parts",
        detail::Row { detail::space ("Chamber"),   70,  2.8f,  30.0f, 35,  30, 40,  35, 30, detail::sendEq ("High cut"),   detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Synth Pad Wash", detail::instruments, "a huge moving wash that turns a pad into an atmosphere",
        detail::Row { detail::space ("Hall"),      95,  6.0f,  80.0f, 10,  20, 70,  80, 45, detail::sendEq ("Low cut"),    detail::position ("Post"), 100, detail::sync ("Off"),  0 } },
    { "Wide Ambient Pad", detail::instruments, "a long, very wide wash for pads and drones; Freeze holds it",
        detail::Row { detail::space ("Hall"),      90,  8.5f,  40.0f,  5,  10, 60,  60, 50, detail::sendEq ("Low cut"),    detail::position ("Post"), 180, detail::sync ("Off"),  0 } },

    { "Small Studio", detail::spaces, "a dry, small live room: the sound of a tracking booth",
        detail::Row { detail::space ("Room"),      15, 0.35f,   0.0f, 80, -20, 55,  15, 20, detail::sendEq ("Off"),        detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Wood Chamber", detail::spaces, "a warm wood-panelled chamber with soft highs",
        detail::Row { detail::space ("Chamber"),   35,  1.0f,   5.0f, 70,  30, 30,  15, 25, detail::sendEq ("Off"),        detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Concert Hall", detail::spaces, "a large, even concert hall",
        detail::Row { detail::space ("Hall"),      80,  3.2f,  25.0f, 50,  25, 45,  30, 25, detail::sendEq ("Off"),        detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Cathedral", detail::spaces, "a vast stone space with a long, warm tail",
        detail::Row { detail::space ("Hall"),     100,  7.5f,  45.0f, 30,  40, 35,  40, 30, detail::sendEq ("Off"),        detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },

    { "Bright Plate", detail::plates, "a shimmering, airy plate with no low end",
        detail::Row { detail::space ("Plate"),     40,  1.5f,  10.0f,  0, -50, 95,  30, 25, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Dark Plate", detail::plates, "a thick, dark plate that sits far behind the mix",
        detail::Row { detail::space ("Plate"),     55,  2.2f,  15.0f,  0,  10, 55,  25, 25, detail::sendEq ("High cut"),   detail::position ("Post"), 100, detail::sync ("Off"),  0 } },
    { "Short Snare Plate", detail::plates, "a short, tight plate that gives a snare its crack",
        detail::Row { detail::space ("Plate"),     20,  0.6f,   0.0f,  0, -60, 80,  20, 25, detail::sendEq ("Both + dip"), detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Long Vocal Plate", detail::plates, "a long plate for ballads, with the pre-delay of an echo",
        detail::Row { detail::space ("Plate"),     75,  4.0f,  70.0f,  0, -20, 70,  45, 20, detail::sendEq ("Low cut"),    detail::position ("Post"), 100, detail::sync ("Off"),  0 } },
    { "Ducked Vocal Plate", detail::plates, "a vocal plate that steps back while the voice sings, blooms in the gaps",
        detail::Row { detail::space ("Plate"),     45,  2.4f,  25.0f,  0, -30, 70,  35, 25, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"), 40 } },

    { "Endless", detail::special, "the longest tail there is: a near-frozen wash",
        detail::Row { detail::space ("Hall"),     100, 10.0f,  30.0f, 15,  20, 60,  70, 40, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Underwater", detail::special, "dark and wobbling: everything heard through water",
        detail::Row { detail::space ("Chamber"),   60,  3.0f,  20.0f, 20,  60, 22, 100, 40, detail::sendEq ("High cut"),   detail::position ("Post"), 100, detail::sync ("Off"),  0 } },
    { "Slapback Room", detail::special, "a short room with a distinct echo behind the sound",
        detail::Row { detail::space ("Room"),      25,  0.6f, 120.0f, 80, -40, 60,  10, 25, detail::sendEq ("Low cut"),    detail::position ("Pre"), 100, detail::sync ("Off"),  0 } },
    { "Ducked Slapback", detail::special, "a narrow, short echo that ducks under the sound and answers between notes",
        detail::Row { detail::space ("Room"),      20,  0.4f, 110.0f, 90, -40, 55,   5, 30, detail::sendEq ("Low cut"),    detail::position ("Pre"),  70, detail::sync ("Off"), 60 } },
    { "Ghost Space", detail::special, "a distant, dark and long space that appears after the sound",
        detail::Row { detail::space ("Hall"),      90,  8.0f, 150.0f,  0,  30, 35,  60, 35, detail::sendEq ("Both + dip"), detail::position ("Post"), 100, detail::sync ("Off"),  0 } },
});
// clang-format on

namespace detail
{
// Tells whether a value is one the parameter can really take: inside start to end, and a whole
// number of steps away from start. A step of zero would be a division by zero, which a constant
// expression does not allow.
constexpr bool onStep (float value, const Parameter& p)
{
    // Written as a negated "inside" so that NaN is refused too: each comparison with it is false,
    // and the negation turns that into a failure.
    if (! (value >= p.start && value <= p.end))
        return false;
    // Steps are counted from start, not from zero. For instance, with a start of 0.1 and a step of
    // 0.05, 0.45 lies 7 steps up and passes, while 0.47 lies 7.4 steps up and does not.
    const double steps = ((double) value - p.start) / p.step;
    // Adding a half and cutting off the fraction rounds to the nearest whole number. That is right
    // only for numbers from zero up, which the range check above has ensured. std::round is not
    // constexpr in C++20.
    const double nearest = (double) (long long) (steps + 0.5);
    // Floats such as 0.45f are not exact, so a thousandth of a step is allowed either way;
    // squaring the difference avoids the need for an absolute value. For 7.4 steps the square is
    // 0.16, far above the limit.
    return (steps - nearest) * (steps - nearest) < 1e-6;
}

// Compares value i of each preset with parameter i of presetIds.
constexpr bool everyValueFits()
{
    // Stops at the first misfit and reports only that there is one, not which. When the assertion
    // fails, the rows changed last are the place to look.
    for (const auto& preset : factoryPresets)
        for (int i = 0; i < numPresetValues; ++i)
            if (! onStep (preset.values[(std::size_t) i], presetParameter (i)))
                return false;
    return true;
}

// Presets are looked up by name and the first match is taken, so a second one of the same name
// could never be found as the current preset.
constexpr bool namesAreUnique()
{
    // j starts after i, so each pair is compared once and no preset with itself. One side is made
    // a string_view, since comparing two const char* would compare addresses.
    for (std::size_t i = 0; i < factoryPresets.size(); ++i)
        for (std::size_t j = i + 1; j < factoryPresets.size(); ++j)
            if (std::string_view (factoryPresets[i].name) == factoryPresets[j].name)
                return false;
    return true;
}

// The menu makes a submenu for each category name, and one without presets would open empty.
constexpr bool everyCategoryHasPresets()
{
    // Goes by the names and not the enumerators, since an enum cannot be looped over. A category
    // passes as soon as one preset carries its number.
    for (std::size_t c = 0; c < presetCategoryNames.size(); ++c)
        if (std::ranges::none_of (factoryPresets, [c] (const auto& p) { return (std::size_t) p.category == c; }))
            return false;
    return true;
}
} // namespace detail

// These checks stand after the table because they need its finished values. They cost nothing at
// run time.
static_assert (detail::everyValueFits(), "a factory preset's value is outside its parameter's range or step");
static_assert (detail::namesAreUnique());
static_assert (detail::everyCategoryHasPresets());
// Index 0 is the space. Choices from roomFileSpace upwards are refused, so the algorithmic spaces
// have to stay below it in the choice table.
static_assert (std::ranges::none_of (factoryPresets, [] (const auto& p) { return p.values[0] >= roomFileSpace; }),
    "factory presets play the algorithmic spaces only");
} // namespace room
