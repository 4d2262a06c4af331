#pragma once

#include <cstddef>

namespace brakmora::test
{

/** Counts heap allocations made on the calling thread while it is alive.
    The test binary replaces malloc and pthread_mutex_lock (or, under
    AddressSanitizer, uses its allocation hook) to make this work.
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** False where the test binary cannot count (under ThreadSanitizer, whose
        runtime owns malloc and the mutex functions); then both counts stay 0.
    */
    static bool isAvailable();

    /** Allocations counted so far on this thread. */
    std::size_t count() const;

    /** Mutex locks taken so far on this thread (pthread_mutex_lock and
        pthread_mutex_trylock).
    */
    std::size_t locks() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start, startLocks;
};

} // namespace brakmora::test
