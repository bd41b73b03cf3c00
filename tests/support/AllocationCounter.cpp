// Counting replacements of the allocation, lock and write functions (see AllocationCounter.h).
// The C functions are replaced by definitions in the program itself, which the dynamic linker
// binds before the C library's; they count and then call the C library's own functions
// (glibc's __libc_ allocation entry points, the rest found once through dlsym).
#include "tests/support/AllocationCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
    // A sanitizer brings its own versions of the allocation functions, so the C functions are left
    // alone here and only operator new and delete count. GCC announces a sanitizer by these
    // macros, Clang through __has_feature below.
    #define VELMOR_COUNTER_INTERPOSES 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define VELMOR_COUNTER_INTERPOSES 0
    #endif
#endif
#ifndef VELMOR_COUNTER_INTERPOSES
    #define VELMOR_COUNTER_INTERPOSES 1
#endif

namespace
{
// Static TLS of the program: reading it never allocates, not even on a new thread.
thread_local bool countingHere = false;
// The totals are shared by the whole program, while the flag above decides per thread whether a
// call is added to them. Only one AllocationCounter should therefore be in use at a time.
std::atomic<long> allocations { 0 };
std::atomic<long> lockCalls { 0 };
std::atomic<long> writeCalls { 0 };

// Called from inside malloc and the lock functions, so it must not allocate or lock itself.
// Relaxed order is enough for a plain tally that orders no other data.
inline void note (std::atomic<long>& counter) noexcept
{
    if (countingHere)
        counter.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace velmor::testing
{
// Clears the totals before it switches this thread on. A second counter made while one is alive
// would wipe the first one's totals.
AllocationCounter::AllocationCounter() noexcept
{
    allocations.store (0);
    lockCalls.store (0);
    writeCalls.store (0);
    countingHere = true;
}

// Switches off the thread it runs on, so a counter has to be destroyed on the thread that made it.
AllocationCounter::~AllocationCounter() { countingHere = false; }

// The total since construction, with frees of non-null pointers included; reading does not reset
// it, so callers who want a part take differences.
long AllocationCounter::count() const noexcept { return allocations.load(); }
long AllocationCounter::locks() const noexcept { return lockCalls.load(); }
long AllocationCounter::writes() const noexcept { return writeCalls.load(); }
// Fixed at build time. When false, locks() and writes() stay at zero whatever the code does.
bool AllocationCounter::seesEveryFunction() noexcept { return VELMOR_COUNTER_INTERPOSES != 0; }
} // namespace velmor::testing

//==============================================================================
#if VELMOR_COUNTER_INTERPOSES
extern "C"
{
// Called directly and not looked up through dlsym, because dlsym may itself allocate and would
// then come back into the malloc that is waiting for it.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
}

namespace
{
/** The C library's own definition of a function this file replaces, found on first use. */
template <typename Function>
Function real (std::atomic<void*>& slot, const char* name) noexcept
{
    void* f = slot.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT searches after the object this code is in. An ordinary lookup could find the
        // replacement itself, which would then call itself without end.
        f = ::dlsym (RTLD_NEXT, name);
        slot.store (f, std::memory_order_release);
    }
    return reinterpret_cast<Function> (f);
}

// Each expansion declares its own static slot, so no two functions share one. The slot is
// initialised as a constant, which needs no guard and holds even for calls made before the
// program's constructors have run.
#define VELMOR_REAL(type, name)                  \
    static std::atomic<void*> realSlot { nullptr }; \
    const auto original = real<type> (realSlot, name)

bool isPowerOfTwoMultipleOfPointer (std::size_t alignment) noexcept
{
    // A power of two shares no bit with the number below it: 16 & 15 is 0, but 24 & 23 is 16. The
    // size test comes first and also rejects 0, which would pass the bit test.
    return alignment >= sizeof (void*) && (alignment & (alignment - 1)) == 0;
}
} // namespace

// C linkage gives these definitions the plain symbol names that other code calls; with C++ names
// they would replace nothing.
extern "C"
{
void* malloc (std::size_t size)
{
    note (allocations);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note (allocations);
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counts as one call, whether the block grows in place, moves or is new.
    note (allocations);
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null does no work, so it is not counted; any other free is, because releasing memory
    // on the audio thread is as unwelcome as taking it.
    if (p != nullptr)
        note (allocations);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note (allocations);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note (allocations);
    // The size is passed on as given; allocateAligned() below rounds it to a multiple before
    // calling here.
    return __libc_memalign (alignment, size);
}

// Reports failure through its return value and writes *result only on success, so the caller's
// pointer is unchanged after EINVAL or ENOMEM. A refused call is still counted.
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    note (allocations);
    if (! isPowerOfTwoMultipleOfPointer (alignment))
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* valloc (std::size_t size)
{
    note (allocations);
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size)
{
    note (allocations);
    return __libc_pvalloc (size);
}

//==============================================================================
int pthread_mutex_lock (pthread_mutex_t* m)
{
    // Counted before the call, here and in the functions below, so an attempt that blocks or fails
    // is counted too.
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_mutex_t*), "pthread_mutex_lock");
    return original (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    // A try that cannot block counts like a lock: the tests demand that no lock function is called
    // at all.
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_mutex_t*), "pthread_mutex_trylock");
    return original (m);
}

