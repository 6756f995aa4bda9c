#pragma once

#include <cmath>

namespace room
{
/** n itself when prime, else the smallest larger prime, by trial division. */
constexpr int nextPrimeAtOrAbove (int n) noexcept
{
    if (n <= 2)
        return 2;

    for (;; ++n)
    {
        bool prime = true;
        for (int d = 2; d * d <= n && prime; ++d)
            prime = n % d != 0;
        if (prime)
            return n;
    }
}

/** Rounds to the nearest integer, halves away from zero. */
inline int nearest (double x) noexcept
{
    return (int) std::lround (x);
}

/** Tail lines: anything below 2 samples becomes 2. */
inline int primeLineLength (double samples) noexcept
{
    const int n = nearest (samples);
    return nextPrimeAtOrAbove (n < 2 ? 2 : n);
}

/** Allpasses: below 3 samples becomes 2, so the shortest is 2 and then 3. */
inline int primeAllpassLength (double samples) noexcept
{
    const int n = nearest (samples);
    return nextPrimeAtOrAbove (n < 3 ? 2 : n);
}
} // namespace room
