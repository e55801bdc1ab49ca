#pragma once

// Counts heap allocations made by the calling thread while a scope is open:
// through the C allocator's entry points in plain builds, through the
// sanitizers' allocation hook in sanitizer builds.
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
