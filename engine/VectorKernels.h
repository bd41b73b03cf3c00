#pragma once
// Shared pieces of the engine's hand-vectorised band loops: 4- and 8-float vector types,
// unaligned loads and stores of them, and the run-time choice between a kernel built for
// the portable x86-64-v2 baseline (128-bit) and one built for AVX2 (256-bit), made once
// when the library loads. Both kernels of a pair do the same arithmetic in the same order,
// so they give identical results.
#include <cstring>

namespace velmor::dsp
{
using FloatV4 = float __attribute__ ((vector_size (16)));
using FloatV8 = float __attribute__ ((vector_size (32)));

// Passed by reference: a 256-bit vector never crosses a function boundary outside the AVX2
// kernel these are inlined into.
template <typename V>
[[gnu::always_inline]] inline void loadVector (V& v, const float* p) noexcept
{
    std::memcpy (&v, p, sizeof (V));
}

template <typename V>
[[gnu::always_inline]] inline void storeVector (float* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof (V));
}

#if defined(__x86_64__) || defined(__i386__)
#define VELMOR_HAS_WIDE_KERNELS 1
#define VELMOR_WIDE_KERNEL __attribute__ ((target ("avx2")))
#else
#define VELMOR_HAS_WIDE_KERNELS 0
#define VELMOR_WIDE_KERNEL
#endif

/** The wide kernel when the processor executes AVX2, else the narrow one. */
template <typename Kernel>
[[nodiscard]] Kernel chooseKernel (Kernel narrow, Kernel wide) noexcept
{
#if VELMOR_HAS_WIDE_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? wide : narrow;
#else
    return narrow;
#endif
}
} // namespace velmor::dsp
