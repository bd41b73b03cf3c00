// Google Benchmark entry point shared by the benchmark programs: runs in the processor's
// floating-point mode (denormals flushed), like the plug-in's audio thread.
#include "tests/support/FloatMode.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    velmor::testing::enableFlushToZero();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
