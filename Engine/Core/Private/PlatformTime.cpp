/*
 * Reads the monotonic clock in nanoseconds, which suits measuring intervals but not telling the
 * date, and pauses the calling thread.
 */
#include "Core/PlatformTime.h"

#include <chrono>
#include <thread>

double FPlatformTime::Seconds()
{
    return static_cast<double>(Cycles64()) * 1e-9;
}

uint64_t FPlatformTime::Cycles64()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void FPlatformTime::Sleep(double Seconds)
{
    // Zero and negative times only offer the processor to other threads.
    if (Seconds <= 0.0)
    {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}
