#pragma once
// Shared pieces of the engine's hand-vectorised band loops: float, double and integer vector
// types of 128 and 256 bits, unaligned loads and stores of them, and the engine's one
// run-time choice between kernels built for the portable x86-64-v2 baseline (128-bit) and
// kernels built for AVX2 (256-bit). Both kernels of a pair do the same arithmetic in the same
// order, so they give identical results; the choice only changes the speed.
#include <cstring>

namespace velmor::dsp
{
using FloatV4 = float __attribute__ ((vector_size (16)));
using FloatV8 = float __attribute__ ((vector_size (32)));
using IntV4 = int __attribute__ ((vector_size (16)));
using IntV8 = int __attribute__ ((vector_size (32)));
using DoubleV2 = double __attribute__ ((vector_size (16)));
using DoubleV4 = double __attribute__ ((vector_size (32)));

// Passed by reference: a 256-bit vector never crosses a function boundary outside the AVX2
// kernel these are inlined into.
template <typename V, typename T>
[[gnu::always_inline]] inline void loadVector (V& v, const T* p) noexcept
{
    std::memcpy (&v, p, sizeof (V));
}

template <typename V, typename T>
[[gnu::always_inline]] inline void storeVector (T* p, const V& v) noexcept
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

/** Whether the band kernels run at 256 bits: true when the processor executes AVX2 (found
    once, when the library loads), unless useWideKernels (false) asked for the 128-bit ones.
    A plain load, cheap enough to ask on every call of a kernel. */
[[nodiscard]] bool wideKernelsEnabled() noexcept;

/** For tests and benchmarks, process-wide: the 256-bit kernels where the processor has them
    (true) or the 128-bit ones (false) from now on. Returns whether the 256-bit ones are in
    use. Results are the same either way. */
bool useWideKernels (bool wanted) noexcept;

/** The wide kernel when the band kernels run at 256 bits, else the narrow one. */
template <typename Kernel>
[[nodiscard]] inline Kernel chooseKernel (Kernel narrow, Kernel wide) noexcept
{
    return wideKernelsEnabled() ? wide : narrow;
}
} // namespace velmor::dsp
