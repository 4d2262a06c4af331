// Counts heap allocations and mutex locks per thread.
//
// Mutex locks go through pthread_mutex_lock, which this binary defines and
// forwards to the next definition (JUCE's CriticalSection and std::mutex both
// end there). Allocations: JUCE's buffers allocate with malloc and C++
// containers with operator new, which ends in malloc too, so the malloc family
// is replaced and forwarded to glibc's internal entry points. Under
// AddressSanitizer, whose runtime owns malloc, its allocation hook counts
// instead. Under ThreadSanitizer nothing is replaced: its runtime also owns
// pthread_mutex_lock and fails at start when that is taken from it, so there
// the counter is not available.
#include "AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
 #define BRAKMORA_COUNTING 0
#elif defined(__SANITIZE_ADDRESS__)
 #define BRAKMORA_COUNTING 1
 #define BRAKMORA_COUNT_THROUGH_SANITIZER_HOOK 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define BRAKMORA_COUNTING 0
 #elif __has_feature(address_sanitizer)
  #define BRAKMORA_COUNTING 1
  #define BRAKMORA_COUNT_THROUGH_SANITIZER_HOOK 1
 #endif
#endif

#ifndef BRAKMORA_COUNTING
 #define BRAKMORA_COUNTING 1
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

#if BRAKMORA_COUNTING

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
}

#endif

#if BRAKMORA_COUNT_THROUGH_SANITIZER_HOOK

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                         void (*onFree) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onFree (const volatile void*) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace

#elif BRAKMORA_COUNTING

extern "C"
{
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

bool AllocationCounter::isAvailable() { return BRAKMORA_COUNTING != 0; }

AllocationCounter::AllocationCounter() : start (allocationsOnThread), startLocks (locksOnThread) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::count() const { return allocationsOnThread - start; }
std::size_t AllocationCounter::locks() const { return locksOnThread - startLocks; }

} // namespace brakmora::test
