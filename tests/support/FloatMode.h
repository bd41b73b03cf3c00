#pragma once
// Sets the floating-point mode the processor runs in: denormals flushed to zero on output
// and treated as zero on input, so tests and benchmarks measure what the plug-in does.
#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace velmor::testing
{
inline void enableFlushToZero() noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}
} // namespace velmor::testing