int pthread_mutex_timedlock (pthread_mutex_t* m, const struct timespec* t)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_mutex_t*, const struct timespec*), "pthread_mutex_timedlock");
    return original (m, t);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_rwlock_t*), "pthread_rwlock_rdlock");
    return original (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_rwlock_t*), "pthread_rwlock_wrlock");
    return original (l);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* l)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_rwlock_t*), "pthread_rwlock_tryrdlock");
    return original (l);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* l)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_rwlock_t*), "pthread_rwlock_trywrlock");
    return original (l);
}

int pthread_spin_lock (pthread_spinlock_t* l)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_spinlock_t*), "pthread_spin_lock");
    return original (l);
}

int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    // One count per wait, made before the thread goes to sleep, however long it sleeps.
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_cond_t*, pthread_mutex_t*), "pthread_cond_wait");
    return original (c, m);
}

int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*), "pthread_cond_timedwait");
    return original (c, m, t);
}

int sem_wait (sem_t* s)
{
    // Semaphore waits go into the same total as mutexes, since they can block the thread in the
    // same way.
    note (lockCalls);
    VELMOR_REAL (int (*) (sem_t*), "sem_wait");
    return original (s);
}

int sem_timedwait (sem_t* s, const struct timespec* t)
{
    note (lockCalls);
    VELMOR_REAL (int (*) (sem_t*, const struct timespec*), "sem_timedwait");
    return original (s, t);
}

//==============================================================================
ssize_t write (int fd, const void* data, std::size_t size)
{
    // Counts calls, not bytes; the result, including a short write or an error, goes back to the
    // caller unchanged.
    note (writeCalls);
    VELMOR_REAL (ssize_t (*) (int, const void*, std::size_t), "write");
    return original (fd, data, size);
}

ssize_t writev (int fd, const struct iovec* parts, int count)
{
    note (writeCalls);
    VELMOR_REAL (ssize_t (*) (int, const struct iovec*, int), "writev");
    return original (fd, parts, count);
}

ssize_t pwrite (int fd, const void* data, std::size_t size, off_t offset)
{
    note (writeCalls);
    VELMOR_REAL (ssize_t (*) (int, const void*, std::size_t, off_t), "pwrite");
    return original (fd, data, size, offset);
}

std::size_t fwrite (const void* data, std::size_t size, std::size_t count, FILE* stream)
{
    // Counted even if the text only reaches the stream's buffer and nothing is written to the file
    // yet.
    note (writeCalls);
    VELMOR_REAL (std::size_t (*) (const void*, std::size_t, std::size_t, FILE*), "fwrite");
    return original (data, size, count, stream);
}

