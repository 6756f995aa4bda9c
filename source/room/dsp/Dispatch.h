#pragma once

/** The hottest loops are built twice: for the baseline every 64-bit Intel Mac runs (SSE2), and for
    processors with AVX2 and FMA, which do eight lanes at once and a multiply-add in one step. The
    choice is made once, at run time. Elsewhere only the baseline is built. */
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZEVERU_WIDE_PATH 1
#define ZEVERU_WIDE_TARGET __attribute__ ((target ("avx2,fma")))
// Eight lanes with nothing fused, not even where the compiler would contract a b + c: the wide
// build of a loop then rounds every lane as the baseline does.
#define ZEVERU_WIDE_UNFUSED_TARGET __attribute__ ((target ("avx2")))
#else
#define ZEVERU_WIDE_PATH 0
#define ZEVERU_WIDE_TARGET
#define ZEVERU_WIDE_UNFUSED_TARGET
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ZEVERU_ALWAYS_INLINE [[gnu::always_inline]] inline
#define ZEVERU_LANES 1
#else
#define ZEVERU_ALWAYS_INLINE __forceinline
#define ZEVERU_LANES 0
#endif

#include <cstring>

namespace room
{
/** Whether the wide builds run: true where the processor has AVX2 and FMA. Tests may turn it off
    to hear the baseline; nothing else writes it, and never while audio runs. */
bool& wideVectors() noexcept;

/** a b + c: fused in the wide build, where that is one instruction; plain in the baseline, where a
    fused one would be a library call. */
template<bool fused> ZEVERU_ALWAYS_INLINE float multiplyAdd (float a, float b, float c) noexcept
{
#if ZEVERU_WIDE_PATH
    if constexpr (fused)
        return __builtin_fmaf (a, b, c);
#endif
    return a * b + c;
}

#if ZEVERU_LANES
/** Eight floats as one value, for sums held in registers over a loop the compiler would otherwise
    store and reload on every pass: eight lanes in the wide build, two halves in the baseline. Each
    lane rounds as a float does. */
using Lanes = float __attribute__ ((vector_size (32)));
constexpr int lanesWidth = 8;

ZEVERU_ALWAYS_INLINE Lanes loadLanes (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

ZEVERU_ALWAYS_INLINE void storeLanes (float* p, Lanes v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}
#endif

/** sum's samples in runs of runLanes x 8 held in registers while addTerms (acc, first) adds every
    term of a sum to the run from sample first on, so that the sums are loaded and stored once per
    run rather than once per term. Returns where the runs end: the ragged rest, and the whole of
    sum where the compiler has no vectors, is the caller's to add sample by sample. */
template<int runLanes, typename AddTerms>
ZEVERU_ALWAYS_INLINE int addInRuns (
    [[maybe_unused]] float* sum, [[maybe_unused]] int length, [[maybe_unused]] AddTerms&& addTerms) noexcept
{
    int first = 0;
#if ZEVERU_LANES
    for (; first + runLanes * lanesWidth <= length; first += runLanes * lanesWidth)
    {
        Lanes acc[runLanes];
        for (int v = 0; v < runLanes; ++v)
            acc[v] = loadLanes (sum + first + v * lanesWidth);
        addTerms (acc, first);
        for (int v = 0; v < runLanes; ++v)
            storeLanes (sum + first + v * lanesWidth, acc[v]);
    }
#endif
    return first;
}
} // namespace room
