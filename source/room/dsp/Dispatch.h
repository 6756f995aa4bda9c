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
#else
#define ZEVERU_ALWAYS_INLINE __forceinline
#endif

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
} // namespace room
