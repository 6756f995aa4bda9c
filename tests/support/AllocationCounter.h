#pragma once

/** Counts heap allocations made by the current thread while an instance lives. Every malloc,
    calloc, realloc and aligned allocation of the process goes through the counter, so JUCE's
    and the standard library's allocations are caught too, not just our own operator new.
    With ZEVERU_TRAP_ON_ALLOCATION set, a counted allocation stops the process under a debugger. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    long count() const;

    /** False in sanitizer builds, whose allocator cannot be interposed. */
    static bool isAvailable();

private:
    long startCount;
};
