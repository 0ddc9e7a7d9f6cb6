#pragma once

#include <string>

// Application-wide frame state set by the engine loop: the frame time of the last frame (real,
// undilated, before any world clamp), the application clock and the fixed-step settings.
struct FApp
{
    // Seconds the last frame took (the fixed step in fixed-step mode).
    static double GetDeltaTime();
    static bool UseFixedTimeStep();
    // Unattended play: no one is watching (set by the automation runner).
    static bool IsUnattended();

    static void SetDeltaTime(double Seconds);
    static void SetCurrentTime(double Seconds);
    static void SetUseFixedTimeStep(bool bFixed);
    static void SetFixedDeltaTime(double Seconds);
    static void SetHeadless(bool bHeadless);
    static void SetUnattended(bool bUnattended);
    // Test support: back to the start-up values.
    static void ResetForTests();
};
