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

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start;
};

} // namespace brakmora::test
