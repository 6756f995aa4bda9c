#include "support/AllocationCounter.h"

#include <cstddef>
#include <malloc.h>
#include <cstdlib>

// glibc exports its allocator under these names; defining malloc and friends in the executable
// interposes them for every library in the process.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local int armed = 0;
const bool trapOnAllocation = std::getenv ("ZEVERU_TRAP_ON_ALLOCATION") != nullptr;
thread_local long allocations = 0;

void note() noexcept
{
    if (armed > 0)
    {
        ++allocations;
        if (trapOnAllocation)
            __builtin_trap(); // run under gdb to see who allocated
    }
}
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}
}

AllocationCounter::AllocationCounter() : startCount (allocations) { ++armed; }
AllocationCounter::~AllocationCounter() { --armed; }
long AllocationCounter::count() const { return allocations - startCount; }
