#pragma once

/** The parameter IDs. Stored projects and host automation refer to them: never rename one. */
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
} // namespace ids
