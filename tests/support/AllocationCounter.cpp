#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>

// Under AddressSanitizer or ThreadSanitizer the sanitizer's allocator has to own every block; the
// counter stands aside.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEVERU_COUNT_ALLOCATIONS 0
#else
#define ZEVERU_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local int armed = 0;
thread_local long allocations = 0;
thread_local size_t largestAllowed = SIZE_MAX;
[[maybe_unused]] const bool trapOnAllocation = std::getenv ("ZEVERU_TRAP_ON_ALLOCATION") != nullptr;

[[maybe_unused]] void note() noexcept
{
    if (armed > 0)
    {
        ++allocations;
        if (trapOnAllocation)
            __builtin_trap(); // run under gdb to see who allocated
    }
}
} // namespace

#if ZEVERU_COUNT_ALLOCATIONS
// glibc exports its allocator under these names; defining malloc and friends in the executable
// interposes them for every library in the process.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        note();
        return size > largestAllowed ? nullptr : __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note();
        return size != 0 && count > largestAllowed / size ? nullptr : __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        note();
        return size > largestAllowed ? nullptr : __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note();
        return size > largestAllowed ? nullptr : __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note();
        return size > largestAllowed ? nullptr : __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        note();
        *result = size > largestAllowed ? nullptr : __libc_memalign (alignment, size);
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }
}
#endif

bool AllocationCounter::isAvailable()
{
    return ZEVERU_COUNT_ALLOCATIONS != 0;
}

AllocationCounter::AllocationCounter()
    : startCount (allocations)
{
    ++armed;
}
AllocationCounter::~AllocationCounter()
{
    --armed;
}
long AllocationCounter::count() const
{
    return allocations - startCount;
}

AllocationLimit::AllocationLimit (size_t largestBytes)
    : previous (largestAllowed)
{
    largestAllowed = largestBytes;
}

AllocationLimit::~AllocationLimit()
{
    largestAllowed = previous;
}
