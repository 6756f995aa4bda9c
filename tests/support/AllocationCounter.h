#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while an instance lives. Every malloc,
    calloc, realloc and aligned allocation of the process goes through the counter, so JUCE's
    and the standard library's allocations are caught too, not just our own operator new.
    With ZEVERU_TRAP_ON_ALLOCATION set, a counted allocation stops the process under a debugger. */
class AllocationCounter
{
public:
    AllocationCounter();

    /** Counts only the allocations made with code of a module whose file name holds this text
        somewhere on the stack: a hosted plug-in's own, apart from its host's. */
    explicit AllocationCounter (const char* moduleName);
    ~AllocationCounter();

    long count() const;

    /** False in sanitizer builds, whose allocator cannot be interposed. */
    static bool isAvailable();

private:
    long startCount;
    const char* previousModule;
};

/** While one lives, every allocation of the current thread larger than a size fails, as it
    would under memory pressure: malloc and its kin return null, and operator new throws. Only
    where the counter can interpose the allocator (AllocationCounter::isAvailable). */
class AllocationLimit
{
public:
    explicit AllocationLimit (size_t largestBytes);
    ~AllocationLimit();

private:
    size_t previous;
};
