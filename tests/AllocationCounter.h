#pragma once

// Counts heap allocations made by the calling thread while a scope is open.
// Built only where we can interpose the C allocator (not under sanitizers,
// which bring their own).
namespace testing_support
{
bool allocationCountingAvailable();

class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    long count() const;

private:
    long start;
};
} // namespace testing_support
