// Counts heap allocations and mutex locks per thread. JUCE's buffers allocate
// with malloc and C++ containers with operator new, so both are intercepted:
// the malloc family through glibc's internal entry points (not under
// AddressSanitizer, which intercepts malloc itself), operator new under
// AddressSanitizer only, since otherwise it reaches the counted malloc anyway.
// Mutex locks go through pthread_mutex_lock, which this binary defines and
// forwards to the next definition (JUCE's CriticalSection and std::mutex both
// end there).
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
 #define BRAKMORA_COUNT_OPERATOR_NEW 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define BRAKMORA_COUNT_OPERATOR_NEW 1
 #endif
#endif

namespace
{
thread_local int countingDepth = 0;
thread_local std::size_t allocationsOnThread = 0;
thread_local std::size_t locksOnThread = 0;

inline void noteAllocation() noexcept
{
    if (countingDepth > 0)
        ++allocationsOnThread;
}
} // namespace

#if BRAKMORA_COUNT_OPERATOR_NEW

namespace
{
void* allocate (std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto a = static_cast<std::size_t> (alignment);
    if (void* p = std::aligned_alloc (a, ((size == 0 ? 1 : size) + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#else

#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto next = reinterpret_cast<int (*) (pthread_mutex_t*)> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingDepth > 0)
        ++locksOnThread;
    return next (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto next = reinterpret_cast<int (*) (pthread_mutex_t*)> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    if (countingDepth > 0)
        ++locksOnThread;
    return next (mutex);
}

void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}
}

#endif

namespace brakmora::test
{

AllocationCounter::AllocationCounter() : start (allocationsOnThread), startLocks (locksOnThread) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::count() const { return allocationsOnThread - start; }
std::size_t AllocationCounter::locks() const { return locksOnThread - startLocks; }

} // namespace brakmora::test
