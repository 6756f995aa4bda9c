/*
 * Detects AVX2 with FMA on the first call, then hands out the stored flag by reference.
 */
#include "room/dsp/Dispatch.h"

namespace room
{
bool& wideVectors() noexcept
{
    static bool wide = []
    {
#if ZEVERU_WIDE_PATH
        // Must precede the queries in case a static initialiser calls this first.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }();
    return wide;
}
} // namespace room
