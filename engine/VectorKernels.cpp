// The run-time choice between the 128-bit and the 256-bit (AVX2) band kernels.
#include "engine/VectorKernels.h"

#include <atomic>

namespace velmor::dsp
{
namespace
{
bool processorExecutesAvx2() noexcept
{
#if VELMOR_HAS_WIDE_KERNELS
    __builtin_cpu_init(); // may run before the runtime's own initialisation
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Found when the library loads, so the audio thread never runs a guarded initialisation;
// anything that runs earlier reads false and gets the 128-bit kernels (the same results).
const bool processorHasAvx2 = processorExecutesAvx2();
std::atomic<bool> narrowAsked { false };
} // namespace

bool wideKernelsEnabled() noexcept
{
    return processorHasAvx2 && ! narrowAsked.load (std::memory_order_relaxed);
}

bool useWideKernels (bool wanted) noexcept
{
    narrowAsked.store (! wanted, std::memory_order_relaxed);
    return wideKernelsEnabled();
}
} // namespace velmor::dsp
