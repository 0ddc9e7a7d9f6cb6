#pragma once

#include <cstdint>

// The platform clock: monotonic seconds since an arbitrary start, never goes back. Distinct from
// world time and real time of a world.
struct FPlatformTime
{
    static double Seconds();
    static uint64_t Cycles64(); // monotonic nanoseconds
    // Blocks the calling thread; 0 or less yields.
    static void Sleep(double Seconds);
};