int fputs (const char* text, FILE* stream)
{
    note (writeCalls);
    VELMOR_REAL (int (*) (const char*, FILE*), "fputs");
    return original (text, stream);
}

int puts (const char* text)
{
    note (writeCalls);
    VELMOR_REAL (int (*) (const char*), "puts");
    return original (text);
}

int fputc (int c, FILE* stream)
{
    note (writeCalls);
    VELMOR_REAL (int (*) (int, FILE*), "fputc");
    return original (c, stream);
}

int putc (int c, FILE* stream)
{
    note (writeCalls);
    VELMOR_REAL (int (*) (int, FILE*), "putc");
    return original (c, stream);
}

int putchar (int c)
{
    note (writeCalls);
    VELMOR_REAL (int (*) (int), "putchar");
    return original (c);
}

// The one place where the unchecked printf family is counted: vprintf, fprintf and printf all pass
// through here, so a note in them would count a call twice.
int vfprintf (FILE* stream, const char* format, va_list arguments)
{
    note (writeCalls);
    VELMOR_REAL (int (*) (FILE*, const char*, va_list), "vfprintf");
    return original (stream, format, arguments);
}

int vprintf (const char* format, va_list arguments)
{
    return vfprintf (stdout, format, arguments);
}

int fprintf (FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    // Variable arguments cannot be handed on to another variadic function, so they travel as a
    // va_list to vfprintf, which counts the call.
    const int result = vfprintf (stream, format, arguments);
    va_end (arguments);
    return result;
}

int printf (const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int result = vfprintf (stdout, format, arguments);
    va_end (arguments);
    return result;
}

// The checked forms that fortified builds call in place of the ones above.
int __vfprintf_chk (FILE* stream, int flag, const char* format, va_list arguments)
{
    // Counts for the two checked forms below as well, which forward here without a note of their
    // own.
    note (writeCalls);
    VELMOR_REAL (int (*) (FILE*, int, const char*, va_list), "__vfprintf_chk");
    return original (stream, flag, format, arguments);
}

int __fprintf_chk (FILE* stream, int flag, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int result = __vfprintf_chk (stream, flag, format, arguments);
    va_end (arguments);
    return result;
}

int __printf_chk (int flag, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int result = __vfprintf_chk (stdout, flag, format, arguments);
    va_end (arguments);
    return result;
}
} // extern "C"
#endif

//==============================================================================
// operator new and delete: with the C functions replaced they only forward (and are counted
// there); under a sanitizer they count themselves.
namespace
{
// Returns null on failure and leaves it to the caller to throw or to pass the null on.
void* allocate (std::size_t size) noexcept
{
    // With the C functions replaced, the malloc below already counts; a note here as well would
    // make every new count twice.
    if (VELMOR_COUNTER_INTERPOSES == 0)
        note (allocations);
    // malloc (0) may return null, which would look like a failure, while operator new must give a
    // valid pointer even for size 0.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    if (VELMOR_COUNTER_INTERPOSES == 0)
        note (allocations);
    const auto a = static_cast<std::size_t> (alignment);
    // Integer division rounds up to the next multiple: 20 bytes at alignment 16 give 35 / 16 * 16
    // = 32. Size 0 gives 0, and the next line then asks for one full alignment unit.
    const std::size_t rounded = (size + a - 1) / a * a; // aligned_alloc needs a multiple
    return std::aligned_alloc (a, rounded == 0 ? a : rounded);
}

// Serves every form of delete, because memory from malloc and from aligned_alloc alike is returned
// with free.
void release (void* p) noexcept
{
    if (VELMOR_COUNTER_INTERPOSES == 0 && p != nullptr)
        note (allocations);
    std::free (p);
}

void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

// All forms are replaced together, so that whatever these hand out comes from malloc or
// aligned_alloc and can go back through release(). The plain forms throw std::bad_alloc; the
// nothrow forms return null.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}

// The size and alignment that some forms receive are ignored, as free needs only the pointer.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
