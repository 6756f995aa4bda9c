#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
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
thread_local const char* onlyFromModule = nullptr;
thread_local bool walkingTheStack = false;
[[maybe_unused]] const bool trapOnAllocation = std::getenv ("ZEVERU_TRAP_ON_ALLOCATION") != nullptr;

/** Whether code of the module runs somewhere on the current thread's stack. */
bool moduleOnTheStack (const char* moduleName) noexcept
{
    if (walkingTheStack)
        return false; // the unwinder's own first allocation
    walkingTheStack = true;
    void* frames[128];
    const int count = backtrace (frames, 128);
    bool found = false;
    for (int i = 0; i < count && ! found; ++i)
    {
        Dl_info info;
        found = dladdr (frames[i], &info) != 0 && info.dli_fname != nullptr
            && std::strstr (info.dli_fname, moduleName) != nullptr;
    }
    walkingTheStack = false;
    return found;
}

[[maybe_unused]] void note() noexcept
{
    if (armed > 0 && (onlyFromModule == nullptr || moduleOnTheStack (onlyFromModule)))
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
    : AllocationCounter (nullptr)
{
}

AllocationCounter::AllocationCounter (const char* moduleName)
    : startCount (allocations)
    , previousModule (onlyFromModule)
{
    if (moduleName != nullptr)
    {
        void* frame[1];
        backtrace (frame, 1); // loads the unwinder now, not inside the first allocation counted
    }
    onlyFromModule = moduleName;
    ++armed;
}

AllocationCounter::~AllocationCounter()
{
    --armed;
    onlyFromModule = previousModule;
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
