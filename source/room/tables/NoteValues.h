#pragma once

#include <array>

/** The note values a synced pre-delay takes, "Pre-delay Sync"'s choices after "Off": 1/64 to 1/2,
    each plain, dotted and triplet. Stored projects and automation keep the index: never reorder. */
namespace room
{
struct NoteValue
{
    const char* name;
    double wholeNotes; // the note's length in whole notes: a quarter is 0.25, four beats a whole
};

inline constexpr auto noteValues = std::to_array<NoteValue> ({
    { "1/64", 1.0 / 64 },
    { "1/64 dotted", 1.5 / 64 },
    { "1/64 triplet", 2.0 / 3 / 64 },
    { "1/32", 1.0 / 32 },
    { "1/32 dotted", 1.5 / 32 },
    { "1/32 triplet", 2.0 / 3 / 32 },
    { "1/16", 1.0 / 16 },
    { "1/16 dotted", 1.5 / 16 },
    { "1/16 triplet", 2.0 / 3 / 16 },
    { "1/8", 1.0 / 8 },
    { "1/8 dotted", 1.5 / 8 },
    { "1/8 triplet", 2.0 / 3 / 8 },
    { "1/4", 1.0 / 4 },
    { "1/4 dotted", 1.5 / 4 },
    { "1/4 triplet", 2.0 / 3 / 4 },
    { "1/2", 1.0 / 2 },
    { "1/2 dotted", 1.5 / 2 },
    { "1/2 triplet", 2.0 / 3 / 2 },
});

/** "Off", then every note value, as the parameter lists them. */
inline constexpr auto syncChoiceNames = []
{
    std::array<const char*, noteValues.size() + 1> names { "Off" };
    for (std::size_t i = 0; i < noteValues.size(); ++i)
        names[i + 1] = noteValues[i].name;
    return names;
}();

/** The longest pre-delay a note value gives, whatever the tempo; the pre-delay lines hold it. */
inline constexpr double longestSyncedPredelaySeconds = 1.0;

/** How long a note value lasts at a tempo, in milliseconds: 60 / BPM x 4 x the note's share of a
    whole note (a quarter is one beat), at most longestSyncedPredelaySeconds. */
constexpr double noteMilliseconds (const NoteValue& note, double beatsPerMinute) noexcept
{
    const double ms = 60000.0 / beatsPerMinute * 4.0 * note.wholeNotes;
    return ms < longestSyncedPredelaySeconds * 1000.0 ? ms : longestSyncedPredelaySeconds * 1000.0;
}
} // namespace room
