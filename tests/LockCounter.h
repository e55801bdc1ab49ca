#pragma once

// Counts the mutexes the calling thread locks while a scope is open, in the
// program and in every library it loads (a plug-in file among them): the
// program stands in for the C library's pthread_mutex_lock. Plain builds on
// Linux only, where the sanitizers bring their own; a program linked with
// -Wl,--wrap=pthread_mutex_lock and QUORVEL_WRAPS_MUTEX_LOCK defined counts in
// every build, its own code only.
namespace testing_support
{
bool lockCountingAvailable();

class ScopedLockCount
{
public:
    ScopedLockCount();
    ~ScopedLockCount();
    long count() const;

private:
    long start;
};
} // namespace testing_support
