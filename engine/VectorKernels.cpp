// The run-time choice of the band kernels' vector width: 128 bits, 256 (AVX2) or 512
// (AVX-512F).
#include "engine/VectorKernels.h"

#include <atomic>

namespace velmor::dsp
{
namespace
{
int processorKernelBits() noexcept
{
#if VELMOR_HAS_WIDE_KERNELS
    __builtin_cpu_init(); // may run before the runtime's own initialisation
    // The runtime's check includes the operating system's support for the registers.
    if (__builtin_cpu_supports ("avx512f"))
        return 512;
    if (__builtin_cpu_supports ("avx2"))
        return 256;
#endif
    return 128;
}

// Found when the library loads, so the audio thread never runs a guarded initialisation;
// anything that runs earlier reads 0 and gets the 128-bit kernels (the same results).
const int processorBits = processorKernelBits();
std::atomic<int> limitBits { 512 };
} // namespace

int kernelBits() noexcept
{
    const int limit = limitBits.load (std::memory_order_relaxed);
    return processorBits < limit ? processorBits : limit;
}

int limitKernelBits (int bits) noexcept
{
    limitBits.store (bits >= 512 ? 512 : (bits >= 256 ? 256 : 128), std::memory_order_relaxed);
    return kernelBits();
}
} // namespace velmor::dsp
