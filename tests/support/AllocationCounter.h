#pragma once

#include <cstddef>

namespace brakmora::test
{

/** Counts heap allocations made on the calling thread while it is alive.
    The test binary replaces the global operator new to make this work.
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    /** Allocations counted so far on this thread. */
    std::size_t count() const;

    /** Mutex locks taken so far on this thread (pthread_mutex_lock and
        pthread_mutex_trylock; not counted under AddressSanitizer).
    */
    std::size_t locks() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start, startLocks;
};

} // namespace brakmora::test
