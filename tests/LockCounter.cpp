#include "LockCounter.h"

#include <pthread.h>

namespace
{
thread_local long locks = 0;
thread_local int openScopes = 0;
} // namespace

#if defined(QUORVEL_WRAPS_MUTEX_LOCK)
#define QUORVEL_COUNTS_LOCKS 1
// Linked with --wrap=pthread_mutex_lock: the calls of the program's own code
// (JUCE's among it) come here, also where a sanitizer's interceptor owns the
// C library's name; a library loaded at run time is not counted.
extern "C" int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
extern "C" int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (openScopes > 0)
        ++locks;
    return __real_pthread_mutex_lock(mutex);
}
#elif !defined(QUORVEL_SANITIZED) && (defined(__x86_64__) || defined(__aarch64__))
#define QUORVEL_COUNTS_LOCKS 1
// The C library's own entry point under its other, versioned name, bound at
// link time: looking it up at run time could itself lock.
extern "C" int quorvelRealMutexLock(pthread_mutex_t* mutex);
#if defined(__x86_64__)
__asm__(".symver quorvelRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
#else
__asm__(".symver quorvelRealMutexLock,__pthread_mutex_lock@GLIBC_2.17");
#endif

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (openScopes > 0)
        ++locks;
    return quorvelRealMutexLock(mutex);
}
#endif

namespace testing_support
{
bool lockCountingAvailable()
{
#if defined(QUORVEL_COUNTS_LOCKS)
    return true;
#else
    return false;
#endif
}

ScopedLockCount::ScopedLockCount() : start(locks)
{
    ++openScopes;
}

ScopedLockCount::~ScopedLockCount()
{
    --openScopes;
}

long ScopedLockCount::count() const
{
    return locks - start;
}
} // namespace testing_support
