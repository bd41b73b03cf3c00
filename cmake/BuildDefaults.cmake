# Build type, language level and code-generation flags shared by every target.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    # Without a build type CMake optimises nothing; a DSP project must not default to that.
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Portable baseline: x86-64-v2 (SSE4.2) at most, never -march=native. Never -ffast-math:
# the engine relies on NaN checks and exact IEEE arithmetic.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-march=x86-64-v2 -mtune=generic)
endif()
add_compile_options(-fno-fast-math)
# No contraction of a * b + c into a fused multiply-add (GCC's default wherever FMA is
# enabled, as it could be in a target("fma") kernel): the exactness tests compare vector
# kernels with plain loops operation for operation.
add_compile_options(-ffp-contract=off)
# Floating-point operations never trap here (no exception handlers are installed) and
# nothing reads errno after a math function, so the compiler may compute both sides of a
# choice and select, and use the square root instruction without a library call, which
# lets band loops with choices vectorise. Results are unchanged: no reassociation, no
# contraction, NaN and infinity kept.
add_compile_options(-fno-trapping-math -fno-math-errno)
set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O3 -DNDEBUG")

# Warnings for the project's own code. Every target attaches them to the project's own
# sources only, never to a translation unit that compiles JUCE's modules (which warn under
# g++ 12), so that with VELMOR_WARNINGS_AS_ERRORS (CI's build, scripts/test) a new warning in
# our code fails the build while the framework's own warnings cannot.
option(VELMOR_WARNINGS_AS_ERRORS "Treat a warning in the project's own sources as an error" OFF)
set(VELMOR_WARNINGS -Wall -Wextra -Wshadow -Wno-unused-parameter)
if(VELMOR_WARNINGS_AS_ERRORS)
    list(APPEND VELMOR_WARNINGS -Werror)
endif()
