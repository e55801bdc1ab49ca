#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

namespace
{
thread_local long allocations = 0;
thread_local int openScopes = 0;

void noteAllocation()
{
    if (openScopes > 0)
        ++allocations;
}
} // namespace

#if defined(QUORVEL_SANITIZED)
// The sanitizers bring their own allocator, which calls a hook of ours on
// every allocation, C and C++ alike.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace
{
// Both hooks must be given, or neither is installed.
const bool hooked = __sanitizer_install_malloc_and_free_hooks([](const volatile void*, size_t)
                                                              { noteAllocation(); },
                                                              [](const volatile void*) {}) != 0;
} // namespace
#else
// Interpose glibc's allocator entry points; every C and C++ allocation in the
// process (JUCE's HeapBlock uses malloc directly) passes through these.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);

    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign(alignment, size);
        return *result == nullptr ? 12 : 0;
    }
}
#endif

namespace testing_support
{
bool allocationCountingAvailable()
{
#if defined(QUORVEL_SANITIZED)
    return hooked;
#else
    return true;
#endif
}

ScopedAllocationCount::ScopedAllocationCount() : start(allocations)
{
    ++openScopes;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --openScopes;
}

long ScopedAllocationCount::count() const
{
    return allocations - start;
}
} // namespace testing_support
