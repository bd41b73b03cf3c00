#pragma once
// Shared pieces of the engine's hand-vectorised band loops: float, double and integer vector
// types of 128, 256 and 512 bits, unaligned loads and stores of them, and the engine's one
// run-time choice of vector width: kernels built for the portable x86-64-v2 baseline
// (128-bit), kernels built for AVX2 (256-bit) and, for the loops that have one, kernels built
// for AVX-512F (512-bit). The kernels of a set do the same arithmetic per band in the same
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
using FloatV16 = float __attribute__ ((vector_size (64)));

// Passed by reference: a 256 or 512-bit vector never crosses a function boundary outside the
// AVX2 or AVX-512 kernel these are inlined into.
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
#define VELMOR_WIDEST_KERNEL __attribute__ ((target ("avx512f")))
#else
#define VELMOR_HAS_WIDE_KERNELS 0
#define VELMOR_WIDE_KERNEL
#define VELMOR_WIDEST_KERNEL
#endif

/** The vector width of the band kernels in bits: 512 when the processor executes AVX-512F,
    256 when it executes AVX2, else 128 (found once, when the library loads), at most the
    width that limitKernelBits set. A loop without a 512-bit kernel runs its 256-bit one
    at 512. Two plain loads, cheap enough to ask on every call of a kernel. */
[[nodiscard]] int kernelBits() noexcept;

/** For tests, benchmarks and the renderer, process-wide: the band kernels from now on are at
    most bits wide (128, 256 or 512; other values count as the next narrower one, and a width
    the processor lacks as the widest it has). Returns the width now in use. Results are the
    same at every width. */
int limitKernelBits (int bits) noexcept;

/** Whether the band kernels run at 256 bits or more. */
[[nodiscard]] inline bool wideKernelsEnabled() noexcept { return kernelBits() >= 256; }

/** The wide kernel when the band kernels run at 256 bits or more, else the narrow one. */
template <typename Kernel>
[[nodiscard]] inline Kernel chooseKernel (Kernel narrow, Kernel wide) noexcept
{
    return wideKernelsEnabled() ? wide : narrow;
}

/** The kernel of the width in use, for a loop with kernels at all three widths. */
template <typename Kernel>
[[nodiscard]] inline Kernel chooseKernel (Kernel narrow, Kernel wide, Kernel widest) noexcept
{
    const int bits = kernelBits();
    return bits >= 512 ? widest : (bits >= 256 ? wide : narrow);
}
} // namespace velmor::dsp
